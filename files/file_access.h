#pragma once

#include "model/light_program.h"
#include "model/status.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace lumora {

// A program file is 76 bytes; nothing a pupil saved comes near this, so anything longer is
// refused rather than read (an endless device or a huge file would otherwise eat the memory
// and freeze the window while doing so).
constexpr std::int64_t kProgramFileReadLimit = 4096;

// Why a file could not be read or written.
struct FileFailure
{
    enum class Reason {
        System,     // the system refused (no such file, no permission …); see errorNumber
        NotRegular, // a folder, a device, a pipe or a socket
        TooLong,    // longer than the limit
        Incomplete, // the data to write was not whole (the writer gave up half way)
        UnsafeLink, // a link someone else planted in a folder everyone may write to
    };
    Reason reason = Reason::System;
    int errorNumber = 0; // errno for System, else 0
    bool isFolder = false;
};

// Reads a whole file of at most `limit` bytes, named as the system names it (bytes, so file
// names that are not UTF-8 keep working). Only regular files are opened at all: a FIFO would
// block the caller in open(), and opening a device can have side effects (a serial adapter
// resets what hangs on it). Never blocks beyond the disk's own time.
class SmallFileReader
{
public:
    bool read(const QByteArray &nativePath, std::int64_t limit = kProgramFileReadLimit);

    const QByteArray &bytes() const { return m_bytes; }
    const FileFailure &failure() const { return m_failure; }

private:
    bool fail(FileFailure::Reason reason, int errorNumber = 0, bool isFolder = false);

    QByteArray m_bytes;
    FileFailure m_failure;
};

// Puts `content` in place of the file `nativePath` in one step: written whole into a new file
// beside it, flushed to the disk, then renamed over it, so that a failure at any point (a full
// disk, a folder we may not write to) leaves an existing file exactly as it was. The new file
// keeps the permissions of the one it replaces; a link is followed to the file it names, except
// one that someone else may have planted (UnsafeLink: in a sticky folder anyone may write to, a
// link neither we nor the folder's owner made), at any step of the way. Only a regular file is
// ever replaced: a device, a FIFO or a folder by that name is refused.
bool replaceFileAtomically(const QByteArray &nativePath,
                           const QByteArray &content,
                           FileFailure *failure = nullptr);

// How replaceFileAtomically() flushes the new file to the disk before renaming it into place:
// fsync(). A test puts its own in front of it to see that it happens, and when.
using FileSyncFunction = int (*)(int fd);
extern FileSyncFunction fileSyncBeforeRename;

// File names as the system spells them (bytes) held in a QString and back, nothing lost: bytes
// that are not UTF-8 (a Shift_JIS name from a zip made on Windows) are kept as the lone
// surrogates U+DC80..U+DCFF, which no UTF-8 name decodes to. QFile::decodeName would turn them
// into U+FFFD, and the name would no longer lead back to the file.
QString fileNameFromNative(const QByteArray &nativeName);
QByteArray nativeFileName(const QString &fileName);

// A file name fit to show: one kept by fileNameFromNative() is read as Shift_JIS where that
// makes sense of all of it (that is what such names are), else its stray bytes show as U+FFFD.
QString displayFileName(const QString &fileName);

// The file a name stands for. Qt's own file dialog and its reading of the command line spell
// a name that is not UTF-8 with U+FFFD in place of its stray bytes, which names no file; such a
// name is matched against the folder's real names, and the one it can only mean is returned,
// spelt as fileNameFromNative() spells it. A name that could mean several files (only their
// stray bytes differ) sets `ambiguous`; any other name comes back as it was.
QString fileNameOnDisk(const QString &fileName, bool *ambiguous = nullptr);

// Makes a write beyond the file size limit (`ulimit -f`) fail like one onto a full disk, to be
// said as such, instead of killing the process without a word and leaving its scratch files
// behind. Called first thing in each program's main().
void reportFileSizeLimitAsFullDisk();

// What the system says of a file error, as a short sentence in the user interface's language
// for the causes a pupil can meet (missing file or folder, no permission, full disk, read-only
// disk, a folder, a file too large, a device busy or gone); the system's own words otherwise.
// `writing` tells saving from opening where the same cause reads differently.
std::string systemErrorText(int errorNumber, bool writing);

// The reason a file could not be read (or, with `writing`, written), in the user interface's
// language.
std::string fileFailureMessage(const FileFailure &failure, bool writing = false);

// What File Open does with a path: read it within the limit and decode it into a fresh
// program. The error is the text after "Open Error : ".
Expected<LightProgram> openProgramFile(const QByteArray &nativePath);
Expected<LightProgram> openProgramFile(const QString &path);

} // namespace lumora
