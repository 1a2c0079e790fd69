#pragma once

#include "device/connection_diagnosis.h"
#include "device/device_commands.h"
#include "device/serial_device_map.h"

#include <QObject>
#include <QThread>

#include <memory>

namespace lumora {

enum class DeviceRequest { Start, Stop, StopSilently, Transfer };

// Owns the serial channel on the device thread and runs one request at a time.
class DeviceWorker : public QObject
{
    Q_OBJECT

public:
    DeviceWorker();
    ~DeviceWorker() override;

public slots:
    void runCheck(quint64 id,
                  const QString &portName,
                  const QString &portSettings,
                  bool thenStop,
                  bool devicePresentBefore);
    void runCommand(quint64 id,
                    lumora::DeviceRequest request,
                    const QString &portName,
                    const QString &portSettings,
                    const QByteArray &frame);
    void runDiagnosis(quint64 id, const QString &requestedPort);

public:
    // Called on the device thread through a queued functor (the map is not a meta type).
    void runDiscovery(quint64 id, const SerialDeviceMap &map);

signals:
    void checkFinished(quint64 id, const lumora::CheckResult &result);
    void discoveryFinished(quint64 id, const QString &port);
    void commandFinished(quint64 id,
                         lumora::DeviceRequest request,
                         const lumora::CommandResult &result);
    void diagnosisFinished(quint64 id, const lumora::ConnectionDiagnosis &diagnosis);

private:
    std::unique_ptr<SerialChannel> m_channel;
};

// The user interface's side of the device link: every request returns at once and its
// outcome arrives later as a signal on the caller's thread. Requests run in the order they
// were made; none of them overlaps another, and the port is closed between them.
class DeviceLink : public QObject
{
    Q_OBJECT

public:
    explicit DeviceLink(QObject *parent = nullptr);
    ~DeviceLink() override;

    QString portSettings() const { return m_portSettings; }
    void setPortSettings(const QString &settings) { m_portSettings = settings; }

    bool busy() const { return m_pending > 0; }

    quint64 check(const QString &portName, bool thenStop = false, bool devicePresentBefore = false);
    // For the once-a-second monitor: a probe that would have to wait behind another request
    // is pointless, so it is skipped (returns 0).
    quint64 checkIfIdle(const QString &portName, bool thenStop, bool devicePresentBefore);
    quint64 start(const QString &portName);
    quint64 stop(const QString &portName);
    quint64 stopSilently(const QString &portName);
    quint64 transfer(const QString &portName, const TransferFrame &frame);
    // Why the light can or cannot be reached (`requestedPort`: the port given with --port,
    // else empty). In line with the other requests, so it never opens a port one of them has
    // open.
    quint64 diagnose(const QString &requestedPort);
    // Looks through `map` for the light's adapter, as PortDiscovery does; the port found (empty
    // when none) comes back with discoveryFinished. The map is read on the device thread, so it
    // must outlive this link and be safe to read from another thread.
    quint64 discover(const SerialDeviceMap &map);

signals:
    void checkFinished(quint64 id, const lumora::CheckResult &result);
    void discoveryFinished(quint64 id, const QString &port);
    void commandFinished(quint64 id,
                         lumora::DeviceRequest request,
                         const lumora::CommandResult &result);
    void diagnosisFinished(quint64 id, const lumora::ConnectionDiagnosis &diagnosis);

private:
    quint64 command(DeviceRequest request, const QString &portName, const QByteArray &frame);

    QThread m_thread;
    DeviceWorker *m_worker = nullptr;
    QString m_portSettings = kPortSettings;
    quint64 m_nextId = 1;
    int m_pending = 0;
};

} // namespace lumora

Q_DECLARE_METATYPE(lumora::DeviceRequest)
Q_DECLARE_METATYPE(lumora::ConnectionDiagnosis)
