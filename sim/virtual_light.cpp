#include "sim/virtual_light.h"

#include "device/device_protocol.h"

#include <QTimer>

#include <algorithm>

namespace lumora::sim {

namespace {

using std::chrono::milliseconds;

// Switched off, the light neither answers nor takes anything in: refusing every frame keeps
// its engine from storing a program or starting while it is silent.
constexpr Faults kPoweredOff{.silent = true, .refuseAll = true};

} // namespace

const QString VirtualLight::kDriverName = QStringLiteral(
    "Prolific USB-to-Serial Comm Port (virtual light)");

VirtualLight::VirtualLight(QObject *parent)
    : QObject(parent)
    , m_clock(new QTimer(this))
{
    m_shown = snapshot();
    // Called on the light's own thread with its lock held: only hand the frame over.
    m_host.setFrameObserver([this](const ReceivedFrame &frame) {
        QMetaObject::invokeMethod(
            this, [this, frame] { handleFrame(frame); }, Qt::QueuedConnection);
    });
    m_clock->setInterval(kTickInterval);
    connect(m_clock, &QTimer::timeout, this, &VirtualLight::tick);
    setRealTimeClock(true);
}

VirtualLight::~VirtualLight()
{
    // The light's thread must be gone before the object its observer points at.
    m_host.setFrameObserver({});
    unplugQuietly();
}

bool VirtualLight::plugIn(QString *error)
{
    if (m_host.pluggedIn())
        return true;
    std::string reason;
    if (!m_host.plugIn(&reason)) {
        if (error)
            *error = QString::fromLocal8Bit(reason.c_str());
        return false;
    }
    // Unlisted, the editor's discovery would never find it: as good as not plugged in.
    if (!m_registration.registerPort(kDriverName, portPath(), error)) {
        m_host.unplug();
        return false;
    }
    emit plugChanged(true);
    return true;
}

void VirtualLight::unplug()
{
    if (!m_host.pluggedIn())
        return;
    unplugQuietly();
    emit plugChanged(false);
}

void VirtualLight::unplugQuietly()
{
    m_registration.unregister();
    m_host.unplug();
}

bool VirtualLight::pluggedIn() const
{
    return m_host.pluggedIn();
}

QString VirtualLight::portPath() const
{
    return QString::fromStdString(m_host.portPath());
}

void VirtualLight::setPowered(bool powered)
{
    if (powered == m_unit.powered())
        return;
    m_unit.setPowered(powered);
    m_host.setFaults(powered ? Faults{} : kPoweredOff);
    emit powerChanged(powered);
    publishState();
}

void VirtualLight::setBright(bool bright)
{
    if (bright == m_unit.environment().bright)
        return;
    m_unit.setBright(bright);
    emit environmentChanged();
    publishState();
}

void VirtualLight::setSoundHeard(bool heard)
{
    if (heard == m_unit.soundHeld())
        return;
    m_unit.setSoundHeard(heard);
    emit environmentChanged();
    publishState();
}

void VirtualLight::clap()
{
    const bool wasHeard = environment().soundHeard;
    m_unit.clap();
    if (!wasHeard)
        emit environmentChanged();
    publishState();
}

void VirtualLight::setPersonPresent(bool present)
{
    if (present == m_unit.environment().personPresent)
        return;
    m_unit.setPersonPresent(present);
    emit environmentChanged();
    publishState();
}

Environment VirtualLight::environment() const
{
    return m_unit.environment();
}

void VirtualLight::setRealTimeClock(bool on)
{
    m_realTimeClock = on;
    updateClock();
}

bool VirtualLight::realTimeClock() const
{
    return m_realTimeClock;
}

bool VirtualLight::clockTicking() const
{
    return m_clock->isActive();
}

void VirtualLight::updateClock()
{
    // Time only matters while a program runs or a clap fades: an idle light costs nothing.
    const bool needed = m_realTimeClock && m_unit.needsClock();
    if (needed && !m_clock->isActive()) {
        m_sinceTick.start();
        m_clock->start();
    } else if (!needed && m_clock->isActive()) {
        m_clock->stop();
    }
}

void VirtualLight::tick()
{
    advance(milliseconds{m_sinceTick.restart()});
}

void VirtualLight::advance(milliseconds elapsed)
{
    if (elapsed <= milliseconds{0})
        return;
    const bool heardBefore = environment().soundHeard;
    m_unit.advance(elapsed);
    // A clap fades within the time that passed.
    if (heardBefore && !environment().soundHeard)
        emit environmentChanged();
    publishState();
}

void VirtualLight::handleFrame(const ReceivedFrame &frame)
{
    // A light without power hears nothing; its engine refused the frame unseen.
    if (!m_unit.powered() && !frame.accepted)
        return;
    m_unit.handleFrame(frame);
    emit frameReceived(frame);
    if (frame.accepted && frame.kind == FrameKind::Program)
        emit programReceived();
    publishState();
}

LedState VirtualLight::ledState() const
{
    return m_unit.ledState();
}

DarkReason VirtualLight::darkReason() const
{
    return m_unit.darkReason();
}

std::optional<RepeatProgress> VirtualLight::repeatProgress() const
{
    return m_unit.repeatProgress();
}

std::optional<milliseconds> VirtualLight::remainingInStep() const
{
    return m_unit.remainingInStep();
}

VirtualLight::Snapshot VirtualLight::snapshot() const
{
    return {ledState(), darkReason(), repeatProgress(), hasProgram()};
}

void VirtualLight::publishState()
{
    updateClock();
    const Snapshot now = snapshot();
    if (now == m_shown)
        return;
    m_shown = now;
    emit stateChanged();
}

} // namespace lumora::sim
