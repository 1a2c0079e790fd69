#include "device/connection_diagnosis.h"

#include "device/device_messages.h"
#include "device/port_discovery.h"
#include "device/seats.h"
#include "device/virtual_port_registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <utility>

#if defined(Q_OS_UNIX)
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lumora {

namespace {

constexpr QLatin1String kProlificVendorId("067b");

// A sysfs or /proc attribute never holds more than one page.
constexpr qint64 kMaxAttributeBytes = 4096;

// Where udev reads rules from, relative to the system's root: the package puts ours under
// /usr/lib, an administrator may have copied it to /etc, a local install uses /usr/local.
constexpr std::array<QLatin1String, 5> kUdevRuleFolders = {
    QLatin1String("etc/udev/rules.d"),
    QLatin1String("usr/lib/udev/rules.d"),
    QLatin1String("lib/udev/rules.d"),
    QLatin1String("usr/local/lib/udev/rules.d"),
    QLatin1String("run/udev/rules.d"),
};

// Programs whose hold on the port has a remedy of its own.
const QString kModemManager = QStringLiteral("ModemManager");
const QStringList kLumoraPrograms = {QStringLiteral("lumora"), QStringLiteral("lumora-cli")};

// A program's name can be as long as its author likes; a line for the teacher keeps this many
// characters of it.
constexpr qsizetype kMaxProgramNameLength = 64;

// Where a pseudo-terminal's master end shows in /proc, and how fdinfo names its terminal.
const QStringList kTerminalMasters = {QStringLiteral("/dev/ptmx"), QStringLiteral("/dev/pts/ptmx")};
const QString kPseudoTerminalFolder = QStringLiteral("/dev/pts/");
constexpr QByteArrayView kTerminalIndexField("tty-index:");

// The escapes everyone reads at sight; other characters go by their number.
constexpr std::array<std::pair<char32_t, const char *>, 3> kNamedEscapes = {{
    {U'\n', "\\n"},
    {U'\r', "\\r"},
    {U'\t', "\\t"},
}};

QByteArray readAttribute(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(kMaxAttributeBytes);
}

QString readLine(const QString &path)
{
    return QString::fromUtf8(readAttribute(path)).simplified();
}

QString withTrailingSlash(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

#if defined(Q_OS_LINUX)
bool isBelow(const QString &path, const QString &folder)
{
    return path.size() > folder.size() + 1 && path.startsWith(folder)
           && path.at(folder.size()) == u'/';
}

// Every USB device that is Prolific's or has a tty below it, as bus/usb/devices lists them.
QList<UsbSerialDevice> readUsbSerialDevices(const QString &sysfsRoot, const QString &devRoot)
{
    const QString root = QFileInfo(sysfsRoot).canonicalFilePath();
    if (root.isEmpty())
        return {};

    struct Tty
    {
        QString name;
        QString devicePath;
    };
    QList<Tty> ttys;
    const QDir ttyClass(root + QLatin1String("/class/tty"));
    for (const QString &name : ttyClass.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString device = QFileInfo(ttyClass.filePath(name) + QLatin1String("/device"))
                                   .canonicalFilePath();
        if (!device.isEmpty())
            ttys.append({name, device});
    }

    struct Found
    {
        QString path;
        UsbSerialDevice device;
    };
    QList<Found> found;
    const QDir usbDevices(root + QLatin1String("/bus/usb/devices"));
    for (const QString &name : usbDevices.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = QFileInfo(usbDevices.filePath(name)).canonicalFilePath();
        // Interfaces are listed beside the devices; only devices carry their ids.
        if (path.isEmpty() || !QFileInfo::exists(path + QLatin1String("/idVendor")))
            continue;
        UsbSerialDevice device;
        device.vendorId = readLine(path + QLatin1String("/idVendor")).toLower();
        device.productId = readLine(path + QLatin1String("/idProduct")).toLower();
        QStringList strings;
        for (const QString &text : {readLine(path + QLatin1String("/manufacturer")),
                                    readLine(path + QLatin1String("/product"))}) {
            if (!text.isEmpty())
                strings.append(text);
        }
        device.description = strings.join(u' ');
        found.append({path, device});
    }

    // A tty belongs to the nearest USB device above it, not to the hubs further up.
    const QString devPrefix = withTrailingSlash(devRoot);
    for (const Tty &tty : std::as_const(ttys)) {
        Found *owner = nullptr;
        for (Found &candidate : found) {
            if (isBelow(tty.devicePath, candidate.path)
                && (!owner || candidate.path.size() > owner->path.size())) {
                owner = &candidate;
            }
        }
        if (owner)
            owner->device.ports.append(devPrefix + tty.name);
    }

    QList<UsbSerialDevice> devices;
    for (const Found &candidate : std::as_const(found)) {
        if (candidate.device.vendorId == kProlificVendorId || !candidate.device.ports.isEmpty())
            devices.append(candidate.device);
    }
    return devices;
}
#endif

QList<SerialDeviceEntry> readEntries(const ConnectionSources &sources)
{
    if (sources.map)
        return sources.map->entries();
#if defined(Q_OS_LINUX)
    QList<SerialDeviceEntry> entries = SysfsSerialDeviceMap(sources.sysfsRoot, sources.devRoot)
                                           .entries();
    entries.append(registeredVirtualPorts());
    return entries;
#else
    return createSystemSerialDeviceMap()->entries();
#endif
}

QString installedUdevRule(const QString &systemRoot)
{
    const QString root = withTrailingSlash(systemRoot);
    for (const QLatin1String folder : kUdevRuleFolders) {
        const QString onSystem = u'/' + folder + u'/' + kUdevRuleName;
        if (QFileInfo::exists(root + folder + u'/' + kUdevRuleName))
            return onSystem;
    }
    return {};
}

QString deviceGroup(const QString &devicePath)
{
#if defined(Q_OS_UNIX)
    struct stat info
    {};
    if (::stat(QFile::encodeName(devicePath).constData(), &info) != 0)
        return {};
    if (const group *entry = ::getgrgid(info.st_gid))
        return QString::fromLocal8Bit(entry->gr_name);
    return QString::number(info.st_gid);
#else
    Q_UNUSED(devicePath);
    return {};
#endif
}

QString currentUserName()
{
#if defined(Q_OS_UNIX)
    if (const passwd *entry = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
#endif
    return qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
}

// The program's own name: the first word of its command line, else what the kernel calls it
// (cut to 15 characters there). The program chose it, so it is shown escaped, and cut short.
QString programName(const QString &processFolder)
{
    const QByteArray commandLine = readAttribute(processFolder + QLatin1String("/cmdline"));
    const QString first = QString::fromLocal8Bit(commandLine.left(commandLine.indexOf('\0')));
    const QString name = first.isEmpty() ? readLine(processFolder + QLatin1String("/comm"))
                                         : first.mid(first.lastIndexOf(u'/') + 1);
    if (name.size() <= kMaxProgramNameLength)
        return visibleText(name);
    qsizetype cut = kMaxProgramNameLength;
    if (name.at(cut - 1).isHighSurrogate())
        --cut;
    return visibleText(name.left(cut)) + QStringLiteral("…");
}

// The number of the pseudo-terminal at `canonicalPath` ("/dev/pts/7": 7); -1 for any other
// device.
int terminalIndex(const QString &canonicalPath)
{
    if (!canonicalPath.startsWith(kPseudoTerminalFolder))
        return -1;
    bool isNumber = false;
    const int index = canonicalPath.mid(kPseudoTerminalFolder.size()).toInt(&isNumber);
    return isNumber && index >= 0 ? index : -1;
}

// Whether the descriptor `target` points to is the master end of pseudo-terminal `index`:
// whoever holds it serves the terminal (the virtual light), and its hold on the other end is
// the light's own.
bool servesTerminal(const QString &descriptorInfo, const QString &target, int index)
{
    if (index < 0 || !kTerminalMasters.contains(target))
        return false;
    for (const QByteArray &line : readAttribute(descriptorInfo).split('\n')) {
        if (!line.startsWith(kTerminalIndexField))
            continue;
        bool isNumber = false;
        const int served = line.mid(kTerminalIndexField.size()).trimmed().toInt(&isNumber);
        return isNumber && served == index;
    }
    return false;
}

bool isProlific(const UsbSerialDevice &device)
{
    return device.vendorId == kProlificVendorId;
}

// A port for the teacher's sentences: its seat first when it has one ("3班の /dev/ttyUSB0"),
// so that the teacher knows which desk to go to.
QString shownPort(const ConnectionFacts &facts, const QString &port)
{
    const QString seat = facts.seatNames.value(port);
    if (port.isEmpty() || seat.isEmpty())
        return visibleText(port);
    return QStringLiteral("%1の %2").arg(visibleText(seat), visibleText(port));
}

QString joined(const ConnectionFacts &facts, const QStringList &ports)
{
    QStringList shown;
    for (const QString &port : ports)
        shown.append(shownPort(facts, port));
    return shown.join(QStringLiteral("、"));
}

QString holderNames(const QList<PortHolder> &holders)
{
    QStringList names;
    for (const PortHolder &holder : holders) {
        if (!names.contains(holder.name))
            names.append(holder.name);
    }
    return names.join(QStringLiteral("、"));
}

QString accessDeniedFix(const ConnectionFacts &facts, const QString &port)
{
    // Without a group we can name, dialout is what Debian gives serial adapters.
    const QString group = facts.deviceGroup.isEmpty() ? QStringLiteral("dialout")
                                                      : facts.deviceGroup;
    const QString user = facts.userName.isEmpty() ? QStringLiteral("ユーザー名") : facts.userName;
    QString fix = QStringLiteral("%1 はグループ「%2」のものです。ユーザー %3 をこのグループに"
                                 "入れてください: sudo usermod -aG %2 %3 "
                                 "そのあと、ログアウトしてログインし直してください。")
                      .arg(port, group, user);
    if (!facts.installedUdevRule.isEmpty()) {
        fix += QStringLiteral("udevルール %1 が入っているので、この席でログインしている人は"
                              "ふつう使えます。ケーブルを抜いて差し直すか、"
                              "sudo udevadm trigger を実行してみてください。")
                   .arg(facts.installedUdevRule);
    } else {
        fix += QStringLiteral("Lumora のパッケージを入れると、udevルール %1 で、"
                              "この席でログインしている人が使えるようになります。")
                   .arg(kUdevRuleName);
    }
    return fix;
}

QString busyFix(const ConnectionFacts &facts, const QString &port)
{
    if (facts.holders.isEmpty()) {
        return QStringLiteral("%1 を開いているプログラムは、このユーザーからは見えません"
                              "（ほかのユーザーのプログラムかもしれません）。"
                              "sudo fuser -v %1 で調べられます。")
            .arg(port);
    }
    QStringList sentences;
    for (const PortHolder &holder : facts.holders) {
        if (holder.name == kModemManager) {
            sentences.append(QStringLiteral("ModemManager（プロセス番号 %1）がケーブルをモデムと"
                                            "思って調べています。udevルール %2 を入れるか、"
                                            "sudo systemctl stop ModemManager で止めてください。")
                                 .arg(holder.pid)
                                 .arg(kUdevRuleName));
        } else if (kLumoraPrograms.contains(holder.name)) {
            sentences.append(QStringLiteral("%1 がもう一つ動いています（プロセス番号 %2）。"
                                            "そちらを閉じてください。")
                                 .arg(holder.name)
                                 .arg(holder.pid));
        } else {
            sentences.append(QStringLiteral("%1（プロセス番号 %2）が %3 を開いています。"
                                            "そのプログラムを閉じてください。")
                                 .arg(holder.name)
                                 .arg(holder.pid)
                                 .arg(port));
        }
    }
    return sentences.join(QString());
}

bool isListed(const ConnectionFacts &facts, const QString &port)
{
    const QString path = devicePathFor(port);
    return std::any_of(facts.entries.begin(), facts.entries.end(), [&](const auto &entry) {
        return devicePathFor(entry.portName) == path;
    });
}

// The chosen port decides: what opening it gave is the cause, whatever else is plugged in. The
// pupil hears of the light's cable or the virtual light; the path is for the teacher.
void describeChosenPort(const ConnectionFacts &facts, ConnectionDiagnosis &result)
{
    // Whoever listed or named the port chose its text: shown escaped.
    const QString port = shownPort(facts, result.port);
    const bool virtualLight = result.virtualLight;
    const QString name = lightConnectionName(virtualLight);
    // Opened, yet open in another program as well: as much in the way as one holding the lock.
    const OpenFailure::Reason opened = facts.openResult == OpenFailure::Reason::None
                                               && !facts.holders.isEmpty()
                                           ? OpenFailure::Reason::Busy
                                           : facts.openResult;
    switch (opened) {
    case OpenFailure::Reason::None:
        if (!result.others.isEmpty() && facts.requestedPort.isEmpty()) {
            result.cause = ConnectionCause::SeveralAdapters;
            result.message = QStringLiteral("ライトのケーブルが %1 本つながっています。"
                                            "そのうちの 1 本を使います。")
                                 .arg(result.others.size() + 1);
            result.fix = QStringLiteral("エディターは最後に見つかった %1 を使います。"
                                        "ほかのケーブル（%2）は使いません。"
                                        "別のケーブルを使うときは、ほかのケーブルを抜くか、"
                                        "lumora --port PATH で選んでください。")
                             .arg(port, joined(facts, result.others));
            return;
        }
        result.cause = ConnectionCause::Ready;
        result.message = QStringLiteral("%1はつながっています。").arg(name);
        result.fix = QStringLiteral("%1 につながっています。つなぎ方に問題はありません。"
                                    "ライトが答えないときは、ライトの電源とケーブルのさしこみを"
                                    "確かめてください。")
                         .arg(port);
        return;
    case OpenFailure::Reason::AccessDenied:
        result.cause = ConnectionCause::AccessDenied;
        result.message = QStringLiteral("%1を使うことが、このパソコンでは許されていません。"
                                        "先生に知らせてください。")
                             .arg(name);
        result.fix = accessDeniedFix(facts, port);
        return;
    case OpenFailure::Reason::Busy:
        result.cause = ConnectionCause::PortBusy;
        result.message = facts.holders.isEmpty()
                             ? QStringLiteral("%1は、ほかのプログラムが使っています。"
                                              "先生に知らせてください。")
                                   .arg(name)
                             : QStringLiteral("%1は、ほかのプログラム（%2）が使っています。"
                                              "先生に知らせてください。")
                                   .arg(name, holderNames(facts.holders));
        result.fix = busyFix(facts, port);
        return;
    case OpenFailure::Reason::NotFound:
    case OpenFailure::Reason::Unplugged:
        // A port asked for by name that the list does not hold was never seen being pulled out:
        // all that is known is that it is not there.
        if (!facts.requestedPort.isEmpty() && !isListed(facts, facts.requestedPort)) {
            result.cause = ConnectionCause::NoSuchPort;
            result.message = virtualLight
                                 ? QStringLiteral("バーチャルライトが見つかりません。バーチャル"
                                                  "ライトの「USB」を「接続」にしてください。")
                                 : QStringLiteral("ライトのケーブルが見つかりません。"
                                                  "ケーブルがつながっているか確かめてください。");
            // Named with --port, or found earlier and gone since: either may be the case.
            result.fix = QStringLiteral("%1 はありません。ケーブルが抜かれたか、ポートの名前が"
                                        "まちがっています。lumora-cli ports で、いまつながって"
                                        "いるポートが分かります。")
                             .arg(port);
            // "--port :" leaves no name at all once the colon is gone: said as it is.
            if (port.isEmpty()) {
                result.fix = QStringLiteral("--port に書かれた「%1」は、ポートの名前に"
                                            "なっていません。/dev/ttyUSB0 のような名前を"
                                            "書いてください。lumora-cli ports で、いまつながって"
                                            "いるポートが分かります。")
                                 .arg(visibleText(facts.requestedPort));
            }
            return;
        }
        result.cause = ConnectionCause::PortGone;
        result.message = virtualLight
                             ? QStringLiteral("バーチャルライトが外れています。"
                                              "バーチャルライトの「USB」を「接続」にしてください。")
                             : QStringLiteral("ライトのケーブルが外れたようです。"
                                              "もう一度さしこんでください。");
        result.fix = QStringLiteral("%1 は一覧にありましたが、開こうとしたときにはなくなって"
                                    "いました。ケーブルがゆるんでいないか、USBハブの電源が"
                                    "足りているか確かめてください。")
                         .arg(port);
        return;
    case OpenFailure::Reason::SettingsRefused:
    case OpenFailure::Reason::NoDescriptors:
    case OpenFailure::Reason::Other:
        break;
    }
    result.cause = ConnectionCause::PortFailed;
    result.message = QStringLiteral("%1を使えませんでした。先生に知らせてください。").arg(name);
    result.fix = QStringLiteral("%1 を開けませんでした。ケーブルをさし直して、"
                                "もう一度ためしてください。")
                     .arg(port);
    // The system's own words are English: on a line of their own, never inside the sentence.
    if (!facts.openSystemText.isEmpty())
        result.fix += QStringLiteral("\nシステムの答え: ") + facts.openSystemText;
}

} // namespace

QString visibleText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        char32_t code = unit.unicode();
        qsizetype units = 1;
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(unit, text.at(i + 1));
            units = 2;
        }
        switch (QChar::category(code)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            if (const auto named = std::find_if(kNamedEscapes.begin(),
                                                kNamedEscapes.end(),
                                                [code](const auto &row) {
                                                    return row.first == code;
                                                });
                named != kNamedEscapes.end())
                shown += QLatin1String(named->second);
            else if (code < 0x80)
                shown += QStringLiteral("\\x%1").arg(uint(code), 2, 16, QLatin1Char('0'));
            else
                shown += QStringLiteral("\\u{%1}").arg(uint(code), 0, 16);
            break;
        default:
            if (code == u'\\')
                shown += QLatin1String("\\\\");
            else
                shown += text.mid(i, units);
            break;
        }
        i += units - 1;
    }
    return shown;
}

