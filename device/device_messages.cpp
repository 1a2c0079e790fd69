/*
 * Turns failures to open a port, to check the light or to get a command through into a sentence
 * for the pupil, with a line for the teacher after it. Open failures are worded here, reason by
 * reason, and each port's path decides between virtual-light and cable wording. Check and command
 * failures past the port are worded by the shared sentences (checkFailureSentence,
 * commandFailureSentence), which come as std::string and are converted by words().
 * withTeacherDetail joins the two parts and leaves the teacher's line off when its detail is
 * empty.
 */
#include "device/device_messages.h"

#include "device/light_words.h"
#include "device/virtual_port_registry.h"

#include <QFileInfo>

namespace lumora {

namespace {

// The virtual light serves its end of a pseudo-terminal; no USB adapter is ever one, so a
// terminal there is the virtual light even after it was unplugged and left the registry.
const QString kPseudoTerminalFolder = QStringLiteral("/dev/pts/");

// The teacher's line: the path, then the system's own words, which are English and so never
// go inside a Japanese sentence.
QString portDetail(const QString &devicePath, const QString &systemText = QString())
{
    // Without system text the line is the bare path; with it, the path, a colon and the system's
    // words, so the English stays after the path and outside the Japanese sentence.
    return systemText.isEmpty() ? devicePath : devicePath + QStringLiteral(": ") + systemText;
}

QString words(const std::string &text)
{
    // The shared sentences arrive as std::string; fromStdString reads them as UTF-8, so their
    // Japanese survives the conversion.
    return QString::fromStdString(text);
}

QString reconnectAdviceText(bool virtualLight)
{
    // Added after the sentence for refused settings, an unplugged adapter and the fallback case;
    // its wording differs for the virtual light.
    return words(reconnectAdvice(virtualLight));
}

} // namespace

QString withTeacherDetail(const QString &sentence, const QString &detail)
{
    // An empty detail gives the sentence alone, with no "先生へ: " line hanging after it.
    return detail.isEmpty() ? sentence : sentence + QStringLiteral("\n先生へ: ") + detail;
}

bool isVirtualLightPort(const QString &devicePath, const QStringList &virtualLights)
{
    // The pseudo-terminal prefix needs no registry, so "/dev/pts/3" counts as virtual even when
    // `virtualLights` is empty.
    return devicePath.startsWith(kPseudoTerminalFolder) || virtualLights.contains(devicePath);
}

bool isVirtualLightPort(const QString &devicePath)
{
    // The list is built afresh from the registry on every call, so it reflects the lights
    // registered at that moment.
    QStringList lights;
    for (const SerialDeviceEntry &entry : registeredVirtualPorts())
        lights.append(entry.portName);
    return isVirtualLightPort(devicePath, lights);
}

QString lightConnectionName(bool virtualLight)
{
    return words(lightConnectionWords(virtualLight));
}

QString lightConnectionName(const QString &devicePath)
{
    // Goes through the registry-reading overload, so the name follows the lights registered now.
    return lightConnectionName(isVirtualLightPort(devicePath));
}

QString noAdapterMessage()
{
    return words(noAdapterSentence());
}

QString openFailureMessage(const OpenFailure &failure)
{
    // Both the name and the virtual-light flag come from the path alone, so each case below can
    // pick its wording without asking the caller.
    const QString port = failure.devicePath;
    const QString name = lightConnectionName(port);
    const bool virtualLight = isVirtualLightPort(port);
    switch (failure.reason) {
    case OpenFailure::Reason::NotFound:
        // The virtual light is told to switch its "USB" to connected; a real cable is only to be
        // checked.
        return withTeacherDetail(virtualLight ? QStringLiteral(
                                     "バーチャルライトが見つかりません。バーチャルライトの"
                                     "「USB」を「接続」にしてください。")
                                              : QStringLiteral(
                                                  "ライトのケーブルが見つかりません。"
                                                  "ケーブルがつながっているか確かめてください。"),
                                 QStringLiteral("%1 がありません。").arg(port));
    case OpenFailure::Reason::Busy:
        return withTeacherDetail(QStringLiteral("%1は、ほかのプログラムが使っています。"
                                                "そのプログラムを閉じてから、"
                                                "もう一度ためしてください。")
                                     .arg(name),
                                 QStringLiteral("%1 はほかのプログラムが開いています。").arg(port));
    case OpenFailure::Reason::AccessDenied: {
        // On Linux the device belongs to a group (usually dialout) whose members may use it.
        const QString group = QFileInfo(port).group();
        QString detail = QStringLiteral("%1 を使う権限がありません。").arg(port);
        // When the node's group cannot be read (the device is gone, for one), the usermod advice
        // is left out and only the path line remains.
        if (!group.isEmpty()) {
            detail += QStringLiteral("このパソコンの管理者が「%1」グループに入れてください"
                                     "（sudo usermod -aG %1 ユーザー名 を実行し、"
                                     "ログインし直します）。")
                          .arg(group);
        }
        return withTeacherDetail(QStringLiteral("%1を使うことが、このパソコンでは許されて"
                                                "いません。先生に知らせてください。")
                                     .arg(name),
                                 detail);
    }
    case OpenFailure::Reason::SettingsRefused:
        // This case's teacher line carries failure.message, where the other cases carry
        // failure.systemText.
        return withTeacherDetail(QStringLiteral("%1と話すための準備ができませんでした。").arg(name)
                                     + reconnectAdviceText(virtualLight),
                                 portDetail(port, failure.message));
    case OpenFailure::Reason::Unplugged:
        return withTeacherDetail(QStringLiteral("%1が、つなぐとちゅうで外れました。").arg(name)
                                     + reconnectAdviceText(virtualLight),
                                 port);
    case OpenFailure::Reason::NoDescriptors:
        // Nothing is wrong with the light or its cable: this program may open no more files.
        return withTeacherDetail(QStringLiteral("いまはパソコンがいっぱいで、%1を使えません"
                                                "でした。ほかのプログラムを閉じてから、"
                                                "もう一度ためしてください。")
                                     .arg(name),
                                 portDetail(port, failure.systemText)
                                     + QStringLiteral("（開けるファイルの数の上限です。"
                                                      "ulimit -n で上限を上げられます）"));
    // These reasons, like any other not matched above, fall through to the generic sentence after
    // the switch.
    case OpenFailure::Reason::Other:
    case OpenFailure::Reason::None:
        break;
    }
    return withTeacherDetail(QStringLiteral("%1を使えませんでした。").arg(name)
                                 + reconnectAdviceText(virtualLight),
                             portDetail(port, failure.systemText));
}

QString checkFailureMessage(const CheckResult &result)
{
    // When the port never opened nothing was sent, so the open failure is the whole story.
    if (!result.opened)
        return openFailureMessage(result.openFailure);
    return words(checkFailureSentence(result.devicePresent, result.deviceLost, result.lastReply));
}

QString commandFailureMessage(FrameKind kind, const CommandResult &result)
{
    // A command whose port would not open is worded like a check whose port would not open.
    if (result.outcome == CommandOutcome::PortNotOpened)
        return openFailureMessage(result.openFailure);
    return words(commandFailureSentence(kind, result.outcome, result.reply));
}

} // namespace lumora
