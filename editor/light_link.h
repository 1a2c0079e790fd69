#pragma once

#include "device/device_worker.h"
#include "device/serial_device_map.h"
#include "editor/transfer_window.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace lumora {

class frmDoctor;
class frmMain;

// Brings the light to the window: the once-a-second connection monitor, the transfer with its
// progress window, and the start and stop commands. Every exchange runs on the device worker's
// thread, so the window never waits for the light.
class LightLink : public QObject
{
    Q_OBJECT

public:
    static constexpr int kHeartBeatMs = 1000;

    // Discovery reads `map`; with a fixed port (lumora --port) the adapter counts as present
    // while that device exists.
    LightLink(frmMain &window, std::unique_ptr<SerialDeviceMap> map, QObject *parent = nullptr);
    ~LightLink() override;

    void setFixedPort(const QString &port) { m_fixedPort = port; }

    // The start-up device check: shows the checking look, and has the device worker look for
    // the adapter (or take `portOverride`) and ask the light, so the window shows at once. The
    // answer brings the beep and the connected look, or the warning, and then starts the
    // monitor.
    void checkAtStartUp(const QString &portOverride);
    bool startUpCheckPending() const { return m_startUpDiscovery != 0 || m_startUpCheck != 0; }

    // Starts heartBeatTimer; until then the monitor does nothing.
    void startMonitor();
    // One tick of the monitor.
    void tick();

    void transferProgram();
    void startProgram();
    void stopProgram();
    // The window that tells why the light is not found, from the warning in the device area.
    void showConnectionDoctor();

    QTimer &heartBeatTimer() { return m_heartBeatTimer; }
    DeviceLink &deviceLink() { return m_link; }
    // The progress window while a transfer shows it.
    frmSendtoSCM *transferWindow() const { return m_transferWindow; }

signals:
    // The start-up check ended (or found no adapter): the light answered or not.
    void startUpChecked(bool devicePresent);
    // A monitor check ended: the light answered or not.
    void monitorChecked(bool devicePresent);
    // A start or stop command ended, acknowledged or not, after its window or message closed.
    void commandShown(lumora::DeviceRequest request, const lumora::CommandResult &result);
    // A transfer ended; its progress window has closed.
    void transferShown(const lumora::CommandResult &result);

private:
    QString discoverPort() const;
    void onDiscoveryFinished(quint64 id, const QString &port);
    void checkStartUpPort(const QString &port);
    void finishStartUp(bool present);
    void onCheckFinished(quint64 id, const CheckResult &result);
    void onCommandFinished(quint64 id, DeviceRequest request, const CommandResult &result);
    void showDeviceError(const QString &title, const QString &text);
    // The light could not be reached through `port` (or no adapter was found, when empty):
    // the error tells why, in the connection doctor's words, once the worker has looked.
    void explainUnreachableLight(const QString &port);
    void onDiagnosisFinished(quint64 id, const ConnectionDiagnosis &diagnosis);
    void runCommand(DeviceRequest request);

    frmMain &m_window;
    std::unique_ptr<SerialDeviceMap> m_map;
    DeviceLink m_link;
    QTimer m_heartBeatTimer;
    QString m_fixedPort;
    quint64 m_startUpDiscovery = 0;
    quint64 m_startUpCheck = 0;
    quint64 m_monitorCheck = 0;
    quint64 m_pendingStart = 0;
    quint64 m_pendingStop = 0;
    quint64 m_pendingExplanation = 0;
    QPointer<frmDoctor> m_doctor;
    QPointer<frmSendtoSCM> m_transferWindow;
};

} // namespace lumora
