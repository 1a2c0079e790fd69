#pragma once

#include "editor/user_dialogs.h"
#include "model/program_file.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <optional>
#include <vector>

namespace lumora {

class frmMain;
class RecoveryWriter;

// The copy of an unsaved program that survives a crash or a power cut: its 76-byte file image,
// the file it came from (empty for a new program) and when it was last changed.
struct RecoveryCopy
{
    FileImage image{};
    QString fileName;
    QDateTime lastChanged;

    friend bool operator==(const RecoveryCopy &, const RecoveryCopy &) = default;
};

// The recovery file, all numbers most significant byte first:
//   8 bytes  magic "LUMRCOPY"
//   2 bytes  format version (1)
//   8 bytes  last change, milliseconds since 1970-01-01 UTC
//   2 bytes  length of the file name (0 .. kRecoveryNameLimitBytes)
//   n bytes  the file name as the system spells it
//  76 bytes  the program's file image
//   4 bytes  CRC-32 (the one zlib and PNG use) of everything before it
namespace recovery {

inline constexpr char kMagic[] = "LUMRCOPY";
constexpr qsizetype kMagicBytes = 8;
constexpr quint16 kVersion = 1;
// No path a pupil's file has comes near this; it bounds what is read back.
constexpr qsizetype kNameLimitBytes = 4096;
constexpr qsizetype kFixedBytes = kMagicBytes + 2 + 8 + 2 + qsizetype(kFileImageSize) + 4;
constexpr qsizetype kFileLimitBytes = kFixedBytes + kNameLimitBytes;

// How often the window is looked at, which is also the most often the copy is written.
constexpr std::chrono::milliseconds kCheckInterval{1000};

} // namespace recovery

// The bytes of the recovery file for `copy`; a name longer than the limit is left out, since
// the program itself matters more than where it came from.
QByteArray encodeRecoveryCopy(const RecoveryCopy &copy);
// The copy those bytes hold, or nothing when they are not a whole, undamaged recovery file of
// this version whose image the model accepts.
std::optional<RecoveryCopy> decodeRecoveryCopy(const QByteArray &bytes);

// Which editor keeps a recovery copy: the computer and the editor process on it. Two editors
// that share a data folder (one account on two computers with a network home, a class account)
// each keep a copy of their own, named for its keeper, and never touch the other's.
struct RecoveryOwner
{
    QString host;        // the computer's name as its system gives it
    QString boot;        // which start of that computer (the first digits of its boot id)
    qint64 pid = 0;      // the editor's process
    quint64 started = 0; // when that process started, in clock ticks since the computer started

    friend bool operator==(const RecoveryOwner &, const RecoveryOwner &) = default;
};

// This editor.
RecoveryOwner thisEditor();
// The name of `owner`'s copy, and back; nothing for a name that is no keeper's copy (the one
// copy an older editor kept has no keeper in its name).
QString recoveryFileName(const RecoveryOwner &owner);
std::optional<RecoveryOwner> recoveryFileOwner(const QString &fileName);
// The name of the one copy that editors before per-editor copies kept.
QString sharedRecoveryFileName();
// Whether the editor that keeps `owner`'s copy still runs here. An editor on another computer
// is never taken for running: nothing here can tell, and its copy must not go unseen.
bool isRunningHere(const RecoveryOwner &owner);

// `path` as the folder for recovery copies: made when missing, closed to others when it is ours
// but open (a restored backup, `chmod -R a+rX`). Empty, with the reason for the teacher in
// `problem`, when it is not ours or cannot be made.
QString ownRecoveryFolder(const QString &path, QString *problem = nullptr);
// Where this editor's recovery copy goes: its own file in a folder only this user can reach
// under the application data location. Empty, with the reason in `problem`, when no such folder
// can be had.
QString recoveryFilePath(QString *problem = nullptr);

// What start-up found where the recovery copies go.
struct RecoveryFinding
{
    enum class Kind { None, Copy, Damaged };
    Kind kind = Kind::None;
    RecoveryCopy copy;
    QString path;
    // Kept by an editor on another computer, which may still run there.
    bool fromAnotherComputer = false;
};
RecoveryFinding findRecoveryCopy(const QString &path);
// The copies in `folder` that no running editor keeps, other than `ownPath`: damaged ones
// first, then the readable ones, newest first (one with an impossible time last).
std::vector<RecoveryFinding> findLeftRecoveryCopies(const QString &folder, const QString &ownPath);

// Keeps the recovery file of the program in `window`: while the program has unsaved changes it
// looks at it once every check interval and writes the copy when it differs from the one last
// written; once the program is saved, or its changes were given up, the copy goes. Writing and
// removing run in that order on a thread of their own, so a slow disk never holds up the
// window. Where no copy can be kept (no folder for it, a read-only or full disk), the pupil is
// told once, between gestures, that unsaved work is not protected; a later change tries again.
class RecoveryKeeper : public QObject
{
    Q_OBJECT

public:
    // An empty `path` keeps no copy; `problem` then says why, for the teacher.
    RecoveryKeeper(frmMain &window,
                   const QString &path,
                   const QString &problem = QString(),
                   QObject *parent = nullptr);
    // Finishes as a clean exit does.
    ~RecoveryKeeper() override;

    const QString &path() const { return m_path; }

    // The copy on disk already holds what the window shows (it was just restored from it).
    void adopt(const RecoveryCopy &copy);
    // Begins looking at the window. Scratch files a write cut short left in the folder go first.
    void start();
    // Looks at the window now.
    void check();
    // A clean exit: the copy goes unless the program still has unsaved changes (the editor was
    // ended without being asked about them); then waits until the disk work is done.
    void finish();

    // Throws away the copy on disk (after the pupil answered, or a damaged one).
    void removeCopy();

    // Whether the pupil has been told that no copy can be kept.
    bool toldUnprotected() const { return m_told; }

    // The longest a write of the copy took so far, for measurements.
    std::chrono::microseconds longestWrite() const;

private:
    friend class RecoveryWriter;
    void written(bool ok, const QString &problem);
    void tellIfDue();

    frmMain &m_window;
    QString m_path;
    QTimer m_timer;
    QThread m_thread;
    RecoveryWriter *m_writer = nullptr;
    bool m_finished = false;
    // What the copy on disk holds, as far as this editor has asked for it.
    std::optional<RecoveryCopy> m_written;
    // The last write failed: the next check writes again.
    bool m_writeFailed = false;
    // Why no copy can be kept now, for the teacher; empty while copies are kept.
    QString m_problem;
    bool m_told = false;
};

// Start-up: asks about each program that crashed editors left unsaved, newest first, until the
// pupil takes one back (the others wait for the next start), says once that copies were
// damaged, then opens `file` named on the command line, then starts `keeper`. A file named
// together with a restored program is opened as a second editor's file is: the save question
// about the restored program comes first. True when a program was restored.
bool startUpWithRecovery(frmMain &window, RecoveryKeeper &keeper, const QString &file);

// The question's text for a copy last changed at `lastChanged` (shown in local time; left out
// when no clock could have given it).
QString restoreQuestionText(const QDateTime &lastChanged);
// The message for a damaged copy.
QString damagedCopyText();
// What the pupil reads, once, when no copy of unsaved work can be kept; `detail` is why, for
// the teacher.
DialogMessage unprotectedWorkMessage(const QString &detail);

} // namespace lumora
