#include "editor/light_link.h"

#include "device/device_messages.h"
#include "device/light_words.h"
#include "device/port_discovery.h"
#include "editor/connection_doctor.h"
#include "editor/main_window.h"
#include "editor/transfer_window.h"
#include "model/transfer_frame.h"
#include "widgets/message_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace lumora {

namespace {

// The titles say what the box is about: the way to the light, or the command it did not take.
const QString kConnectionTitle = QString::fromUtf8(kLightConnectionTitle);
const QString kStartFailed = QString::fromUtf8(kStartFailedTitle);
const QString kStopFailed = QString::fromUtf8(kStopFailedTitle);
// The start and stop confirmations are about the light.
const QString kConfirmationTitle = QString::fromUtf8(kLightConfirmationTitle);

} // namespace

LightLink::LightLink(frmMain &window, std::unique_ptr<SerialDeviceMap> map, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_map(std::move(map))
{
    m_heartBeatTimer.setObjectName(QStringLiteral("heartBeatTimer"));
    m_heartBeatTimer.setInterval(kHeartBeatMs);
    connect(&m_heartBeatTimer, &QTimer::timeout, this, &LightLink::tick);
    connect(&m_link, &DeviceLink::checkFinished, this, &LightLink::onCheckFinished);
    connect(&m_link, &DeviceLink::commandFinished, this, &LightLink::onCommandFinished);
    connect(&m_link, &DeviceLink::diagnosisFinished, this, &LightLink::onDiagnosisFinished);
    connect(&m_link, &DeviceLink::discoveryFinished, this, &LightLink::onDiscoveryFinished);
    connect(&m_window, &frmMain::deviceHelpRequested, this, &LightLink::showConnectionDoctor);

    connect(&m_window, &frmMain::transferRequested, this, &LightLink::transferProgram);
    connect(m_window.action(QStringLiteral("mnuStart")),
            &QAction::triggered,
            this,
            &LightLink::startProgram);
    connect(m_window.action(QStringLiteral("mnuStop")),
            &QAction::triggered,
            this,
            &LightLink::stopProgram);
}

LightLink::~LightLink() = default;

void LightLink::checkAtStartUp(const QString &portOverride)
{
    // The window says it looks for the light from its first frame; the adapter is looked for on
    // the device thread, so neither the search nor the check holds that frame back.
    m_window.showDeviceLook(frmMain::DeviceLook::Checking);
    if (portOverride.isEmpty()) {
        m_startUpDiscovery = m_link.discover(*m_map);
        return;
    }
    checkStartUpPort(portOverride);
}

void LightLink::onDiscoveryFinished(quint64 id, const QString &port)
{
    if (id == 0 || id != m_startUpDiscovery)
        return;
    m_startUpDiscovery = 0;
    // Start-up names the port with a colon after it, as the light's tools always have.
    checkStartUpPort(port.isEmpty() ? port : port + u':');
}

void LightLink::checkStartUpPort(const QString &port)
{
    m_window.setPortName(port);
    if (port.isEmpty()) {
        finishStartUp(false);
        return;
    }
    m_startUpCheck = m_link.check(port);
}

void LightLink::finishStartUp(bool present)
{
    m_startUpCheck = 0;
    m_window.setDevicePresent(present);
    if (present)
        QApplication::beep();
    m_window.showDeviceConnected(present);
    startMonitor();
    emit startUpChecked(present);
}

void LightLink::startMonitor()
{
    m_heartBeatTimer.start();
}

QString LightLink::discoverPort() const
{
    if (!m_fixedPort.isEmpty())
        return QFileInfo::exists(devicePathFor(m_fixedPort)) ? m_fixedPort : QString();
    PortDiscovery discovery(*m_map);
    discovery.findDevicePort();
    return discovery.discoveredPort();
}

void LightLink::tick()
{
    const QString port = discoverPort();
    if (port.isEmpty()) {
        // The adapter went away: the warning, without a beep.
        if (!m_window.noDeviceShown()) {
            m_window.setPortName(QString());
            m_window.showDeviceConnected(false);
        }
        return;
    }
    // While connected the monitor only watches the adapter; it never disturbs the light.
    if (!m_window.noDeviceShown() || m_monitorCheck != 0)
        return;
    m_window.setPortName(port);
    m_monitorCheck = m_link.checkIfIdle(port, true, m_window.devicePresent());
}

void LightLink::onCheckFinished(quint64 id, const CheckResult &result)
{
    if (id != 0 && id == m_startUpCheck) {
        finishStartUp(result.devicePresent);
        return;
    }
    if (id != m_monitorCheck)
        return;
    m_monitorCheck = 0;
    m_window.setDevicePresent(result.devicePresent);
    if (result.devicePresent && m_window.noDeviceShown() && !m_window.portName().isEmpty()) {
        QApplication::beep();
        m_window.showDeviceConnected(true);
    }
    emit monitorChecked(result.devicePresent);
}

void LightLink::showDeviceError(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, &m_window);
    box.exec();
}

