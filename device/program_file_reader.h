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

// Why a small file could not be read.
struct FileReadFailure
{
    enum class Reason {
        System,     // the system refused (no such file, no permission …); see errorNumber
        NotRegular, // a folder, a device, a pipe or a socket
        TooLong,    // longer than the limit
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
    const FileReadFailure &failure() const { return m_failure; }

private:
    bool fail(FileReadFailure::Reason reason, int errorNumber = 0, bool isFolder = false);

    QByteArray m_bytes;
    FileReadFailure m_failure;
};

// The reason a file could not be read, in the user interface's language.
std::string fileReadFailureMessage(const FileReadFailure &failure);

// What File Open does with a path: read it within the limit and decode it into a fresh
// program. The error is the text after "Open Error : ".
Expected<LightProgram> openProgramFile(const QByteArray &nativePath);
Expected<LightProgram> openProgramFile(const QString &path);

} // namespace lumora
