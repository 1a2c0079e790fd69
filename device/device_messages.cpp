#include "device/device_messages.h"

#include <QFileInfo>

namespace lumora {

namespace {

QString commandName(FrameKind kind)
{
    switch (kind) {
    case FrameKind::Program:
        return QStringLiteral("プログラム");
    case FrameKind::StartStop:
        return QStringLiteral("命令");
    case FrameKind::Probe:
        break;
    }
    return QStringLiteral("問い合わせ");
}

// Only for causes without a sentence of our own: the system's words are English, and the
// sentence says all a pupil needs.
QString withSystemText(const QString &message, const QString &systemText)
{
    return systemText.isEmpty() ? message : message + QStringLiteral("\n（%1）").arg(systemText);
}

} // namespace

QString noAdapterMessage()
{
    return QStringLiteral("ライトのUSBアダプターが見つかりません。"
                          "パソコンにつないでから、もう一度ためしてください。");
}

QString openFailureMessage(const OpenFailure &failure)
{
    const QString port = failure.devicePath;
    switch (failure.reason) {
    case OpenFailure::Reason::NotFound:
        return QStringLiteral("ライトのUSBアダプター（%1）が見つかりません。"
                              "ケーブルがつながっているか確かめてください。")
            .arg(port);
    case OpenFailure::Reason::Busy:
        return QStringLiteral("%1 はほかのプログラムが使っています。"
                              "そのプログラムを閉じてから、もう一度ためしてください。")
            .arg(port);
    case OpenFailure::Reason::AccessDenied: {
        // On Linux the device belongs to a group (usually dialout) whose members may use it.
        const QString group = QFileInfo(port).group();
        QString message = QStringLiteral("%1 を使う権限がありません。").arg(port);
        if (!group.isEmpty()) {
            message += QStringLiteral("このパソコンの管理者に「%1」グループへ入れてもらってください"
                                      "（sudo usermod -aG %1 ユーザー名 を実行し、"
                                      "ログインし直します）。")
                           .arg(group);
        }
        return message;
    }
    case OpenFailure::Reason::SettingsRefused:
        return failure.message;
    case OpenFailure::Reason::Unplugged:
        return QStringLiteral("ライトのUSBアダプター（%1）が、開いている途中で外れました。"
                              "つなぎ直してから、もう一度ためしてください。")
            .arg(port);
    case OpenFailure::Reason::Other:
    case OpenFailure::Reason::None:
        break;
    }
    return withSystemText(QStringLiteral("%1 を開けませんでした。").arg(port), failure.systemText);
}

QString checkFailureMessage(const CheckResult &result)
{
    if (!result.opened)
        return openFailureMessage(result.openFailure);
    if (result.devicePresent)
        return {};
    if (result.deviceLost)
        return QStringLiteral("通信中にライトのUSBアダプターが外れました。"
                              "つなぎ直してから、もう一度ためしてください。");
    if (!result.lastReply.empty())
        return QStringLiteral("ライトから思いがけない返事がありました（%1）。"
                              "ライトの電源を入れ直して、もう一度ためしてください。")
            .arg(QString::fromStdString(result.lastReply));
    return QStringLiteral("ライトが応答しません。ライトの電源が入っているか確かめてください。");
}

QString commandFailureMessage(FrameKind kind, const CommandResult &result)
{
    switch (result.outcome) {
    case CommandOutcome::Acknowledged:
        return {};
    case CommandOutcome::PortNotOpened:
        return openFailureMessage(result.openFailure);
    case CommandOutcome::NoReply:
        return QStringLiteral("ライトが応答しません。ライトの電源が入っているか確かめて、"
                              "もう一度ためしてください。");
    case CommandOutcome::Refused:
        return QStringLiteral("ライトが%1を受け付けませんでした。もう一度ためしてください。")
            .arg(commandName(kind));
    case CommandOutcome::Unexpected:
        return QStringLiteral("ライトから思いがけない返事がありました（%1）。"
                              "もう一度ためしてください。")
            .arg(QString::fromStdString(result.reply));
    case CommandOutcome::DeviceLost:
        return QStringLiteral("通信中にライトのUSBアダプターが外れました。"
                              "つなぎ直してから、もう一度ためしてください。");
    }
    return {};
}

} // namespace lumora
