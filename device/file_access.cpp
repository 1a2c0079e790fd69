/*
 * Reads small files up to a byte limit, replaces files on disk in one step, and turns the failures
 * of both into messages. SmallFileReader fills either its bytes or a FileFailure, never both.
 * fileFailureMessage and systemErrorText map that failure, or an errno value, to text with
 * separate wording for reading and writing. On Unix the work uses POSIX calls directly; elsewhere
 * QFile, QFileInfo and QSaveFile do it. openProgramFile chains the reader with readProgramFile.
 */
#include "device/file_access.h"

#include "model/program_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lumora {

// Dropping the bytes means a failed read never leaves partial data behind. It returns false so
// callers can write `return fail(...)`.
bool SmallFileReader::fail(FileFailure::Reason reason, int errorNumber, bool isFolder)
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
    // A negative value from a failed open is stored but never closed.
    explicit Descriptor(int fd)
        : m_fd(fd)
    {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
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
    // A NUL inside the path would cut the C string short and name a different file, so such a path
    // is reported as not found.
    if (nativePath.isEmpty() || nativePath.contains('\0'))
        return fail(FileFailure::Reason::System, ENOENT);

    // Looked at before opening, so that nothing but a regular file is ever opened.
    struct stat info
    {};
    // stat follows links, so a link to a regular file is accepted.
    if (::stat(nativePath.constData(), &info) != 0)
        return fail(FileFailure::Reason::System, errno);
    if (!S_ISREG(info.st_mode))
        return fail(FileFailure::Reason::NotRegular, 0, S_ISDIR(info.st_mode));
    // With limit 100, a 101-byte file stops here as TooLong before it is ever opened.
    if (info.st_size > limit)
        return fail(FileFailure::Reason::TooLong);

    // Non-blocking, in case the name was swapped for a FIFO since the look above.
    Descriptor file(::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return fail(FileFailure::Reason::System, errno);
    // The check is repeated on the opened descriptor, because the name may now refer to something
    // other than what stat saw.
    if (::fstat(file.get(), &info) != 0)
        return fail(FileFailure::Reason::System, errno);
    if (!S_ISREG(info.st_mode))
        return fail(FileFailure::Reason::NotRegular, 0, S_ISDIR(info.st_mode));

    // One byte more than the limit tells a file that grew since the look above.
    QByteArray bytes(static_cast<qsizetype>(limit) + 1, '\0');
    qsizetype count = 0;
    // Reads until the buffer of limit+1 bytes is full or end of file. A read interrupted by a
    // signal is retried.
    while (count < bytes.size()) {
        const ssize_t got = ::read(file.get(),
                                   bytes.data() + count,
                                   static_cast<std::size_t>(bytes.size() - count));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(FileFailure::Reason::System, errno);
        }
        if (got == 0)
            break;
        count += static_cast<qsizetype>(got);
    }
    // With limit 100, if the file grew to 101 bytes or more after stat, count reaches 101 and the
    // read fails as TooLong.
    if (count > limit)
        return fail(FileFailure::Reason::TooLong);
    bytes.truncate(count);
    m_bytes = std::move(bytes);
    return true;
}

#else

// Qt reports no errno here, so open and read failures are given as EACCES and EIO.
bool SmallFileReader::read(const QByteArray &nativePath, std::int64_t limit)
{
    m_bytes.clear();
    m_failure = {};
    QFile file(QFile::decodeName(nativePath));
    const QFileInfo info(file);
    if (!info.exists())
        return fail(FileFailure::Reason::System, ENOENT);
    if (!info.isFile())
        return fail(FileFailure::Reason::NotRegular, 0, info.isDir());
    if (info.size() > limit)
        return fail(FileFailure::Reason::TooLong);
    if (!file.open(QIODevice::ReadOnly))
        return fail(FileFailure::Reason::System, EACCES);
    // Asking for one byte past the limit reveals a file that grew after the size check.
    QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(FileFailure::Reason::System, EIO);
    if (bytes.size() > limit)
        return fail(FileFailure::Reason::TooLong);
    m_bytes = std::move(bytes);
    return true;
}

#endif

