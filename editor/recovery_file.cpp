#include "editor/recovery_file.h"

#include "device/file_access.h"
#include "device/virtual_port_registry.h"
#include "editor/instance_handover.h"
#include "editor/main_window.h"
#include "editor/start_up.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

namespace lumora {

namespace {

const QString kRecoveryFolder = QStringLiteral("recovery");
const QString kRecoveryFileName = QStringLiteral("unsaved-program.lrc");

// CRC-32 as zlib and PNG compute it (reflected, polynomial 0xEDB88320), bit by bit: the file is
// a few hundred bytes, written once a second at most.
quint32 crc32(const char *data, qsizetype size)
{
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= static_cast<quint8>(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void appendNumber(QByteArray &bytes, quint64 value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

quint64 numberAt(const QByteArray &bytes, qsizetype offset, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | static_cast<quint8>(bytes[offset + i]);
    return value;
}

} // namespace

// Does the disk work of a RecoveryKeeper on the keeper's own thread, one request after the
// other, so a removal can never be overtaken by a write asked for before it.
class RecoveryWriter : public QObject
{
public:
    explicit RecoveryWriter(QString path)
        : m_path(QFile::encodeName(path))
    {}

    void write(const QByteArray &bytes)
    {
        QElapsedTimer timer;
        timer.start();
        // A copy that cannot be written now is tried again with the next change; the pupil's
        // work on screen is not touched either way.
        (void) replaceFileAtomically(m_path, bytes);
        const long long took = timer.nsecsElapsed() / 1000;
        long long longest = m_longestWriteUs.load();
        while (took > longest && !m_longestWriteUs.compare_exchange_weak(longest, took)) {
        }
    }

    void remove() { QFile::remove(QFile::decodeName(m_path)); }

    long long longestWriteUs() const { return m_longestWriteUs.load(); }

private:
    QByteArray m_path;
    std::atomic<long long> m_longestWriteUs{0};
};

QByteArray encodeRecoveryCopy(const RecoveryCopy &copy)
{
    QByteArray name = QFile::encodeName(copy.fileName);
    if (name.size() > recovery::kNameLimitBytes)
        name.clear();
    QByteArray bytes;
    bytes.reserve(recovery::kFixedBytes + name.size());
    bytes.append(recovery::kMagic, recovery::kMagicBytes);
    appendNumber(bytes, recovery::kVersion, 2);
    appendNumber(bytes, static_cast<quint64>(copy.lastChanged.toMSecsSinceEpoch()), 8);
    appendNumber(bytes, static_cast<quint64>(name.size()), 2);
    bytes.append(name);
    bytes.append(reinterpret_cast<const char *>(copy.image.data()),
                 static_cast<qsizetype>(copy.image.size()));
    appendNumber(bytes, crc32(bytes.constData(), bytes.size()), 4);
    return bytes;
}

std::optional<RecoveryCopy> decodeRecoveryCopy(const QByteArray &bytes)
{
    if (bytes.size() < recovery::kFixedBytes || bytes.size() > recovery::kFileLimitBytes)
        return std::nullopt;
    if (std::memcmp(bytes.constData(), recovery::kMagic, recovery::kMagicBytes) != 0)
        return std::nullopt;
    qsizetype offset = recovery::kMagicBytes;
    if (numberAt(bytes, offset, 2) != recovery::kVersion)
        return std::nullopt;
    offset += 2;
    const auto milliseconds = static_cast<qint64>(numberAt(bytes, offset, 8));
    offset += 8;
    const auto nameSize = static_cast<qsizetype>(numberAt(bytes, offset, 2));
    offset += 2;
    // The whole file has exactly the size its name length gives: anything shorter was cut off,
    // anything longer is not ours.
    if (nameSize > recovery::kNameLimitBytes || bytes.size() != recovery::kFixedBytes + nameSize)
        return std::nullopt;
    const qsizetype checked = bytes.size() - 4;
    if (numberAt(bytes, checked, 4) != crc32(bytes.constData(), checked))
        return std::nullopt;

    RecoveryCopy copy;
    copy.lastChanged = QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
    if (!copy.lastChanged.isValid())
        return std::nullopt;
    copy.fileName = QFile::decodeName(bytes.mid(offset, nameSize));
    offset += nameSize;
    std::memcpy(copy.image.data(), bytes.constData() + offset, copy.image.size());
    // An image the model refuses cannot be shown; it is as good as damaged.
    if (!readProgramFile(copy.image))
        return std::nullopt;
    return copy;
}

QString recoveryFilePath()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (data.isEmpty())
        return {};
    // The data folder is made closed to others when it is new; the copy itself goes in a folder
    // of its own that is checked to be ours and closed, whatever else the data folder holds.
    if (!QFileInfo::exists(data)) {
        QDir().mkpath(QFileInfo(data).path());
#if defined(Q_OS_UNIX)
        ::mkdir(QFile::encodeName(data).constData(), 0700);
#else
        QDir().mkpath(data);
#endif
    }
    const QString folder = ownPrivateFolder(data + u'/' + kRecoveryFolder);
    if (folder.isEmpty())
        return {};
    return folder + u'/' + kRecoveryFileName;
}

RecoveryFinding findRecoveryCopy(const QString &path)
{
    RecoveryFinding finding;
    if (path.isEmpty())
        return finding;
    SmallFileReader reader;
    if (!reader.read(QFile::encodeName(path), recovery::kFileLimitBytes)) {
        const FileFailure &failure = reader.failure();
        if (failure.reason == FileFailure::Reason::System && failure.errorNumber == ENOENT)
            return finding;
        finding.kind = RecoveryFinding::Kind::Damaged;
        return finding;
    }
    const auto copy = decodeRecoveryCopy(reader.bytes());
    if (!copy) {
        finding.kind = RecoveryFinding::Kind::Damaged;
        return finding;
    }
    finding.kind = RecoveryFinding::Kind::Copy;
    finding.copy = *copy;
    return finding;
}

RecoveryKeeper::RecoveryKeeper(frmMain &window, const QString &path, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_path(path)
{
    m_timer.setInterval(recovery::kCheckInterval);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryKeeper::check);
    m_writer = new RecoveryWriter(path);
    m_writer->moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("recovery copy"));
    m_thread.start();
}

RecoveryKeeper::~RecoveryKeeper()
{
    finish();
}

void RecoveryKeeper::adopt(const RecoveryCopy &copy)
{
    m_written = copy;
}

void RecoveryKeeper::start()
{
    if (!m_finished && !m_path.isEmpty())
        m_timer.start();
}

void RecoveryKeeper::check()
{
    if (m_finished || m_path.isEmpty())
        return;
    const LightProgram &program = m_window.program();
    if (!program.changed) {
        if (m_written)
            removeCopy();
        return;
    }
    RecoveryCopy copy;
    copy.image = buildFileImage(program);
    copy.fileName = m_window.currentFile();
    if (m_written && m_written->image == copy.image && m_written->fileName == copy.fileName)
        return;
    // Seen within one check of the gesture that made it: close enough for "when was this".
    copy.lastChanged = (m_written && m_written->image == copy.image)
                           ? m_written->lastChanged
                           : QDateTime::currentDateTimeUtc();
    m_written = copy;
    QMetaObject::invokeMethod(
        m_writer,
        [writer = m_writer, bytes = encodeRecoveryCopy(copy)] { writer->write(bytes); },
        Qt::QueuedConnection);
}

void RecoveryKeeper::removeCopy()
{
    m_written.reset();
    if (m_path.isEmpty() || m_finished)
        return;
    QMetaObject::invokeMethod(
        m_writer, [writer = m_writer] { writer->remove(); }, Qt::QueuedConnection);
}

void RecoveryKeeper::finish()
{
    if (m_finished)
        return;
    m_timer.stop();
    // Still unsaved: the editor is ending without having asked the pupil, so the copy stays
    // for the next start to offer.
    if (m_window.program().changed)
        check();
    else
        removeCopy();
    m_finished = true;
    // Queued behind the last write or removal, so that all of them reach the disk first.
    QMetaObject::invokeMethod(
        m_writer, [thread = &m_thread] { thread->quit(); }, Qt::QueuedConnection);
    m_thread.wait();
    delete m_writer;
    m_writer = nullptr;
}

std::chrono::microseconds RecoveryKeeper::longestWrite() const
{
    // Only read while the thread runs; after finish() the writer is gone.
    return std::chrono::microseconds(m_finished ? 0 : m_writer->longestWriteUs());
}

QString restoreQuestionText(const QDateTime &lastChanged)
{
    const QString when = QLocale(QLocale::Japanese, QLocale::Japan)
                             .toString(lastChanged.toLocalTime(),
                                       QStringLiteral("yyyy年M月d日 HH:mm"));
    return QStringLiteral("前に保存していなかったプログラムがあります（%1 に変えたものです）。"
                          "続きから始めますか？\n\n"
                          "「はい」…そのプログラムの続きから始めます。\n"
                          "「いいえ」…そのプログラムを消して、新しく始めます。")
        .arg(when);
}

QString damagedCopyText()
{
    return QStringLiteral("前に保存していなかったプログラムは、こわれていたので読みこめません"
                          "でした。新しいプログラムで始めます。");
}

bool startUpWithRecovery(frmMain &window, RecoveryKeeper &keeper, const QString &file)
{
    bool restored = false;
    const RecoveryFinding finding = findRecoveryCopy(keeper.path());
    switch (finding.kind) {
    case RecoveryFinding::Kind::None:
        break;
    case RecoveryFinding::Kind::Damaged:
        // Nothing in it can be brought back, so it goes at once; a copy left behind would only
        // bring the same message at every start.
        keeper.removeCopy();
        window.dialogs().showMessage(&window, {unsavedProgramTitle(), damagedCopyText()});
        break;
    case RecoveryFinding::Kind::Copy:
        if (window.dialogs().askToRestore(&window, restoreQuestionText(finding.copy.lastChanged))
            == UserDialogs::Answer::Yes) {
            const auto program = readProgramFile(finding.copy.image);
            window.restoreProgram(*program, finding.copy.fileName);
            keeper.adopt(finding.copy);
            restored = true;
        } else {
            keeper.removeCopy();
        }
        break;
    }
    // The restored program is unsaved work: a file named with it asks about it first, as a file
    // a second editor hands over does.
    if (restored && !file.isEmpty())
        openHandedOverFile(window, file);
    else
        openFileAtStartUp(window, file);
    keeper.start();
    return restored;
}

} // namespace lumora