void LightLink::explainUnreachableLight(const QString &port)
{
    QString path = port.isEmpty() ? m_fixedPort : port;
    // Start-up names a discovered port with a colon after it; the system knows it without.
    if (path.endsWith(u':'))
        path.chop(1);
    m_pendingExplanation = m_link.diagnose(path);
}

void LightLink::onDiagnosisFinished(quint64 id, const ConnectionDiagnosis &diagnosis)
{
    if (id == 0 || id != m_pendingExplanation)
        return;
    m_pendingExplanation = 0;
    showDeviceError(kConnectionTitle, withTeacherDetail(diagnosis.message, diagnosis.fix));
}

void LightLink::showConnectionDoctor()
{
    if (m_doctor)
        return;
    // The monitor would open the port the doctor is looking at; it waits meanwhile.
    m_heartBeatTimer.stop();
    frmDoctor doctor(m_link, m_fixedPort, &m_window);
    m_doctor = &doctor;
    connect(&doctor, &frmDoctor::lightFound, this, [this](const QString &port) {
        m_window.setPortName(port);
        m_window.setDevicePresent(true);
        if (m_window.noDeviceShown()) {
            QApplication::beep();
            m_window.showDeviceConnected(true);
        }
    });
    doctor.exec();
    m_doctor = nullptr;
    startMonitor();
}

void LightLink::transferProgram()
{
    if (m_transferWindow)
        return;
    // A hidden sensor control always goes to the light switched off.
    LightProgram &program = m_window.program();
    if (!program.sensors.soundShown)
        (void) program.setSoundOn(false);
    if (!program.sensors.infraredShown)
        (void) program.setInfraredOn(false);
    m_window.refreshFromModel();

    const QString port = m_window.portName();
    if (port.isEmpty()) {
        explainUnreachableLight(port);
        return;
    }

    const quint64 id = m_link.transfer(port, buildTransferFrame(program));
    frmSendtoSCM window(&m_window);
    m_transferWindow = &window;
    CommandResult outcome;
    bool answered = false;
    connect(&m_link,
            &DeviceLink::commandFinished,
            &window,
            [&](quint64 finished, DeviceRequest, const CommandResult &result) {
                if (finished != id)
                    return;
                answered = true;
                outcome = result;
                switch (result.outcome) {
                case CommandOutcome::Acknowledged:
                    window.setAcknowledged();
                    break;
                case CommandOutcome::PortNotOpened:
                    // Nothing went to the light; the reason needs more room than the window has.
                    window.reject();
                    break;
                default:
                    window.setFailed(commandFailureMessage(FrameKind::Program, result));
                    break;
                }
            });
    window.exec();
    m_transferWindow = nullptr;
    if (answered && outcome.outcome == CommandOutcome::PortNotOpened)
        explainUnreachableLight(port);
    emit transferShown(outcome);
}

void LightLink::runCommand(DeviceRequest request)
{
    const QString port = m_window.portName();
    if (port.isEmpty()) {
        explainUnreachableLight(port);
        return;
    }
    if (request == DeviceRequest::Start)
        m_pendingStart = m_link.start(port);
    else
        m_pendingStop = m_link.stop(port);
}

void LightLink::startProgram()
{
    runCommand(DeviceRequest::Start);
}

void LightLink::stopProgram()
{
    runCommand(DeviceRequest::Stop);
}

void LightLink::onCommandFinished(quint64 id, DeviceRequest request, const CommandResult &result)
{
    QString confirmation;
    QString failedTitle;
    if (id == m_pendingStart) {
        m_pendingStart = 0;
        confirmation = QString::fromUtf8(kStartedWords);
        failedTitle = kStartFailed;
    } else if (id == m_pendingStop) {
        m_pendingStop = 0;
        confirmation = QString::fromUtf8(kStoppedWords);
        failedTitle = kStopFailed;
    } else {
        return;
    }
    // The confirmation only when the light took the command; otherwise why it did not.
    if (result.outcome == CommandOutcome::Acknowledged)
        frmMsgbox::showMessage(&m_window, confirmation, kConfirmationTitle);
    else if (result.outcome == CommandOutcome::PortNotOpened)
        explainUnreachableLight(m_window.portName());
    else
        showDeviceError(failedTitle, commandFailureMessage(FrameKind::StartStop, result));
    emit commandShown(request, result);
}

} // namespace lumora
