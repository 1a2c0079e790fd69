/*
 * Reads a program file of bounded size into memory and hands its bytes to readProgramFile.
 * SmallFileReader::read clears its state, then either fills m_bytes or records a FileReadFailure
 * through fail(). fileReadFailureMessage turns that record into a sentence. On Unix the path is
 * checked with stat, opened and rechecked with fstat, and read up to one byte past the limit;
 * elsewhere QFileInfo and QFile make the same checks.
 */
#include "device/program_file_reader.h"

#include "model/program_file.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <span>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lumora {

// Always returns false, so callers can write "return fail(...)". Clearing m_bytes keeps a partial
// read from looking like a result.
bool SmallFileReader::fail(FileReadFailure::Reason reason, int errorNumber, bool isFolder)
{
    m_bytes.clear();
    m_failure = {reason, errorNumber, isFolder};
    return false;
}

#if defined(Q_OS_UNIX)

namespace {

// Closes the descriptor however the read ends.
class Descriptor
{
public:
    // Takes ownership of the descriptor. A negative value from a failed open is kept but never
    // closed.
    explicit Descriptor(int fd)
        : m_fd(fd)
    {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Copying is deleted so that one descriptor is never closed twice.
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

bool SmallFileReader::read(const QByteArray &nativePath, std::int64_t limit)
{
    m_bytes.clear();
    m_failure = {};
    // An embedded NUL would cut the path short for the C calls, so such a path is reported as
    // missing, like an empty one.
    if (nativePath.isEmpty() || nativePath.contains('\0'))
        return fail(FileReadFailure::Reason::System, ENOENT);

    // Looked at before opening, so that nothing but a regular file is ever opened.
    struct stat info
    {};
    if (::stat(nativePath.constData(), &info) != 0)
        return fail(FileReadFailure::Reason::System, errno);
    if (!S_ISREG(info.st_mode))
        return fail(FileReadFailure::Reason::NotRegular, 0, S_ISDIR(info.st_mode));
    // The size is checked before any buffer is allocated, so an oversized file costs no memory.
    // With limit 100, a 101-byte file fails here.
    if (info.st_size > limit)
        return fail(FileReadFailure::Reason::TooLong);

    // Non-blocking, in case the name was swapped for a FIFO since the look above.
    Descriptor file(::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return fail(FileReadFailure::Reason::System, errno);
    if (::fstat(file.get(), &info) != 0)
        return fail(FileReadFailure::Reason::System, errno);
    // fstat examines what was actually opened, which may differ from what stat saw if the name
    // changed in between.
    if (!S_ISREG(info.st_mode))
        return fail(FileReadFailure::Reason::NotRegular, 0, S_ISDIR(info.st_mode));

    // One byte more than the limit tells a file that grew since the look above.
    QByteArray bytes(static_cast<qsizetype>(limit) + 1, '\0');
    qsizetype count = 0;
    // Loops because read may return fewer bytes than asked for. EINTR retries, and 0 marks the end
    // of the file.
    while (count < bytes.size()) {
        const ssize_t got = ::read(file.get(),
                                   bytes.data() + count,
                                   static_cast<std::size_t>(bytes.size() - count));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(FileReadFailure::Reason::System, errno);
        }
        if (got == 0)
            break;
        count += static_cast<qsizetype>(got);
    }
    // With limit 100 the buffer holds 101 bytes, so count 101 means the file grew past the limit
    // after stat.
    if (count > limit)
        return fail(FileReadFailure::Reason::TooLong);
    bytes.truncate(count);
    m_bytes = std::move(bytes);
    return true;
}

#else

bool SmallFileReader::read(const QByteArray &nativePath, std::int64_t limit)
{
    m_bytes.clear();
    m_failure = {};
    QFile file(QFile::decodeName(nativePath));
    const QFileInfo info(file);
    if (!info.exists())
        return fail(FileReadFailure::Reason::System, ENOENT);
    if (!info.isFile())
        return fail(FileReadFailure::Reason::NotRegular, 0, info.isDir());
    if (info.size() > limit)
        return fail(FileReadFailure::Reason::TooLong);
    // QFile gives no errno, so failures to open and to read are reported as EACCES and EIO.
    if (!file.open(QIODevice::ReadOnly))
        return fail(FileReadFailure::Reason::System, EACCES);
    // Asking for limit + 1 bytes mirrors the Unix path and catches a file that grew after the size
    // check.
    QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(FileReadFailure::Reason::System, EIO);
    if (bytes.size() > limit)
        return fail(FileReadFailure::Reason::TooLong);
    m_bytes = std::move(bytes);
    return true;
}

#endif

std::string fileReadFailureMessage(const FileReadFailure &failure)
{
    switch (failure.reason) {
    case FileReadFailure::Reason::System:
        return std::strerror(failure.errorNumber);
    case FileReadFailure::Reason::NotRegular:
        if (failure.isFolder)
            return std::strerror(EISDIR);
        return "ふつうのファイルではないので開けません（装置やパイプなどは開けません）。";
    case FileReadFailure::Reason::TooLong:
        return "ファイルが長すぎます（" + std::to_string(kProgramFileReadLimit)
               + " バイトをこえています）。プログラムのファイルではありません。";
    }
    return {};
}

Expected<LightProgram> openProgramFile(const QByteArray &nativePath)
{
    SmallFileReader reader;
    // No limit is passed, so the default declared for read applies.
    if (!reader.read(nativePath))
        return Status::failure(fileReadFailureMessage(reader.failure()));
    const QByteArray &bytes = reader.bytes();
    // The span views the reader's buffer, which lives only until this function returns.
    return readProgramFile(std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                     static_cast<std::size_t>(bytes.size())));
}

Expected<LightProgram> openProgramFile(const QString &path)
{
    // encodeName converts to the local file-name encoding, so both overloads share one reading
    // path.
    return openProgramFile(QFile::encodeName(path));
}

} // namespace lumora
