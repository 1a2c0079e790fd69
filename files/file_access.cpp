#include "files/file_access.h"

#include "model/program_file.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <span>

#if defined(Q_OS_UNIX)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lumora {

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
    if (nativePath.isEmpty() || nativePath.contains('\0'))
        return fail(FileFailure::Reason::System, ENOENT);

    // Looked at before opening, so that nothing but a regular file is ever opened.
    struct stat info
    {};
    if (::stat(nativePath.constData(), &info) != 0)
        return fail(FileFailure::Reason::System, errno);
    if (!S_ISREG(info.st_mode))
        return fail(FileFailure::Reason::NotRegular, 0, S_ISDIR(info.st_mode));
    if (info.st_size > limit)
        return fail(FileFailure::Reason::TooLong);

    // Non-blocking, in case the name was swapped for a FIFO since the look above.
    Descriptor file(::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return fail(FileFailure::Reason::System, errno);
    if (::fstat(file.get(), &info) != 0)
        return fail(FileFailure::Reason::System, errno);
    if (!S_ISREG(info.st_mode))
        return fail(FileFailure::Reason::NotRegular, 0, S_ISDIR(info.st_mode));

    // One byte more than the limit tells a file that grew since the look above.
    QByteArray bytes(static_cast<qsizetype>(limit) + 1, '\0');
    qsizetype count = 0;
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
    if (count > limit)
        return fail(FileFailure::Reason::TooLong);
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
        return fail(FileFailure::Reason::System, ENOENT);
    if (!info.isFile())
        return fail(FileFailure::Reason::NotRegular, 0, info.isDir());
    if (info.size() > limit)
        return fail(FileFailure::Reason::TooLong);
    if (!file.open(QIODevice::ReadOnly))
        return fail(FileFailure::Reason::System, EACCES);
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
    // Writing, a file size limit (`ulimit -f`) looks to the user like a full disk.
    {EFBIG,
     "ファイルが大きすぎます。",
     "ディスクがいっぱいか、ファイルが大きすぎて書けません。いらないファイルを消すか、別の場所に"
     "保存してください。"},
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

namespace {

constexpr char16_t kFirstKeptByte = 0xDC80; // stands for the byte 0x80; 0xDCFF for 0xFF

// The length of the well-formed UTF-8 sequence at `at` (its code point in `codePoint`), or 0.
int utf8SequenceAt(const QByteArray &bytes, qsizetype at, char32_t *codePoint)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    int length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and what lies beyond Unicode are not UTF-8.
    if (value < smallest || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return 0;
    *codePoint = value;
    return length;
}

bool isKeptByte(const QString &text, qsizetype at)
{
    const char16_t unit = text[at].unicode();
    return unit >= kFirstKeptByte && unit <= 0xDCFF && (at == 0 || !text[at - 1].isHighSurrogate());
}

bool holdsKeptBytes(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isKeptByte(text, i))
            return true;
    }
    return false;
}

} // namespace

QString fileNameFromNative(const QByteArray &nativeName)
{
#if defined(Q_OS_UNIX)
    QString name;
    name.reserve(nativeName.size());
    for (qsizetype at = 0; at < nativeName.size();) {
        char32_t codePoint = 0;
        if (const int length = utf8SequenceAt(nativeName, at, &codePoint)) {
            const char32_t one[1] = {codePoint};
            name += QString::fromUcs4(one, 1);
            at += length;
        } else {
            name += QChar(
                char16_t(kFirstKeptByte - 0x80 + static_cast<unsigned char>(nativeName[at])));
            ++at;
        }
    }
    return name;
#else
    return QFile::decodeName(nativeName);
#endif
}

QByteArray nativeFileName(const QString &fileName)
{
#if defined(Q_OS_UNIX)
    if (!holdsKeptBytes(fileName))
        return QFile::encodeName(fileName);
    QByteArray native;
    qsizetype from = 0;
    for (qsizetype i = 0; i < fileName.size(); ++i) {
        if (!isKeptByte(fileName, i))
            continue;
        native += QFile::encodeName(fileName.mid(from, i - from));
        native += static_cast<char>(fileName[i].unicode() - kFirstKeptByte + 0x80);
        from = i + 1;
    }
    native += QFile::encodeName(fileName.mid(from));
    return native;
#else
    return QFile::encodeName(fileName);
#endif
}

QString displayFileName(const QString &fileName)
{
    if (!holdsKeptBytes(fileName))
        return fileName;
    const QByteArray native = nativeFileName(fileName);
    QStringDecoder shiftJis("Shift_JIS");
    if (shiftJis.isValid()) {
        const QString read = shiftJis.decode(native);
        if (!shiftJis.hasError())
            return read;
    }
    return QFile::decodeName(native);
}

