/*
 * Tests DeviceLink, which takes check, transfer, start and stop requests for a serial port,
 * returns an id at once and reports each result later through checkFinished or commandFinished.
 * Each test plugs in a simulated light on a pseudo-terminal and records every finished signal,
 * along with whether the link was still busy at that moment. It then compares ids, outcomes, the
 * frames the light logged and whether the port was left free. Because the fixture's handlers
 * append to m_finished, tests that queue several requests wait on its size rather than on a spy.
 */
#include "device/device_worker.h"
#include "sim/pty_light.h"

#include "example_programs.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "light_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace lumora {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Whole frames compared with the light's log: a check yields five of kProbe, a check with thenStop
// appends kStop, and a transfer sends kStop before the program frame.
const Bytes kProbe = {8, 65, 255, 190, 9};
const Bytes kStart = {4, 100, 255, 155, 5};
const Bytes kStop = {4, 101, 255, 154, 5};

// Upper bounds on waiting for the device thread; never a measure of speed.
constexpr int kPatienceMs = 10000;
// A chrono duration for the light's own waits, while kPatienceMs is the int that qWaitFor and
// QSignalSpy::wait take.
constexpr auto kLightPatience = 5s;

// One finished signal as the user interface saw it.
struct Finished
{
    quint64 id = 0;
    std::optional<DeviceRequest> request; // empty for a check
    CheckResult check;
    CommandResult command;
    // Read inside the handler, so it shows whether other requests were still queued when this
    // result arrived.
    bool busyAfter = false; // busy() while handling the signal
};

class DeviceWorkerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        // A failed plug-in ends the test before any port name is taken, printing the light's
        // reason.
        ASSERT_TRUE(m_light.plugIn(&error)) << error;
        m_port = QString::fromStdString(m_light.portPath());
        QObject::connect(&m_link,
                         &DeviceLink::checkFinished,
                         [this](quint64 id, const CheckResult &result) {
                             // A check carries no request, so the optional stays empty, and later
                             // code tells checks from commands by that.
                             m_finished.push_back({id, std::nullopt, result, {}, m_link.busy()});
                         });
        QObject::connect(&m_link,
                         &DeviceLink::commandFinished,
                         [this](quint64 id, DeviceRequest request, const CommandResult &result) {
                             m_finished.push_back({id, request, {}, result, m_link.busy()});
                         });
    }

    bool waitForFinished(std::size_t count)
    {
        // qWaitFor keeps processing events while it polls, which is what lets queued results reach
        // the handlers; it returns false after kPatienceMs.
        return QTest::qWaitFor([&] { return m_finished.size() >= count; }, kPatienceMs);
    }

    std::vector<Bytes> framesSeen() const { return test::framesSeen(m_light); }
    bool portIsFree() const { return test::portIsFree(m_port); }

    // Declared first so that the link has stopped using it before it goes.
    sim::PtyLight m_light;
    DeviceLink m_link;
    QString m_port;
    std::vector<Finished> m_finished;
    // Built once per test from the three-step example, and compared byte for byte with what the
    // light stores.
    const TransferFrame m_program = buildTransferFrame(test::threeStepExample());
};

TEST_F(DeviceWorkerTest, RequestReturnsAtOnceAndItsResultComesLater)
{
    QSignalSpy checks(&m_link, &DeviceLink::checkFinished);
    const quint64 id = m_link.check(m_port);
    EXPECT_NE(id, 0u);
    // An empty spy right after the call shows the result is delivered asynchronously.
    EXPECT_TRUE(checks.isEmpty()) << "the result is never delivered inside the call";
    EXPECT_TRUE(m_link.busy());

    ASSERT_TRUE(checks.wait(kPatienceMs));
    ASSERT_EQ(checks.size(), 1);
    EXPECT_EQ(checks.at(0).at(0).value<quint64>(), id);
    const CheckResult result = checks.at(0).at(1).value<CheckResult>();
    EXPECT_TRUE(result.opened);
    EXPECT_TRUE(result.devicePresent);
    EXPECT_EQ(result.probesSent, 5);
    EXPECT_FALSE(m_link.busy());
    // Free right after the result, so the link has closed the port before reporting.
    EXPECT_TRUE(portIsFree());

    QSignalSpy commands(&m_link, &DeviceLink::commandFinished);
    const quint64 stopId = m_link.stop(m_port);
    // Ids differ across request kinds, not only between repeats of one kind.
    EXPECT_NE(stopId, id);
    EXPECT_TRUE(commands.isEmpty());
    ASSERT_TRUE(commands.wait(kPatienceMs));
    EXPECT_EQ(commands.at(0).at(0).value<quint64>(), stopId);
    EXPECT_EQ(commands.at(0).at(1).value<DeviceRequest>(), DeviceRequest::Stop);
    EXPECT_EQ(commands.at(0).at(2).value<CommandResult>().outcome, CommandOutcome::Acknowledged);
}