namespace {

struct SystemErrorText
{
    int errorNumber;
    const char *reading;
    // Each entry supplies writing text, so the fallback to reading text applies only to an entry
    // added without it.
    const char *writing; // nullptr: as for reading
};

// The causes a pupil meets, in words a pupil understands.
const SystemErrorText kSystemErrorTexts[] = {
    {ENOENT,
     "ファイルが見つかりません。名前と場所を確かめてください。",
     "保存先のフォルダーが見つかりません。別の場所をえらんでください。"},
    {ENOTDIR,
     "ファイルの場所（フォルダー）が見つかりません。",
     "保存先のフォルダーが見つかりません。別の場所をえらんでください。"},
    {EACCES,
     "このファイルを開く権限がありません。",
     "この場所に保存する権限がありません。別の場所をえらんでください。"},
    {EPERM,
     "このファイルを開く権限がありません。",
     "この場所に保存する権限がありません。別の場所をえらんでください。"},
    {ENOSPC,
     "ディスクがいっぱいです。",
     "ディスクがいっぱいで保存できません。いらないファイルを消すか、別の場所に保存してください。"},
    {EDQUOT,
     "ディスクの使える量をこえています。",
     "ディスクの使える量をこえていて保存できません。いらないファイルを消すか、別の場所に保存してく"
     "ださい。"},
    {EROFS,
     "読み取り専用のディスクです。",
     "書きこみできないディスクです（読み取り専用）。別の場所に保存してください。"},
    {EISDIR,
     "これはフォルダーです。ファイルをえらんでください。",
     "同じ名前のフォルダーがあるので保存できません。別の名前にしてください。"},
    {EFBIG,
     "ファイルが大きすぎます。",
     "ファイルが大きすぎて書けません。ディスクの空きが足りないかもしれません。"},
    {ENAMETOOLONG,
     "ファイルの名前が長すぎます。",
     "ファイルの名前が長すぎます。短い名前にしてください。"},
    {EBUSY, "ほかのプログラムが使っています。", "ほかのプログラムが使っているので保存できません。"},
    {ETXTBSY,
     "ほかのプログラムが使っています。",
     "ほかのプログラムが使っているので保存できません。"},
    {EIO,
     "読みこみ中にエラーが起きました（USBメモリーなどが外れたかもしれません）。",
     "書きこみ中にエラーが起きました（USBメモリーなどが外れたかもしれません）。"},
    {ENXIO,
     "装置が見つかりません（外れたかもしれません）。",
     "装置が見つかりません（外れたかもしれません）。"},
    {ENODEV,
     "装置が見つかりません（外れたかもしれません）。",
     "装置が見つかりません（外れたかもしれません）。"},
    {ELOOP, "リンクがループしていて開けません。", "リンクがループしていて保存できません。"},
};

} // namespace

// The first entry with a matching number wins. Any number not in the table falls back to the C
// library's strerror text.
std::string systemErrorText(int errorNumber, bool writing)
{
    for (const SystemErrorText &text : kSystemErrorTexts) {
        if (text.errorNumber == errorNumber)
            return writing && text.writing ? text.writing : text.reading;
    }
    return std::strerror(errorNumber);
}

std::string fileFailureMessage(const FileFailure &failure, bool writing)
{
    switch (failure.reason) {
    case FileFailure::Reason::System:
        return systemErrorText(failure.errorNumber, writing);
    case FileFailure::Reason::NotRegular:
        // A folder reuses the EISDIR wording. Other non-regular files, such as devices or pipes,
        // get their own text.
        if (failure.isFolder)
            return systemErrorText(EISDIR, writing);
        return writing ? "ふつうのファイルではないので、その名前には保存できません。"
                       : "ふつうのファイルではないので開けません（装置やパイプなどは開けません）。";
    case FileFailure::Reason::TooLong:
        // The message always quotes kProgramFileReadLimit, whatever limit the failed read was
        // given.
        return "ファイルが長すぎます（" + std::to_string(kProgramFileReadLimit)
               + " バイトをこえています）。プログラムのファイルではありません。";
    case FileFailure::Reason::Incomplete:
        return "ファイルを最後まで書けませんでした。ディスクの空きが足りないかもしれません。";
    }
    // This is reached only for a reason value outside the enumerators.
    return {};
}

#if defined(Q_OS_UNIX)

namespace {

// The process's file creation mask, read without changing it (umask() would, for a moment,
// for every thread).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // For example, the line "Umask:\t0002" leaves "0002" after trimming, which parses
                // in base 8 as 2.
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return static_cast<mode_t>(mask & 0777);
            }
        }
    }
    // When /proc is missing or has no Umask line, the common 022 is assumed.
    return 022;
}