QString fileNameOnDisk(const QString &fileName, bool *ambiguous)
{
    if (ambiguous)
        *ambiguous = false;
#if defined(Q_OS_UNIX)
    if (!fileName.contains(QChar::ReplacementCharacter))
        return fileName;
    struct stat info
    {};
    if (::lstat(nativeFileName(fileName).constData(), &info) == 0)
        return fileName;
    const qsizetype slash = fileName.lastIndexOf(u'/');
    const QString wanted = fileName.mid(slash + 1);
    // The folder may have been spelt the same way.
    const QString folder = slash < 0 ? QString()
                                     : fileNameOnDisk(slash == 0 ? QStringLiteral("/")
                                                                 : fileName.left(slash),
                                                      ambiguous);
    if ((ambiguous && *ambiguous) || !wanted.contains(QChar::ReplacementCharacter))
        return fileName;
    DIR *listing = ::opendir(folder.isEmpty() ? "." : nativeFileName(folder).constData());
    if (!listing)
        return fileName;
    QString found;
    int matches = 0;
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (QFile::decodeName(name) == wanted) {
            ++matches;
            found = fileNameFromNative(name);
        }
    }
    ::closedir(listing);
    if (matches > 1 && ambiguous)
        *ambiguous = true;
    if (matches != 1)
        return fileName;
    if (slash < 0)
        return found;
    return (folder == QStringLiteral("/") ? QString() : folder) + u'/' + found;
#else
    return fileName;
#endif
}

void reportFileSizeLimitAsFullDisk()
{
#if defined(SIGXFSZ)
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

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
        if (failure.isFolder)
            return systemErrorText(EISDIR, writing);
        return writing ? "ふつうのファイルではないので、その名前には保存できません。"
                       : "ふつうのファイルではないので開けません（装置やパイプなどは開けません）。";
    case FileFailure::Reason::TooLong:
        return "ファイルが長すぎます（" + std::to_string(kProgramFileReadLimit)
               + " バイトをこえています）。プログラムのファイルではありません。";
    case FileFailure::Reason::Incomplete:
        return "ファイルを最後まで書けませんでした。ディスクの空きが足りないかもしれません。";
    case FileFailure::Reason::UnsafeLink:
        return "その名前は、だれでも書きこめるフォルダーに別の人が置いたリンクです。"
               "リンクの先のファイルをこわさないよう、書きこみませんでした。"
               "別の名前か、別のフォルダーをえらんでください。";
    }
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
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return static_cast<mode_t>(mask & 0777);
            }
        }
    }
    return 022;
}

bool failWith(FileFailure *failure,
              FileFailure::Reason reason,
              int errorNumber,
              bool isFolder = false)
{
    if (failure)
        *failure = {reason, errorNumber, isFolder};
    return false;
}

// Links a path may pass through before it is taken for a loop, as the kernel counts them.
constexpr int kLinkLimit = 40;

#if defined(O_PATH)
// A folder held only to name things in it: no read permission needed, nothing opened.
constexpr int kFolderOpenFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

// In a folder where anyone may create names (sticky and writable by all, as /tmp is), a link
// may have been put there by someone else to make us write over a file of their choosing; the
// kernel follows such a link only for its owner or the folder's, and so do we.
bool plantedBySomeoneElse(const struct stat &folder, const struct stat &link)
{
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return shared && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid;
}

QList<QByteArray> pathParts(const QByteArray &path)
{
    QList<QByteArray> parts;
    for (const QByteArray &part : path.split('/')) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts;
}

// Where a write to a path lands: the folder, held open so that it cannot be swapped for
// another while we write, and the name in it.
struct WritePlace
{
    int folder = -1;
    QByteArray name;
    bool exists = false;
    struct stat info
    {};

    ~WritePlace()
    {
        if (folder >= 0)
            ::close(folder);
    }
    void enter(int next)
    {
        if (folder >= 0)
            ::close(folder);
        folder = next;
    }
};