TEST_F(DeviceWorkerTest, RequestsRunInTheOrderMade)
{
    const std::vector<quint64> ids = {m_link.check(m_port),
                                      m_link.transfer(m_port, m_program),
                                      m_link.start(m_port),
                                      m_link.stop(m_port)};
    // Busy from the first queued request until the last result.
    EXPECT_TRUE(m_link.busy());
    ASSERT_TRUE(waitForFinished(ids.size()));

    std::vector<quint64> finishedIds;
    for (const Finished &finished : m_finished)
        finishedIds.push_back(finished.id);
    EXPECT_EQ(finishedIds, ids);
    for (std::size_t i = 1; i < ids.size(); ++i)
        EXPECT_NE(ids[i], ids[i - 1]);

    EXPECT_FALSE(m_finished[0].request);
    EXPECT_TRUE(m_finished[0].check.devicePresent);
    const std::vector<DeviceRequest> requests = {DeviceRequest::Transfer,
                                                 DeviceRequest::Start,
                                                 DeviceRequest::Stop};
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const Finished &finished = m_finished[i + 1];
        EXPECT_EQ(finished.request, requests[i]) << i;
        EXPECT_EQ(finished.command.outcome, CommandOutcome::Acknowledged) << i;
    }
    // Busy until the last one is in, not before.
    EXPECT_TRUE(m_finished[0].busyAfter);
    // The checks only hold if results come in the order the requests were made.
    EXPECT_TRUE(m_finished[1].busyAfter);
    EXPECT_TRUE(m_finished[2].busyAfter);
    // The handler for the last result already sees busy() false, so busy clears before the final
    // signal is emitted.
    EXPECT_FALSE(m_finished[3].busyAfter);

    // Nine frames in all: the check's five probes, the transfer's stop and then its program, then
    // start, then stop.
    std::vector<Bytes> expected(5, kProbe);
    expected.push_back(kStop);
    expected.emplace_back(m_program.begin(), m_program.end());
    expected.push_back(kStart);
    expected.push_back(kStop);
    EXPECT_EQ(framesSeen(), expected);
    ASSERT_TRUE(m_light.program());
    EXPECT_EQ(*m_light.program(), m_program);
    // The final stop leaves the stored program in place but not running.
    EXPECT_FALSE(m_light.running());
    EXPECT_TRUE(portIsFree());
}

TEST_F(DeviceWorkerTest, EveryRequestLeavesThePortFree)
{
    struct Case
    {
        const char *name;
        std::function<quint64()> make;
        // For example, a check with thenStop gives 6: five probes plus the stop. A transfer gives
        // 2: the stop and then the program.
        std::size_t frames; // what the light receives for it
    };
    const std::vector<Case> cases = {
        {"check", [&] { return m_link.check(m_port); }, 5},
        {"check then stop", [&] { return m_link.check(m_port, true); }, 6},
        {"transfer", [&] { return m_link.transfer(m_port, m_program); }, 2},
        {"start", [&] { return m_link.start(m_port); }, 1},
        {"stop", [&] { return m_link.stop(m_port); }, 1},
        {"silent stop", [&] { return m_link.stopSilently(m_port); }, 1},
    };
    for (const Case &c : cases) {
        // Both the log and the records are cleared per case, so index 0 and the frame count refer
        // to this case alone.
        m_light.clearLog();
        m_finished.clear();
        const quint64 id = c.make();
        ASSERT_TRUE(waitForFinished(1)) << c.name;
        EXPECT_EQ(m_finished[0].id, id) << c.name;
        EXPECT_FALSE(m_link.busy()) << c.name;
        EXPECT_TRUE(portIsFree()) << c.name;
        EXPECT_EQ(m_light.frames().size(), c.frames) << c.name;
        // A set request means the result came through commandFinished, otherwise through
        // checkFinished.
        if (m_finished[0].request) {
            EXPECT_EQ(m_finished[0].command.outcome, CommandOutcome::Acknowledged) << c.name;
        } else {
            EXPECT_TRUE(m_finished[0].check.devicePresent) << c.name;
        }
    }
}

TEST_F(DeviceWorkerTest, MonitorCheckIsSkippedWhileBusy)
{
    EXPECT_NE(m_link.check(m_port), 0u);
    ASSERT_TRUE(m_link.busy());
    // While busy, checkIfIdle returns 0 and queues nothing.
    EXPECT_EQ(m_link.checkIfIdle(m_port, true, false), 0u);
    ASSERT_TRUE(waitForFinished(1));
    EXPECT_FALSE(m_link.busy());

    // Had the skipped check been queued, it would run before this one.
    const quint64 idle = m_link.checkIfIdle(m_port, false, false);
    EXPECT_NE(idle, 0u) << "idle again: the monitor's check goes ahead";
    ASSERT_TRUE(waitForFinished(2));
    EXPECT_EQ(m_finished[1].id, idle);
    // Ten probes are two checks of five each; with thenStop false, neither adds a stop.
    EXPECT_EQ(framesSeen(), std::vector<Bytes>(10, kProbe)) << "two checks, no stop";
    // A 300 ms wait for an eleventh frame shows nothing else was queued behind them.
    EXPECT_FALSE(m_light.waitForFrames(11, 300ms)) << "and nothing after them";
}