bool failWith(FileFailure *failure,
              FileFailure::Reason reason,
              int errorNumber,
              bool isFolder = false)
{
    // A null failure pointer lets callers ignore the reason.
    if (failure)
        *failure = {reason, errorNumber, isFolder};
    return false;
}

} // namespace

bool replaceFileAtomically(const QByteArray &nativePath,
                           const QByteArray &content,
                           FileFailure *failure)
{
    using Reason = FileFailure::Reason;
    if (nativePath.isEmpty() || nativePath.contains('\0'))
        return failWith(failure, Reason::System, ENOENT);

    // Saving onto a link saves into the file it names, as editors do.
    QByteArray target = nativePath;
    struct stat existing
    {};
    // lstat reports on a link itself rather than on the file it names, so links can be resolved
    // before the type check.
    bool exists = ::lstat(target.constData(), &existing) == 0;
    if (exists && S_ISLNK(existing.st_mode)) {
        // realpath follows the whole chain of links. It fails, and so the save fails, when the
        // link points nowhere.
        char *resolved = ::realpath(target.constData(), nullptr);
        if (!resolved)
            return failWith(failure, Reason::System, errno);
        target = QByteArray(resolved);
        std::free(resolved);
        exists = ::lstat(target.constData(), &existing) == 0;
    }
    // Renaming over a device or a folder would replace it; only files are ours to replace.
    if (exists && !S_ISREG(existing.st_mode))
        return failWith(failure, Reason::NotRegular, 0, S_ISDIR(existing.st_mode));

    // For example, "prog" gives ".", "/prog" gives "/", and "/a/b/prog" gives "/a/b". The scratch
    // file sits beside the target so that the rename stays within one file system.
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".")
                                        : (slash == 0 ? QByteArray("/") : target.left(slash));
    QByteArray scratchName = folder + "/.lumora-XXXXXX";
    // mkostemp rewrites the XXXXXX inside scratchName in place, which is why the buffer must be
    // writable.
    const int fd = ::mkostemp(scratchName.data(), O_CLOEXEC);
    if (fd < 0)
        return failWith(failure, Reason::System, errno);

    int error = 0;
    qsizetype written = 0;
    // Partial writes continue from where they stopped. A write of zero bytes is treated as a full
    // disk, to avoid looping forever.
    while (written < content.size() && error == 0) {
        const ssize_t count = ::write(fd,
                                      content.constData() + written,
                                      static_cast<std::size_t>(content.size() - written));
        if (count > 0)
            written += static_cast<qsizetype>(count);
        else if (count == 0)
            error = ENOSPC;
        else if (errno != EINTR)
            error = errno;
    }
    // An existing file keeps its permission bits. A new one gets 0666 less the umask: with umask
    // 022, that is 0644.
    const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~currentUmask());
    if (error == 0 && ::fchmod(fd, mode) != 0)
        error = errno;
    // Flushing to disk before the rename means the name never points at content that is not yet
    // stored.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // close runs even after an earlier error, so the descriptor is never leaked, but only the
    // first error is reported.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(scratchName.constData(), target.constData()) != 0)
        error = errno;
    // After any failure the scratch file is removed and the target is left untouched.
    if (error != 0) {
        ::unlink(scratchName.constData());
        return failWith(failure, Reason::System, error);
    }
    return true;
}

#else

bool replaceFileAtomically(const QByteArray &nativePath,
                           const QByteArray &content,
                           FileFailure *failure)
{
    QSaveFile file(QFile::decodeName(nativePath));
    // The size comparison catches a short write that write() and flush() did not report.
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush()
        && file.size() == content.size() && file.commit())
        return true;
    // Discards the temporary file so that a failed save leaves the original in place.
    file.cancelWriting();
    if (failure)
        *failure = {FileFailure::Reason::System, EIO, false};
    return false;
}

#endif

Expected<LightProgram> openProgramFile(const QByteArray &nativePath)
{
    SmallFileReader reader;
    // The limit is read's default. The failure message uses the reading wording.
    if (!reader.read(nativePath))
        return Status::failure(fileFailureMessage(reader.failure()));
    const QByteArray &bytes = reader.bytes();
    // The span only views the reader's bytes, so reader must stay alive for the whole parse.
    return readProgramFile(std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                     static_cast<std::size_t>(bytes.size())));
}

Expected<LightProgram> openProgramFile(const QString &path)
{
    // The path is encoded to the platform's native file-name bytes, and the byte-path overload
    // does the rest.
    return openProgramFile(QFile::encodeName(path));
}

} // namespace lumora