// Walks the path one name at a time from a folder held open, following each link the way the
// kernel would and checking each against the rule above: nothing on the way is looked up by
// name twice, so nothing can be swapped between the look and the use.
bool findWritePlace(const QByteArray &path, WritePlace &place, FileFailure *failure)
{
    using Reason = FileFailure::Reason;
    place.enter(::open(path.startsWith('/') ? "/" : ".", kFolderOpenFlags));
    if (place.folder < 0)
        return failWith(failure, Reason::System, errno);
    QList<QByteArray> rest = pathParts(path);
    if (rest.isEmpty() || path.endsWith('/'))
        return failWith(failure, Reason::NotRegular, 0, true);
    int links = 0;
    while (!rest.isEmpty()) {
        const QByteArray name = rest.takeFirst();
        struct stat info
        {};
        if (::fstatat(place.folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && rest.isEmpty()) {
                place.name = name;
                return true;
            }
            return failWith(failure, Reason::System, errno);
        }
        if (S_ISLNK(info.st_mode)) {
            if (++links > kLinkLimit)
                return failWith(failure, Reason::System, ELOOP);
            struct stat folder
            {};
            if (::fstat(place.folder, &folder) != 0)
                return failWith(failure, Reason::System, errno);
            if (plantedBySomeoneElse(folder, info))
                return failWith(failure, Reason::UnsafeLink, 0);
            QByteArray target(static_cast<qsizetype>(info.st_size > 0 ? info.st_size : 0) + 256,
                              '\0');
            const ssize_t size = ::readlinkat(place.folder,
                                              name.constData(),
                                              target.data(),
                                              static_cast<std::size_t>(target.size()));
            if (size <= 0 || size >= target.size())
                return failWith(failure, Reason::System, size < 0 ? errno : ENOENT);
            target.truncate(size);
            if (target.startsWith('/')) {
                place.enter(::open("/", kFolderOpenFlags));
                if (place.folder < 0)
                    return failWith(failure, Reason::System, errno);
            }
            // A link to a folder written as "dir/" still names that folder.
            const QList<QByteArray> through = pathParts(target);
            if (through.isEmpty())
                return failWith(failure, Reason::NotRegular, 0, true);
            rest = through + rest;
            continue;
        }
        if (rest.isEmpty()) {
            place.name = name;
            place.exists = true;
            place.info = info;
            return true;
        }
        if (!S_ISDIR(info.st_mode))
            return failWith(failure, Reason::System, ENOTDIR);
        // Held without following: a folder swapped for a link since the look is refused, and
        // the one held must be the one looked at.
        const int next = ::openat(place.folder, name.constData(), kFolderOpenFlags);
        if (next < 0)
            return failWith(failure, Reason::System, errno);
        place.enter(next);
        struct stat held
        {};
        if (::fstat(place.folder, &held) != 0)
            return failWith(failure, Reason::System, errno);
        if (held.st_dev != info.st_dev || held.st_ino != info.st_ino)
            return failWith(failure, Reason::System, EBUSY);
    }
    return failWith(failure, Reason::System, ENOENT);
}

// A new, empty scratch file beside the target, named as the clean-up at start-up expects.
int createScratchFile(int folder, QByteArray *name)
{
    static constexpr char kLetters[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        QByteArray candidate = ".lumora-";
        for (int i = 0; i < 6; ++i)
            candidate += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        const int fd = ::openat(folder,
                                candidate.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                0600);
        if (fd >= 0 || errno != EEXIST) {
            *name = candidate;
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

} // namespace

FileSyncFunction fileSyncBeforeRename = ::fsync;

bool replaceFileAtomically(const QByteArray &nativePath,
                           const QByteArray &content,
                           FileFailure *failure)
{
    using Reason = FileFailure::Reason;
    if (nativePath.isEmpty() || nativePath.contains('\0'))
        return failWith(failure, Reason::System, ENOENT);

    // Saving onto a link saves into the file it names, as editors do, unless someone else may
    // have planted the link.
    WritePlace place;
    if (!findWritePlace(nativePath, place, failure))
        return false;
    // Renaming over a device or a folder would replace it; only files are ours to replace.
    if (place.exists && !S_ISREG(place.info.st_mode))
        return failWith(failure, Reason::NotRegular, 0, S_ISDIR(place.info.st_mode));

    QByteArray scratchName;
    const int fd = createScratchFile(place.folder, &scratchName);
    if (fd < 0)
        return failWith(failure, Reason::System, errno);

    int error = 0;
    qsizetype written = 0;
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
    const mode_t mode = place.exists ? (place.info.st_mode & 07777) : (0666 & ~currentUmask());
    if (error == 0 && ::fchmod(fd, mode) != 0)
        error = errno;
    if (error == 0 && fileSyncBeforeRename(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    // rename() replaces a name and follows nothing: whatever was put at the name since the
    // walk above is replaced, never written through.
    if (error == 0
        && ::renameat(place.folder, scratchName.constData(), place.folder, place.name.constData())
               != 0)
        error = errno;
    if (error != 0) {
        ::unlinkat(place.folder, scratchName.constData(), 0);
        return failWith(failure, Reason::System, error);
    }
    return true;
}

#else

FileSyncFunction fileSyncBeforeRename = nullptr; // QSaveFile flushes on its own

bool replaceFileAtomically(const QByteArray &nativePath,
                           const QByteArray &content,
                           FileFailure *failure)
{
    QSaveFile file(QFile::decodeName(nativePath));
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush()
        && file.size() == content.size() && file.commit())
        return true;
    file.cancelWriting();
    if (failure)
        *failure = {FileFailure::Reason::System, EIO, false};
    return false;
}

#endif

Expected<LightProgram> openProgramFile(const QByteArray &nativePath)
{
    SmallFileReader reader;
    if (!reader.read(nativePath))
        return Status::failure(fileFailureMessage(reader.failure()));
    const QByteArray &bytes = reader.bytes();
    return readProgramFile(std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                     static_cast<std::size_t>(bytes.size())));
}

Expected<LightProgram> openProgramFile(const QString &path)
{
    return openProgramFile(QFile::encodeName(path));
}

} // namespace lumora