TEST_F(DeviceWorkerTest, CheckThenStopEndsWithOneStop)
{
    const quint64 id = m_link.check(m_port, /*thenStop*/ true);
    ASSERT_TRUE(waitForFinished(1));
    EXPECT_EQ(m_finished[0].id, id);
    EXPECT_TRUE(m_finished[0].check.devicePresent);
    EXPECT_EQ(m_finished[0].check.probesSent, 5);
    std::vector<Bytes> expected(5, kProbe);
    expected.push_back(kStop);
    EXPECT_EQ(framesSeen(), expected);
    EXPECT_TRUE(portIsFree());
}

TEST_F(DeviceWorkerTest, MissingPortIsReportedNotOpened)
{
    // A name of this process's own: Qt takes a lock file named after the port before opening
    // it, and a test running beside this one must not hold it at the same moment.
    const QString missing = QStringLiteral("/dev/lumora-no-such-port-%1")
                                .arg(QCoreApplication::applicationPid());
    m_link.transfer(missing, m_program);
    m_link.check(missing, true, true);
    ASSERT_TRUE(waitForFinished(2));
    EXPECT_EQ(m_finished[0].request, DeviceRequest::Transfer);
    EXPECT_EQ(m_finished[0].command.outcome, CommandOutcome::PortNotOpened);
    EXPECT_EQ(m_finished[0].command.openFailure.reason, OpenFailure::Reason::NotFound);
    EXPECT_FALSE(m_finished[1].check.opened);
    EXPECT_TRUE(m_finished[1].check.devicePresent) << "unchanged when nothing could be sent";
    EXPECT_EQ(m_finished[1].check.openFailure.reason, OpenFailure::Reason::NotFound);
    // The port never opened, so neither request reached the light.
    EXPECT_TRUE(m_light.frames().empty());
}

TEST_F(DeviceWorkerTest, UnpluggedWhileATransferWaitsForItsReply)
{
    // Tests run side by side; held open, the terminal keeps its number across the unplug, so
    // the next request finds the port gone rather than another test's new light under it.
    const int holder = ::open(QFile::encodeName(m_port).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    const auto release = qScopeGuard([holder] { ::close(holder); });

    // A 1000 ms store time keeps the light from answering the program, so the unplug lands while
    // the transfer waits for its reply. The puller unplugs only after two frames, the stop and the
    // program, have arrived.
    m_light.setFaults({.storeTime = 1000ms});
    std::thread puller([this] {
        m_light.waitForFrames(2, kLightPatience);
        m_light.unplug();
    });
    const quint64 id = m_link.transfer(m_port, m_program);
    const bool finished = waitForFinished(1);
    // Joined before any assertion can return early, since destroying a joinable std::thread would
    // terminate the process.
    puller.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(m_finished[0].id, id);
    EXPECT_EQ(m_finished[0].command.outcome, CommandOutcome::DeviceLost);

    // These later requests find the port gone and are reported as PortNotOpened with NotFound.
    m_link.start(m_port);
    m_link.check(m_port, false, true);
    ASSERT_TRUE(waitForFinished(3));
    EXPECT_EQ(m_finished[1].command.outcome, CommandOutcome::PortNotOpened);
    EXPECT_EQ(m_finished[1].command.openFailure.reason, OpenFailure::Reason::NotFound);
    EXPECT_FALSE(m_finished[2].check.opened);
    EXPECT_EQ(m_finished[2].check.openFailure.reason, OpenFailure::Reason::NotFound);
    // Failed requests still clear busy once the last result is in.
    EXPECT_FALSE(m_link.busy());
}

TEST_F(DeviceWorkerTest, DestroyedWhileARequestRuns)
{
    // An 800 ms store time keeps the transfer running while the link is destroyed.
    m_light.setFaults({.storeTime = 800ms});
    auto link = std::make_unique<DeviceLink>();
    link->transfer(m_port, m_program);
    ASSERT_TRUE(m_light.waitForFrames(2, kLightPatience)) << "the transfer is under way";
    link->start(m_port);
    // Destroys the link with the transfer still in progress and the start still queued.
    link.reset();
    // Whatever the worker sent the link on its way out must not reach the dead object.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();

    EXPECT_TRUE(portIsFree()) << "the running request closed the port";
    // Only the transfer's two frames reached the light.
    EXPECT_EQ(framesSeen(), (std::vector<Bytes>{kStop, Bytes(m_program.begin(), m_program.end())}));
    EXPECT_FALSE(m_light.waitForFrames(3, 300ms)) << "the queued start was dropped";

    // Torn down before the thread has even picked the requests up.
    m_light.setFaults({});
    link = std::make_unique<DeviceLink>();
    link->check(m_port, true);
    link->transfer(m_port, m_program);
    link->start(m_port);
    link.reset();
    QCoreApplication::processEvents();
    // Even requests dropped before they ran must not leave the port held.
    EXPECT_TRUE(portIsFree());
}

} // namespace
} // namespace lumora
