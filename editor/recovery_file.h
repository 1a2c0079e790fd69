#pragma once

#include "model/program_file.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <optional>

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

// Where the recovery file goes: a folder only this user can reach under the application data
// location. Empty when no such folder can be had; the editor then keeps no copy.
QString recoveryFilePath();

// What start-up found where the recovery file goes.
struct RecoveryFinding
{
    enum class Kind { None, Copy, Damaged };
    Kind kind = Kind::None;
    RecoveryCopy copy;
};
RecoveryFinding findRecoveryCopy(const QString &path);

// Keeps the recovery file of the program in `window`: while the program has unsaved changes it
// looks at it once every check interval and writes the copy when it differs from the one last
// written; once the program is saved, or its changes were given up, the copy goes. Writing and
// removing run in that order on a thread of their own, so a slow disk never holds up the
// window.
class RecoveryKeeper : public QObject
{
    Q_OBJECT

public:
    RecoveryKeeper(frmMain &window, const QString &path, QObject *parent = nullptr);
    // Finishes as a clean exit does.
    ~RecoveryKeeper() override;

    const QString &path() const { return m_path; }

    // The copy on disk already holds what the window shows (it was just restored from it).
    void adopt(const RecoveryCopy &copy);
    // Begins looking at the window.
    void start();
    // Looks at the window now.
    void check();
    // A clean exit: the copy goes unless the program still has unsaved changes (the editor was
    // ended without being asked about them); then waits until the disk work is done.
    void finish();

    // Throws away the copy on disk (after the pupil answered, or a damaged one).
    void removeCopy();

    // The longest a write of the copy took so far, for measurements.
    std::chrono::microseconds longestWrite() const;

private:
    frmMain &m_window;
    QString m_path;
    QTimer m_timer;
    QThread m_thread;
    RecoveryWriter *m_writer = nullptr;
    bool m_finished = false;
    // What the copy on disk holds, as far as this editor has asked for it.
    std::optional<RecoveryCopy> m_written;
};

// Start-up in the editor that holds the lock: asks whether to bring back the program a crash
// left behind (or says that its copy was damaged), then opens `file` named on the command line,
// then starts `keeper`. A file named together with a restored program is opened as a second
// editor's file is: the save question about the restored program comes first. True when the
// program was restored.
bool startUpWithRecovery(frmMain &window, RecoveryKeeper &keeper, const QString &file);

// The question's text for a copy last changed at `lastChanged` (shown in local time).
QString restoreQuestionText(const QDateTime &lastChanged);
// The message for a damaged copy.
QString damagedCopyText();

} // namespace lumora
