/*
 * Runs serial-device requests on a dedicated thread so the caller's thread never blocks.
 * DeviceLink hands each request a fresh id, counts it as pending and queues a call to a
 * DeviceWorker that lives on m_thread. The worker runs the request against its one SerialChannel,
 * closes the port and emits a finished signal. The link's lambdas receive that signal back on the
 * link's thread, lower the pending count and re-emit it. Queued calls to one object run one after
 * another in the order they were posted, which is what keeps requests from overlapping.
 */
#include "device/device_worker.h"

#include "device/port_discovery.h"
#include "device/seats.h"

#include <algorithm>

namespace lumora {

DeviceWorker::DeviceWorker() = default;

DeviceWorker::~DeviceWorker() = default;

void DeviceWorker::runCheck(quint64 id,
                            const QString &portName,
                            const QString &portSettings,
                            bool thenStop,
                            bool devicePresentBefore)
{
    // The channel and its port belong to this thread from their first use.
    if (!m_channel)
        m_channel = std::make_unique<SerialChannel>();
    // The stop is sent only when the check opened the port and the device did not vanish during
    // it, so a failed check never leads to a second attempt on a dead port.
    const CheckResult result = checkDevice(*m_channel, portName, portSettings, devicePresentBefore);
    if (thenStop && result.opened && !result.deviceLost)
        sendStopSilently(*m_channel, portName, portSettings);
    // The channel object is kept for the next request, but the port is closed after every request,
    // so nothing holds it open between requests.
    m_channel->closePort();
    emit checkFinished(id, result);
}

void DeviceWorker::runCommand(quint64 id,
                              DeviceRequest request,
                              const QString &portName,
                              const QString &portSettings,
                              const QByteArray &frame)
{
    if (!m_channel)
        m_channel = std::make_unique<SerialChannel>();
    CommandResult result;
    switch (request) {
    case DeviceRequest::Start:
        result = sendStart(*m_channel, portName, portSettings);
        break;
    case DeviceRequest::Stop:
        result = sendStop(*m_channel, portName, portSettings);
        break;
    case DeviceRequest::StopSilently:
        result = sendStopSilently(*m_channel, portName, portSettings);
        break;
    case DeviceRequest::Transfer: {
        TransferFrame bytes{};
        // A release build skips the assert. There, copy_n copies at most the frame's size, and the
        // value-initialized array keeps zeros past a shorter input. For example, a 10-byte array
        // fills bytes 0 to 9 and leaves the rest zero.
        Q_ASSERT(static_cast<std::size_t>(frame.size()) == bytes.size());
        std::copy_n(frame.begin(), std::min<std::size_t>(frame.size(), bytes.size()), bytes.begin());
        result = sendProgram(*m_channel, portName, portSettings, bytes);
        break;
    }
    }
    m_channel->closePort();
    emit commandFinished(id, request, result);
}

// Seats are loaded anew on each diagnosis, so the names reflect the seats as they are when the
// request runs.
void DeviceWorker::runDiagnosis(quint64 id, const QString &requestedPort)
{
    ConnectionSources sources;
    sources.requestedPort = requestedPort;
    // The doctor names each light by its seat, as lumora-cli doctor does.
    const Seats seats = Seats::load();
    // This points at a local object, so it stays valid only while runConnectionDiagnosis runs
    // within this call.
    sources.seats = &seats;
    emit diagnosisFinished(id, runConnectionDiagnosis(sources));
}

// This is not a slot: discover() reaches it through a queued lambda.
void DeviceWorker::runDiscovery(quint64 id, const SerialDeviceMap &map)
{
    PortDiscovery discovery(map);
    discovery.findDevicePort();
    emit discoveryFinished(id, discovery.discoveredPort());
}

DeviceLink::DeviceLink(QObject *parent)
    : QObject(parent)
    , m_worker(new DeviceWorker)
{
    // Queued signals and invokeMethod copy their arguments across threads, and that needs these
    // types registered with the meta-type system first.
    qRegisterMetaType<lumora::CheckResult>();
    qRegisterMetaType<lumora::CommandResult>();
    qRegisterMetaType<lumora::DeviceRequest>();
    qRegisterMetaType<lumora::ConnectionDiagnosis>();

    m_thread.setObjectName(QStringLiteral("lumora-device"));
    // The worker is created without a parent, which moveToThread requires. Its deletion is queued
    // when the thread finishes.
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    // With `this` as the context and the worker on another thread, these lambdas run queued on the
    // link's thread, so m_pending is only ever touched there.
    connect(m_worker,
            &DeviceWorker::checkFinished,
            this,
            [this](quint64 id, const CheckResult &result) {
                --m_pending;
                emit checkFinished(id, result);
            });
    connect(m_worker,
            &DeviceWorker::commandFinished,
            this,
            [this](quint64 id, DeviceRequest request, const CommandResult &result) {
                --m_pending;
                emit commandFinished(id, request, result);
            });
    connect(m_worker,
            &DeviceWorker::diagnosisFinished,
            this,
            [this](quint64 id, const ConnectionDiagnosis &diagnosis) {
                --m_pending;
                emit diagnosisFinished(id, diagnosis);
            });
    connect(m_worker,
            &DeviceWorker::discoveryFinished,
            this,
            [this](quint64 id, const QString &port) {
                --m_pending;
                emit discoveryFinished(id, port);
            });
    m_thread.start();
}

DeviceLink::~DeviceLink()
{
    // A request under way finishes (within its timeouts) and closes the port; queued ones are
    // dropped with the thread.
    m_thread.quit();
    // Blocks until the request under way returns, so the worker and its channel are not destroyed
    // while the port is in use.
    m_thread.wait();
}

quint64 DeviceLink::check(const QString &portName, bool thenStop, bool devicePresentBefore)
{
    // Ids start at 1, which leaves 0 free to mean "not sent" for checkIfIdle.
    const quint64 id = m_nextId++;
    ++m_pending;
    QMetaObject::invokeMethod(m_worker,
                              "runCheck",
                              Qt::QueuedConnection,
                              Q_ARG(quint64, id),
                              Q_ARG(QString, portName),
                              Q_ARG(QString, m_portSettings),
                              Q_ARG(bool, thenStop),
                              Q_ARG(bool, devicePresentBefore));
    return id;
}

quint64 DeviceLink::checkIfIdle(const QString &portName, bool thenStop, bool devicePresentBefore)
{
    // Any pending request, including one already queued but not yet running, makes the link busy.
    if (busy())
        return 0;
    return check(portName, thenStop, devicePresentBefore);
}

quint64 DeviceLink::command(DeviceRequest request, const QString &portName, const QByteArray &frame)
{
    const quint64 id = m_nextId++;
    ++m_pending;
    // The slot is found by its name string at run time. The Q_ARG type names must match the slot's
    // declared parameters, hence lumora::DeviceRequest spelled in full.
    QMetaObject::invokeMethod(m_worker,
                              "runCommand",
                              Qt::QueuedConnection,
                              Q_ARG(quint64, id),
                              Q_ARG(lumora::DeviceRequest, request),
                              Q_ARG(QString, portName),
                              Q_ARG(QString, m_portSettings),
                              Q_ARG(QByteArray, frame));
    return id;
}

quint64 DeviceLink::diagnose(const QString &requestedPort)
{
    const quint64 id = m_nextId++;
    ++m_pending;
    QMetaObject::invokeMethod(m_worker,
                              "runDiagnosis",
                              Qt::QueuedConnection,
                              Q_ARG(quint64, id),
                              Q_ARG(QString, requestedPort));
    return id;
}

quint64 DeviceLink::start(const QString &portName)
{
    return command(DeviceRequest::Start, portName, {});
}

quint64 DeviceLink::stop(const QString &portName)
{
    return command(DeviceRequest::Stop, portName, {});
}

quint64 DeviceLink::stopSilently(const QString &portName)
{
    return command(DeviceRequest::StopSilently, portName, {});
}

quint64 DeviceLink::transfer(const QString &portName, const TransferFrame &frame)
{
    // The array travels as a QByteArray because that type can cross threads through Q_ARG.
    // runCommand copies it back into a TransferFrame.
    return command(DeviceRequest::Transfer,
                   portName,
                   QByteArray(reinterpret_cast<const char *>(frame.data()),
                              static_cast<qsizetype>(frame.size())));
}

quint64 DeviceLink::discover(const SerialDeviceMap &map)
{
    const quint64 id = m_nextId++;
    ++m_pending;
    DeviceWorker *worker = m_worker;
    // Only the address of the map is captured, not a copy. The map is read later on the device
    // thread.
    const SerialDeviceMap *where = &map;
    QMetaObject::invokeMethod(
        m_worker, [worker, id, where] { worker->runDiscovery(id, *where); }, Qt::QueuedConnection);
    return id;
}

} // namespace lumora