QList<PortHolder> portHolders(const QString &devicePath, const QString &procRoot)
{
    const QString canonical = QFileInfo(devicePath).canonicalFilePath();
    const int terminal = terminalIndex(canonical.isEmpty() ? devicePath : canonical);
    const qint64 ownPid = QCoreApplication::applicationPid();
    QList<PortHolder> holders;
    const QDir proc(procRoot);
    for (const QString &name : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const qint64 pid = name.toLongLong(&isNumber);
        if (!isNumber || pid == ownPid)
            continue;
        const QString processFolder = proc.filePath(name);
        // Another user's descriptors are closed to us: those programs stay unnamed.
        const QDir descriptors(processFolder + QLatin1String("/fd"));
        int held = 0;
        bool serves = false;
        for (const QString &descriptor : descriptors.entryList(
                 QDir::System | QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString target = QFile::symLinkTarget(descriptors.filePath(descriptor));
            if (target.isEmpty())
                continue;
            if (target == devicePath || target == canonical)
                ++held;
            else if (servesTerminal(processFolder + QLatin1String("/fdinfo/") + descriptor,
                                    target,
                                    terminal))
                serves = true;
        }
        // The virtual light keeps one descriptor of its own terminal open, so that the
        // terminal lives between two exchanges; any further one is the port opened for use,
        // as when the editor with its own virtual light is sending to it.
        if (held > (serves ? 1 : 0))
            holders.append({pid, programName(processFolder)});
    }
    std::sort(holders.begin(), holders.end(), [](const PortHolder &a, const PortHolder &b) {
        return a.pid < b.pid;
    });
    return holders;
}

ConnectionFacts readConnectionFacts(const ConnectionSources &sources)
{
    ConnectionFacts facts;
    facts.entries = readEntries(sources);
#if defined(Q_OS_LINUX)
    facts.usbDevices = readUsbSerialDevices(sources.sysfsRoot, sources.devRoot);
#endif
    facts.requestedPort = sources.requestedPort;
    for (const SerialDeviceEntry &light : registeredVirtualPorts())
        facts.virtualLights.append(devicePathFor(light.portName));
    facts.userName = currentUserName();
    facts.installedUdevRule = installedUdevRule(sources.systemRoot);
    if (sources.seats && !sources.seats->isEmpty()) {
#if defined(Q_OS_LINUX)
        const QHash<QString, QString> usbPaths = readUsbPaths(sources.sysfsRoot, sources.devRoot);
#else
        const QHash<QString, QString> usbPaths = systemUsbPaths();
#endif
        QStringList ports = {sources.requestedPort};
        for (const SerialDeviceEntry &entry : std::as_const(facts.entries))
            ports.append(entry.portName);
        for (const QString &port : std::as_const(ports)) {
            const QString seat = sources.seats->nameFor(seatKey(port, usbPaths));
            if (!devicePathFor(port).isEmpty() && !seat.isEmpty())
                facts.seatNames.insert(devicePathFor(port), seat);
        }
    }

    const QString port = sources.requestedPort.isEmpty() ? devicePortAmong(facts.entries)
                                                         : sources.requestedPort;
    if (port.isEmpty())
        return facts;

    // The editor opens the port this same way, so what happens here is what it would meet.
    SerialChannel channel;
    if (!channel.openPort(port, kPortSettings)) {
        const OpenFailure &failure = channel.lastOpenFailure();
        facts.openResult = failure.reason;
        // Refused settings come with our own words for the teacher instead of the system's.
        facts.openSystemText = failure.systemText.isEmpty() ? failure.message : failure.systemText;
    }
    channel.closePort();

    const QString devicePath = devicePathFor(port);
    facts.deviceGroup = deviceGroup(devicePath);
    // A port that opened may still be open in a program that took no lock (cat, a terminal
    // program): it would take the light's answers for itself.
    if (facts.openResult == OpenFailure::Reason::Busy
        || facts.openResult == OpenFailure::Reason::None)
        facts.holders = portHolders(devicePath, sources.procRoot);
    return facts;
}

ConnectionDiagnosis diagnoseConnection(const ConnectionFacts &facts)
{
    ConnectionDiagnosis result;
    const QStringList adapters = devicePortsAmong(facts.entries);

    QString chosen = facts.requestedPort;
    if (chosen.isEmpty() && !adapters.isEmpty())
        chosen = adapters.last();
    if (!chosen.isEmpty()) {
        result.port = devicePathFor(chosen);
        result.seat = facts.seatNames.value(result.port);
        result.virtualLight = isVirtualLightPort(result.port, facts.virtualLights);
        for (const QString &adapter : adapters) {
            if (adapter != chosen)
                result.others.append(devicePathFor(adapter));
        }
        describeChosenPort(facts, result);
        return result;
    }

    for (const UsbSerialDevice &device : facts.usbDevices) {
        if (isProlific(device) && device.ports.isEmpty()) {
            result.cause = ConnectionCause::NoDriver;
            result.message = QStringLiteral("ライトのケーブルはつながっていますが、"
                                            "パソコンが使えません。先生に知らせてください。");
            result.fix = QStringLiteral("Prolific のUSB機器（製品ID %1:%2）がありますが、"
                                        "シリアルポートになっていません。このチップの版に合う"
                                        "ドライバー（pl2303）がありません。新しいカーネルに"
                                        "更新するか、別のライト用ケーブルを使ってください。")
                             .arg(device.vendorId, device.productId);
            return result;
        }
    }

    // Other makers' ports, in the order the map lists them.
    for (const SerialDeviceEntry &entry : facts.entries) {
        for (const UsbSerialDevice &device : facts.usbDevices) {
            if (!isProlific(device) && device.ports.contains(entry.portName)) {
                if (result.port.isEmpty())
                    result.port = devicePathFor(entry.portName);
                else
                    result.others.append(devicePathFor(entry.portName));
            }
        }
    }
    if (!result.port.isEmpty()) {
        result.cause = ConnectionCause::OtherMaker;
        result.message = QStringLiteral("ライトのものではない、べつのUSBケーブルが"
                                        "つながっています。先生に知らせてください。");
        result.fix = QStringLiteral("%1 は Prolific 製ではありません。ライトがこのケーブルで"
                                    "つながっているなら、lumora --port %2 "
                                    "または lumora-cli --port %2 で使えます。")
                         .arg(shownPort(facts, result.port), visibleText(result.port));
        if (!result.others.isEmpty())
            result.fix += QStringLiteral("ほかに %1 もあります。").arg(joined(facts, result.others));
        return result;
    }

    result.cause = ConnectionCause::NoUsbSerial;
    result.message = QStringLiteral("ライトのケーブルが見つかりません。"
                                    "ケーブルをパソコンのUSBにさしこんでください。");
    result.fix = QStringLiteral("USBシリアルの機器が一つもありません。ライトのケーブルを"
                                "別のUSB端子にさしこんでみてください。USBハブを使っているときは、"
                                "パソコンに直接さしこんでください。");
    return result;
}

ConnectionDiagnosis runConnectionDiagnosis(const ConnectionSources &sources)
{
    return diagnoseConnection(readConnectionFacts(sources));
}

} // namespace lumora
