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

constexpr std::size_t kCommandCodeIndex = 1;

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
    if (powered == m_powered)
        return;
    m_powered = powered;
    m_host.setFaults(powered ? Faults{} : kPoweredOff);
    if (m_runner) {
        m_runner->stop();
        applyEnvironment();
    }
    emit powerChanged(powered);
    publishState();
}

void VirtualLight::setBright(bool bright)
{
    if (bright == m_bright)
        return;
    m_bright = bright;
    emit environmentChanged();
    applyEnvironment();
}

void VirtualLight::setSoundHeard(bool heard)
{
    if (heard == m_soundHeld)
        return;
    m_soundHeld = heard;
    emit environmentChanged();
    applyEnvironment();
}

void VirtualLight::clap()
{
    const bool wasHeard = environment().soundHeard;
    m_clapLeft = kClapLength;
    if (!wasHeard)
        emit environmentChanged();
    applyEnvironment();
}

void VirtualLight::setPersonPresent(bool present)
{
    if (present == m_personPresent)
        return;
    m_personPresent = present;
    emit environmentChanged();
    applyEnvironment();
}

Environment VirtualLight::environment() const
{
    return {m_bright, m_soundHeld || m_clapLeft > milliseconds{0}, m_personPresent};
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
    const bool needed = m_realTimeClock
                        && ((m_powered && m_runner && m_runner->state().running)
                            || m_clapLeft > milliseconds{0});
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
    // The clap is heard for the first part of the time only, so the runner gets the two parts
    // separately.
    if (m_clapLeft > milliseconds{0}) {
        const milliseconds heard = std::min(elapsed, m_clapLeft);
        runFor(heard);
        m_clapLeft -= heard;
        elapsed -= heard;
        if (!environment().soundHeard)
            emit environmentChanged();
    }
    runFor(elapsed);
    publishState();
}

void VirtualLight::runFor(milliseconds elapsed)
{
    if (m_powered && m_runner && elapsed > milliseconds{0})
        m_runner->advance(elapsed, environment());
}

void VirtualLight::applyEnvironment()
{
    if (m_powered && m_runner)
        m_runner->advance(milliseconds{0}, environment());
    publishState();
}

void VirtualLight::handleFrame(const ReceivedFrame &frame)
{
    // A light without power hears nothing; its engine refused the frame unseen.
    if (!m_powered && !frame.accepted)
        return;
    if (frame.accepted) {
        switch (frame.kind) {
        case FrameKind::Program:
            if (frame.bytes.size() == kTransferFrameSize) {
                TransferFrame program{};
                std::copy(frame.bytes.begin(), frame.bytes.end(), program.begin());
                m_program = program;
                m_runner = std::make_unique<ProgramRunner>(program);
            }
            break;
        case FrameKind::StartStop:
            if (m_runner && frame.bytes.size() > kCommandCodeIndex) {
                // Acknowledged just before the power went off: it never got to run.
                if (frame.bytes[kCommandCodeIndex] == kStartCommand && m_powered)
                    m_runner->start();
                else if (frame.bytes[kCommandCodeIndex] == kStopCommand)
                    m_runner->stop();
            }
            break;
        case FrameKind::Probe:
            break;
        }
    }
    emit frameReceived(frame);
    if (frame.accepted && frame.kind == FrameKind::Program)
        emit programReceived();
    applyEnvironment();
}

LedState VirtualLight::ledState() const
{
    return m_powered && m_runner ? m_runner->state() : LedState{};
}

DarkReason VirtualLight::darkReason() const
{
    return m_powered && m_runner ? m_runner->darkReason() : DarkReason::Stopped;
}

std::optional<RepeatProgress> VirtualLight::repeatProgress() const
{
    return m_powered && m_runner ? m_runner->repeatProgress() : std::nullopt;
}

std::optional<milliseconds> VirtualLight::remainingInStep() const
{
    return m_powered && m_runner ? m_runner->remainingInStep() : std::nullopt;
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
