/*
 * Tests the virtual light and its window together. A VirtualLight is plugged in as a port, and the
 * editor's own send and check functions talk to it over a SerialChannel. The test then checks what
 * frmLight shows in its labels, switch buttons, lens picture and frame log. Every Rig turns the
 * real-time clock off, so time moves only through advance calls, except in the test of that clock.
 * init points XDG_RUNTIME_DIR at a new private directory before each test so the virtual port
 * registry starts empty, and cleanup restores the variable. Data rows combine a program from
 * programFor with a list of actions and the label texts expected afterwards.
 */
#include "device/device_commands.h"
#include "device/serial_channel.h"
#include "device/virtual_port_registry.h"
#include "drawn_faces.h"
#include "model/transfer_frame.h"
#include "sim/light_window.h"
#include "sim/virtual_light.h"
#include "widgets/fonts.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include <array>
#include <cmath>
#include <memory>
#include <sys/stat.h>

using lumora::CommandOutcome;
using lumora::kPortSettings;
using lumora::LedColour;
using lumora::LightProgram;
using lumora::LightTile;
using lumora::RepeatMark;
using lumora::SerialChannel;
using lumora::TransferFrame;
using lumora::sim::frmLight;
using lumora::sim::LightPicture;
using lumora::sim::VirtualLight;

using namespace std::chrono_literals;

namespace {

// Time indexes: 1 is 0.5 s, 2 is 1.0 s, 20 holds until stopped.
constexpr int kHalfSecond = 1;
constexpr int kOneSecond = 2;
// Used for steps that must stay lit however far the test advances the clock, such as the ten
// seconds in stopFromTheEditorDarkensTheLed.
constexpr int kFixed = 20;

// Each value names a program that programFor builds; the notes give the step timings from which
// the label rows' times are worked out.
enum class Program {
    None,
    TwoSteps,         // red 1.0 s, green 0.5 s
    OffStep,          // white 0.5 s, off 1.0 s, red 0.5 s
    RepeatThree,      // [red 0.5 s, green 1.0 s] three times, then blue 1.0 s
    RepeatContinuous, // [red 0.5 s, green 1.0 s] until stopped
    LitWhenBright,    // yellow, fixed; the light sensor: bright → lit
    LitWhenDark,      // yellow, fixed; the light sensor: dark → lit
    Sound,            // light blue 0.5 s, green 0.5 s; the sound sensor on
    Infrared,         // purple, fixed; the infrared sensor on
};

// What the test does to the light before it looks: frames over the line or switches clicked
// in the window.
enum class Action {
    Start,
    Stop,
    ClickDark,
    ClickBright,
    ClickClap,
    ClickPersonIn,
    ClickPersonOut,
    ClickPowerOff,
    ClickPowerOn,
};

// Builds the program for one Program value through the editor's setters; if any setter refuses,
// qFatal ends the whole run.
LightProgram programFor(Program which)
{
    LightProgram program;
    // Every edit below is one the editor allows; a refusal is a mistake in this table.
    auto require = [](bool done) {
        if (!done)
            qFatal("a test program could not be built");
    };
    // Sets the colour and then the time of one step, and both must succeed.
    auto step = [&](int index, LedColour colour, int time) {
        require(program.setColour(index, colour).ok());
        require(program.setTime(index, time).ok());
    };
    switch (which) {
    case Program::None:
        break;
    case Program::TwoSteps:
        step(0, LedColour::Red, kOneSecond);
        step(1, LedColour::Green, kHalfSecond);
        break;
    case Program::OffStep:
        step(0, LedColour::White, kHalfSecond);
        step(1, LedColour::Off, kOneSecond);
        step(2, LedColour::Red, kHalfSecond);
        break;
    case Program::RepeatThree:
    case Program::RepeatContinuous:
        step(0, LedColour::Red, kHalfSecond);
        step(1, LedColour::Green, kOneSecond);
        step(2, LedColour::Blue, kOneSecond);
        // The repeat block opens at step 0 and closes at step 1, so the first two steps repeat and
        // the third follows once after them.
        require(program.placeRepeatStart(0));
        require(program.placeRepeatEnd(1));
        // RepeatThree closes the block with a count of three; RepeatContinuous closes it with the
        // mark that repeats until stopped.
        require(program
                    .setRepeatEnd(1,
                                  which == Program::RepeatThree ? RepeatMark::end(3)
                                                                : RepeatMark::continuousEnd())
                    .ok());
        break;
    case Program::LitWhenBright:
    case Program::LitWhenDark:
        step(0, LedColour::Yellow, kFixed);
        // The two light-sensor programs differ only in step 0's tile: A for LitWhenBright, B for
        // LitWhenDark. Step 1 gets C in both.
        require(
            program.setLightTile(0, which == Program::LitWhenBright ? LightTile::A : LightTile::B));
        require(program.setLightTile(1, LightTile::C));
        // Confirms the tiles placed put the light sensor in use, so the program carries a light
        // condition.
        require(program.sensors.lightInUse());
        break;
    case Program::Sound:
        step(0, LedColour::LightBlue, kHalfSecond);
        step(1, LedColour::Green, kHalfSecond);
        // setSoundShown reports nothing to check; the result of setSoundOn that follows must be
        // true.
        program.setSoundShown(true);
        require(program.setSoundOn(true));
        break;
    case Program::Infrared:
        step(0, LedColour::Purple, kFixed);
        program.setInfraredShown(true);
        require(program.setInfraredOn(true));
        break;
    }
    return program;
}

// The palette colours and the dark lens, to tell which one the picture shows.
constexpr std::array kCandidates{LedColour::White,
                                 LedColour::Red,
                                 LedColour::Yellow,
                                 LedColour::Green,
                                 LedColour::LightBlue,
                                 LedColour::Blue,
                                 LedColour::Purple,
                                 LedColour::None};

// The colour the lens is painted in, judged from the pixels of its outer ring, where the glass
// shows its colour most plainly: the nearest of the candidates.
LedColour paintedLensColour(LightPicture *picture)
{
    // Grabs the widget as painted. lensRect is in widget coordinates, while the image may be
    // larger by devicePixelRatio, hence the scaling of each sample point below.
    const QImage image = picture->grab().toImage();
    const QRectF lens = picture->lensRect();
    const qreal ratio = image.devicePixelRatio();
    const QPointF centre = lens.center();
    const double radius = lens.width() / 2;
    double red = 0;
    double green = 0;
    double blue = 0;
    int count = 0;
    // Scans the lens's bounding square and keeps only pixels whose distance from the centre, as a
    // fraction of the radius, lies between 0.6 and 0.92. For a lens 100 wide, a pixel 40 from the
    // centre (0.8) counts, while pixels at 20 (0.4) or 48 (0.96) are skipped.
    for (int y = int(lens.top()); y <= int(lens.bottom()); ++y) {
        for (int x = int(lens.left()); x <= int(lens.right()); ++x) {
            const double distance = std::hypot(x - centre.x(), y - centre.y()) / radius;
            if (distance < 0.6 || distance > 0.92)
                continue;
            const QColor pixel = image.pixelColor(int(x * ratio), int(y * ratio));
            red += pixel.red();
            green += pixel.green();
            blue += pixel.blue();
            ++count;
        }
    }
    // An empty ring gives Off, which checkLed never expects after asShown, so such a picture fails
    // its comparison.
    if (count == 0)
        return LedColour::Off;
    // The integer mean of each channel over the ring, compared below with each candidate's glow
    // colour.
    const QColor average(int(red / count), int(green / count), int(blue / count));
    LedColour nearest = LedColour::Off;
    // The start value lies above any real RGB distance, which cannot exceed about 442, so the
    // first candidate always becomes the nearest. The strict comparison keeps the earlier
    // candidate on a tie.
    double best = 1e9;
    for (const LedColour candidate : kCandidates) {
        const QColor reference = lumora::sim::ledGlowColour(candidate);
        const double distance = std::hypot(std::hypot(average.red() - reference.red(),
                                                      average.green() - reference.green()),
                                           average.blue() - reference.blue());
        if (distance < best) {
            best = distance;
            nearest = candidate;
        }
    }
    return nearest;
}

// Off and None look alike on the lens: both dark.
LedColour asShown(LedColour colour)
{
    // Maps Off to None, because paintedLensColour can only see the dark lens, and None is the dark
    // candidate in kCandidates.
    return colour == LedColour::Off ? LedColour::None : colour;
}

// A light plugged in with its window shown, its LED moved on only by the test.
struct Rig
{
    // light is declared before window, so it is built first and outlives the window, which is
    // constructed with a pointer to it.
    Rig()
        : window(&light)
    {
        // The clock is turned off before plugging in, so the LED moves only when a test calls
        // advance.
        light.setRealTimeClock(false);
        QString error;
        plugged = light.plugIn(&error);
        // A failed plug-in is only reported here; each test checks plugged itself.
        if (!plugged)
            qWarning("plug in: %s", qPrintable(error));
        window.show();
    }

    template<typename T>
    T *find(const char *name) const
    {
        return window.findChild<T *>(QString::fromLatin1(name));
    }
    QString label(const char *name) const
    {
        const QLabel *found = find<QLabel>(name);
        // A missing label yields a text naming it, so a failed comparison says which label was
        // absent.
        return found ? found->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
    }
    void click(const char *name) const
    {
        QPushButton *button = find<QPushButton>(name);
        // A failed QVERIFY2 returns from click and records the failure under the button's name.
        QVERIFY2(button, name);
        QVERIFY2(button->isVisible() && button->isEnabled(), name);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    bool checked(const char *name) const
    {
        const QPushButton *button = find<QPushButton>(name);
        // A missing button counts as unchecked.
        return button && button->isChecked();
    }
    QStringList log() const
    {
        QStringList lines;
        const QListWidget *list = find<QListWidget>("lstLog");
        // Reads the entries top to bottom, and the log puts the newest first.
        for (int i = 0; list && i < list->count(); ++i)
            lines.append(list->item(i)->text());
        return lines;
    }
    QString port() const { return light.portPath(); }

    VirtualLight light;
    frmLight window;
    bool plugged = false;
};

// The log's entries begin with the time of day; the tests look at what follows.
QStringList withoutTimes(const QStringList &lines)
{
    QStringList texts;
    for (const QString &line : lines)
        texts.append(line.section(QStringLiteral("  "), 1));
    return texts;
}

} // namespace

// Registers the enums with the meta-type system, so they can be data-table columns for QFETCH and
// elements of QList<Action>.
Q_DECLARE_METATYPE(Program)
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(LedColour)

class LightWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // initTestCase runs once; init and cleanup wrap every test function and every data row.
    void initTestCase();
    void init();
    void cleanup();

    void glowColoursAreThePalettes_data();
    void glowColoursAreThePalettes();
    void labelsFollowTheLight_data();
    void labelsFollowTheLight();
    void programRunsAsTimeAdvances();
    void stopFromTheEditorDarkensTheLed();
    void clapPlaysTheProgramOnce();
    void powerOffSilencesTheLightAndKeepsItsProgram();
    void unplugRemovesThePortAndPlugInListsANewOne();
    void windowFollowsSwitchesTurnedElsewhere();
    void logShowsFramesNewestFirst();
    void logKeepsItsCapacity();
    void realTimeClockMovesTheLed();
    void destroyedWithFramesInFlight();

private:
    // Sends over the real pseudo-terminal, as the editor does.
    CommandOutcome sendProgram(Rig &rig, const LightProgram &program);
    CommandOutcome sendStart(Rig &rig);
    CommandOutcome sendStop(Rig &rig);
    bool lightAnswers(const QString &port);
    void checkLed(Rig &rig, LedColour expected);
    void checkEverythingShows(Rig &rig);

    // A new temporary directory per test function, used as XDG_RUNTIME_DIR while that test runs.
    std::unique_ptr<QTemporaryDir> m_runtime;
    // The value XDG_RUNTIME_DIR had before init, or null when it was unset.
    QByteArray m_savedRuntime;
    // One channel reused by every send and check; each helper passes it the light's current port.
    SerialChannel m_channel;
};

void LightWindowTest::initTestCase()
{
    lumora::registerFontSubstitutions();
    // QSignalSpy can record frameReceived's argument only once ReceivedFrame is registered as a
    // meta type.
    qRegisterMetaType<lumora::sim::ReceivedFrame>();
}

void LightWindowTest::init()
{
    // Each test lists its light in a serial-device map of its own, so no test sees another's
    // light or the user's.
    m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    // The runtime directory must be private to the user, with mode 0700, as the XDG base directory
    // specification requires.
    QCOMPARE(::chmod(QFile::encodeName(m_runtime->path()).constData(), 0700), 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    // A fresh directory holds no registered virtual ports, so every later registry check starts
    // from empty.
    QVERIFY(lumora::registeredVirtualPorts().isEmpty());
}

void LightWindowTest::cleanup()
{
    // qgetenv returns a null array for an unset variable, which distinguishes it from a variable
    // set to an empty value.
    if (m_savedRuntime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
    // The directory is removed only after the variable no longer points at it.
    m_runtime.reset();
}

CommandOutcome LightWindowTest::sendProgram(Rig &rig, const LightProgram &program)
{
    // The spy is created before sending, so an emission during the send is not missed.
    QSignalSpy received(&rig.light, &VirtualLight::programReceived);
    const CommandOutcome outcome = lumora::sendProgram(m_channel,
                                                       rig.port(),
                                                       kPortSettings,
                                                       lumora::buildTransferFrame(program))
                                       .outcome;
    // The acknowledgement can reach the test before the light's programReceived signal, so an
    // acknowledged send waits up to five seconds for it. A refusal or silence is not waited for.
    if (outcome == CommandOutcome::Acknowledged && received.isEmpty())
        received.wait(5000);
    return outcome;
}

CommandOutcome LightWindowTest::sendStart(Rig &rig)
{
    QSignalSpy frames(&rig.light, &VirtualLight::frameReceived);
    const CommandOutcome outcome = lumora::sendStart(m_channel, rig.port(), kPortSettings).outcome;
    // A refused start is still a received frame, so only NoReply skips the wait.
    if (outcome != CommandOutcome::NoReply && frames.isEmpty())
        frames.wait(5000);
    return outcome;
}

CommandOutcome LightWindowTest::sendStop(Rig &rig)
{
    QSignalSpy frames(&rig.light, &VirtualLight::frameReceived);
    const CommandOutcome outcome = lumora::sendStop(m_channel, rig.port(), kPortSettings).outcome;
    if (outcome != CommandOutcome::NoReply && frames.isEmpty())
        frames.wait(5000);
    return outcome;
}

bool LightWindowTest::lightAnswers(const QString &port)
{
    // Runs the editor's device check on the port; the light counts as answering only if the port
    // opened and the device was found.
    const lumora::CheckResult result = lumora::checkDevice(m_channel, port, kPortSettings, false);
    return result.opened && result.devicePresent;
}

void LightWindowTest::checkLed(Rig &rig, LedColour expected)
{
    // The LED is checked three ways: the light's own state, the colour the picture widget holds
    // and the colour its pixels show.
    QCOMPARE(rig.light.ledState().colour, expected);
    auto *picture = rig.find<LightPicture>("picLight");
    QVERIFY(picture);
    QCOMPARE(picture->colour(), expected);
    QCOMPARE(paintedLensColour(picture), asShown(expected));
}

void LightWindowTest::checkEverythingShows(Rig &rig)
{
    // Top to bottom, each whole inside the window and clear of the next.
    const std::array parts{"picLight",
                           "lblStatus",
                           "lblReason",
                           "lblRepeat",
                           "pnlSwitches",
                           "lstLog"};
    // A default QRect has bottom −1, so the first part passes the ordering check with any top of 0
    // or more.
    QRect above;
    for (const char *name : parts) {
        const QWidget *part = rig.find<QWidget>(name);
        QVERIFY2(part && part->isVisible(), name);
        const QRect area(part->mapTo(&rig.window, QPoint(0, 0)), part->size());
        QVERIFY2(rig.window.rect().contains(area), name);
        // Each part must begin strictly below the previous part's bottom edge, so no two overlap.
        QVERIFY2(area.top() > above.bottom(), name);
        above = area;
    }
    for (const char *name : {"lblStatus", "lblReason", "lblRepeat", "lblPort"}) {
        const QLabel *label = rig.find<QLabel>(name);
        // Each label's text must fit its contents width in the label's own font metrics, so no
        // text is cut off.
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text())
                     <= label->contentsRect().width(),
                 qPrintable(label->text()));
    }
    // ... and in the face the window was laid out for, whatever the locale's font rules say.
    if (QFontDatabase::hasFamily(lumora::test::kWindowsFace)) {
        // Runs only where that face is installed; any texts drawn in another face are listed in
        // the failure message.
        const QStringList faces = lumora::test::describe(
            lumora::test::textsInAnotherFace(&rig.window, QStringLiteral("frmLight")));
        QVERIFY2(faces.isEmpty(), qPrintable(faces.join(QLatin1Char('\n'))));
    }
}

void LightWindowTest::glowColoursAreThePalettes_data()
{
    QTest::addColumn<LedColour>("colour");
    QTest::addColumn<int>("lowestHue"); // degrees; -1 for a colour without hue
    QTest::addColumn<int>("highestHue");
    QTest::newRow("white") << LedColour::White << -1 << -1;
    QTest::newRow("red") << LedColour::Red << 0 << 10;
    QTest::newRow("yellow") << LedColour::Yellow << 45 << 60;
    QTest::newRow("green") << LedColour::Green << 120 << 150;
    QTest::newRow("light blue") << LedColour::LightBlue << 180 << 200;
    QTest::newRow("blue") << LedColour::Blue << 215 << 235;
    QTest::newRow("purple") << LedColour::Purple << 260 << 285;
    QTest::newRow("off") << LedColour::Off << -1 << -1;
    QTest::newRow("none") << LedColour::None << -1 << -1;
}

void LightWindowTest::glowColoursAreThePalettes()
{
    QFETCH(LedColour, colour);
    QFETCH(int, lowestHue);
    QFETCH(int, highestHue);
    const QColor glow = lumora::sim::ledGlowColour(colour);
    if (lowestHue < 0) {
        // White glows bright and Off and None are the dark lens: neither has a colour of its own.
        QVERIFY(glow.hsvSaturation() < 40);
        // Only white is bright: its value exceeds 200, while the value of Off and None stays at or
        // below it.
        QCOMPARE(glow.value() > 200, colour == LedColour::White);
        return;
    }
    // Saturation runs 0 to 255, so above 150 means a clearly coloured glow, whose hue must then
    // fall within the row's range in degrees.
    QVERIFY(glow.hsvSaturation() > 150);
    QVERIFY2(glow.hsvHue() >= lowestHue && glow.hsvHue() <= highestHue,
             qPrintable(QString::number(glow.hsvHue())));
}

void LightWindowTest::labelsFollowTheLight_data()
{
    // Each row gives a program to send, actions taken in order, the milliseconds to advance after
    // them, and the expected status, reason and repeat texts and LED colour.
    QTest::addColumn<Program>("program");
    QTest::addColumn<QList<Action>>("actions");
    QTest::addColumn<int>("advanceMs");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<LedColour>("colour");

    using enum Action;
    const QList<Action> none;
    const QList<Action> start{Start};

    QTest::newRow("nothing sent") << Program::None << none << 0 << "プログラムなし"
                                  << "エディターから転送してください"
                                  << "" << LedColour::None;
    QTest::newRow("sent, not started") << Program::TwoSteps << none << 0 << "停止中"
                                       << ""
                                       << "" << LedColour::None;
    QTest::newRow("started") << Program::TwoSteps << start << 0 << "ステップ 1 / 実行中"
                             << "赤色で点灯中"
                             << "" << LedColour::Red;
    // TwoSteps' red step lasts 1.0 s, so at 1000 ms the green step has just begun; at 1500 ms its
    // 0.5 s are over too and the program has ended.
    QTest::newRow("second step") << Program::TwoSteps << start << 1000 << "ステップ 2 / 実行中"
                                 << "緑色で点灯中"
                                 << "" << LedColour::Green;
    QTest::newRow("ended") << Program::TwoSteps << start << 1500 << "プログラム終了"
                           << ""
                           << "" << LedColour::None;
    QTest::newRow("stopped") << Program::TwoSteps << QList<Action>{Start, Stop} << 0 << "停止中"
                             << ""
                             << "" << LedColour::None;
    // OffStep is white for 500 ms, so at 500 ms the off step runs and the lens is Off. At 1500 ms
    // that step's 1.0 s are over and red begins.
    QTest::newRow("off step") << Program::OffStep << start << 500 << "ステップ 2 / 実行中"
                              << "消灯のステップ"
                              << "" << LedColour::Off;
    QTest::newRow("after the off step")
        << Program::OffStep << start << 1500 << "ステップ 3 / 実行中"
        << "赤色で点灯中"
        << "" << LedColour::Red;
    QTest::newRow("repeat, first round")
        << Program::RepeatThree << start << 0 << "ステップ 1 / 実行中"
        << "赤色で点灯中"
        << "リピート 1 / 3 回目・ステップ 1〜2" << LedColour::Red;
    // A round of the repeat lasts 0.5 + 1.0 = 1.5 s. So 2000 ms is 0.5 s into round two, the start
    // of its green step, and 4500 ms ends round three, where blue begins.
    QTest::newRow("repeat, second round")
        << Program::RepeatThree << start << 2000 << "ステップ 2 / 実行中"
        << "緑色で点灯中"
        << "リピート 2 / 3 回目・ステップ 1〜2" << LedColour::Green;
    QTest::newRow("after the repeats")
        << Program::RepeatThree << start << 4500 << "ステップ 3 / 実行中"
        << "靑色で点灯中"
        << "" << LedColour::Blue;
    // 60000 ms is exactly 40 rounds of 1.5 s, so the 41st round is just starting with red.
    QTest::newRow("repeat until stopped")
        << Program::RepeatContinuous << start << 60000 << "ステップ 1 / 実行中"
        << "赤色で点灯中"
        << "リピート 41 回目（連続点灯）・ステップ 1〜2" << LedColour::Red;
    QTest::newRow("lit when bright, bright")
        << Program::LitWhenBright << start << 0 << "ステップ 1 / 実行中"
        << "黄色で点灯中"
        << "" << LedColour::Yellow;
    QTest::newRow("lit when bright, dark chosen")
        << Program::LitWhenBright << QList<Action>{Start, ClickDark} << 0 << "ステップ 1 / 実行中"
        << "明るさの条件で消灯中"
        << "" << LedColour::None;
    QTest::newRow("lit when bright, bright again")
        << Program::LitWhenBright << QList<Action>{Start, ClickDark, ClickBright} << 0
        << "ステップ 1 / 実行中"
        << "黄色で点灯中"
        << "" << LedColour::Yellow;
    QTest::newRow("lit when dark, bright")
        << Program::LitWhenDark << start << 0 << "ステップ 1 / 実行中"
        << "明るさの条件で消灯中"
        << "" << LedColour::None;
    // The dark switch is set before the start, so the program is lit from its first moment.
    QTest::newRow("lit when dark, dark chosen")
        << Program::LitWhenDark << QList<Action>{ClickDark, Start} << 0 << "ステップ 1 / 実行中"
        << "黄色で点灯中"
        << "" << LedColour::Yellow;
    // Even after 3 s with nothing heard, the sound program has not started.
    QTest::newRow("sound, nothing heard") << Program::Sound << start << 3000 << "待機中"
                                          << "音を待っています"
                                          << "" << LedColour::None;
    QTest::newRow("sound, a clap")
        << Program::Sound << QList<Action>{Start, ClickClap} << 0 << "ステップ 1 / 実行中"
        << "水色で点灯中"
        << "" << LedColour::LightBlue;
    QTest::newRow("sound, clap before start")
        << Program::Sound << QList<Action>{ClickClap, Start} << 0 << "ステップ 1 / 実行中"
        << "水色で点灯中"
        << "" << LedColour::LightBlue;
    QTest::newRow("infrared, nobody there")
        << Program::Infrared << start << 1000 << "ステップ 1 / 一時停止"
        << "人がいません"
        << "" << LedColour::None;
    QTest::newRow("infrared, someone comes")
        << Program::Infrared << QList<Action>{Start, ClickPersonIn} << 0 << "ステップ 1 / 実行中"
        << "紫色で点灯中"
        << "" << LedColour::Purple;
    QTest::newRow("infrared, someone leaves")
        << Program::Infrared << QList<Action>{Start, ClickPersonIn, ClickPersonOut} << 0
        << "ステップ 1 / 一時停止"
        << "人がいません"
        << "" << LedColour::None;
    QTest::newRow("power off") << Program::TwoSteps << QList<Action>{Start, ClickPowerOff} << 0
                               << "電源オフ"
                               << "電源を入れると動きます"
                               << "" << LedColour::None;
    // After power returns the program is stored but stopped, and 500 ms of advancing do not start
    // it.
    QTest::newRow("power on again")
        << Program::TwoSteps << QList<Action>{Start, ClickPowerOff, ClickPowerOn} << 500 << "停止中"
        << ""
        << "" << LedColour::None;
    QTest::newRow("power on, started again")
        << Program::TwoSteps << QList<Action>{Start, ClickPowerOff, ClickPowerOn, Start} << 0
        << "ステップ 1 / 実行中"
        << "赤色で点灯中"
        << "" << LedColour::Red;
}

void LightWindowTest::labelsFollowTheLight()
{
    QFETCH(Program, program);
    QFETCH(QList<Action>, actions);
    QFETCH(int, advanceMs);
    QFETCH(QString, status);
    QFETCH(QString, reason);
    QFETCH(QString, repeat);
    QFETCH(LedColour, colour);

    Rig rig;
    QVERIFY(rig.plugged);
    // Waits for the window to be on screen before clicking buttons in it and grabbing it.
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    // Program::None sends nothing, leaving the light without a program.
    if (program != Program::None) {
        QCOMPARE(sendProgram(rig, programFor(program)), CommandOutcome::Acknowledged);
        QVERIFY(rig.light.hasProgram());
    }
    for (const Action action : actions) {
        switch (action) {
        case Action::Start:
            QCOMPARE(sendStart(rig), CommandOutcome::Acknowledged);
            break;
        case Action::Stop:
            QCOMPARE(sendStop(rig), CommandOutcome::Acknowledged);
            break;
        case Action::ClickDark:
            rig.click("optDark");
            break;
        case Action::ClickBright:
            rig.click("optBright");
            break;
        case Action::ClickClap:
            rig.click("btnClap");
            break;
        case Action::ClickPersonIn:
            rig.click("optPersonIn");
            break;
        case Action::ClickPersonOut:
            rig.click("optPersonOut");
            break;
        case Action::ClickPowerOff:
            rig.click("optPowerOff");
            break;
        case Action::ClickPowerOn:
            rig.click("optPowerOn");
            break;
        }
    }
    // Time is advanced once, after all actions; rows with 0 check the state the actions alone
    // left.
    rig.light.advance(std::chrono::milliseconds(advanceMs));

    QCOMPARE(rig.label("lblStatus"), status);
    QCOMPARE(rig.label("lblReason"), reason);
    QCOMPARE(rig.label("lblRepeat"), repeat);
    checkLed(rig, colour);

    checkEverythingShows(rig);
    const QPixmap shot = rig.window.grab();
    QVERIFY(!shot.isNull());
    // The grab must match the window's size in device-independent pixels, whatever the screen's
    // pixel ratio.
    QCOMPARE(shot.deviceIndependentSize().toSize(), rig.window.size());
}

void LightWindowTest::programRunsAsTimeAdvances()
{
    Rig rig;
    QVERIFY(rig.plugged);
    const LightProgram program = programFor(Program::TwoSteps);
    QCOMPARE(sendProgram(rig, program), CommandOutcome::Acknowledged);
    QCOMPARE(rig.light.program(), std::optional(lumora::buildTransferFrame(program)));
    QCOMPARE(sendStart(rig), CommandOutcome::Acknowledged);

    // The spy starts after the start frame, so the change the start caused is not counted.
    QSignalSpy changes(&rig.light, &VirtualLight::stateChanged);
    // The first step lasts 1.0 s to the millisecond, in ticks of any size.
    for (int i = 0; i < 33; ++i)
        rig.light.advance(30ms);
    // 33 ticks of 30 ms and one of 9 ms make 999 ms, one short of the red step's 1000 ms.
    rig.light.advance(9ms);
    checkLed(rig, LedColour::Red);
    // No tick inside the step changed anything, so no stateChanged was emitted.
    QVERIFY(changes.isEmpty());
    QCOMPARE(rig.light.remainingInStep(), std::optional(1ms));

    // The last millisecond ends the red step, and exactly one state change follows.
    rig.light.advance(1ms);
    checkLed(rig, LedColour::Green);
    QCOMPARE(rig.label("lblStatus"), QStringLiteral("ステップ 2 / 実行中"));
    QCOMPARE(changes.size(), 1);

    // The green step's 500 ms end the program, and the lens goes dark.
    rig.light.advance(500ms);
    checkLed(rig, LedColour::None);
    QCOMPARE(rig.label("lblStatus"), QStringLiteral("プログラム終了"));
}

void LightWindowTest::stopFromTheEditorDarkensTheLed()
{
    Rig rig;
    QVERIFY(rig.plugged);
    QCOMPARE(sendProgram(rig, programFor(Program::LitWhenBright)), CommandOutcome::Acknowledged);
    QCOMPARE(sendStart(rig), CommandOutcome::Acknowledged);
    // The fixed-time step stays yellow however long the clock runs.
    rig.light.advance(10s);
    checkLed(rig, LedColour::Yellow);

    QCOMPARE(sendStop(rig), CommandOutcome::Acknowledged);
    checkLed(rig, LedColour::None);
    QCOMPARE(rig.label("lblStatus"), QStringLiteral("停止中"));
    // Stopped, time changes nothing.
    rig.light.advance(10s);
    checkLed(rig, LedColour::None);
    // The log's first entry is the newest, the stop just sent.
    QCOMPARE(withoutTimes(rig.log()).first(), QStringLiteral("停止"));
}

void LightWindowTest::clapPlaysTheProgramOnce()
{
    Rig rig;
    QVERIFY(rig.plugged);
    QCOMPARE(sendProgram(rig, programFor(Program::Sound)), CommandOutcome::Acknowledged);
    QCOMPARE(sendStart(rig), CommandOutcome::Acknowledged);
    QVERIFY(!rig.checked("btnClap"));

    rig.click("btnClap");
    // The button shows the sound while it is heard, and only then.
    QVERIFY(rig.checked("btnClap"));
    QVERIFY(rig.light.environment().soundHeard);
    checkLed(rig, LedColour::LightBlue);
    // The sound stays heard for exactly kClapLength: one millisecond short it is still heard, and
    // the next millisecond ends it.
    rig.light.advance(VirtualLight::kClapLength - 1ms);
    QVERIFY(rig.checked("btnClap"));
    rig.light.advance(1ms);
    QVERIFY(!rig.checked("btnClap"));
    QVERIFY(!rig.light.environment().soundHeard);

    // Brings the time since the clap to 500 ms, the end of the first step.
    rig.light.advance(500ms - VirtualLight::kClapLength);
    checkLed(rig, LedColour::Green);
    rig.light.advance(500ms);
    // After the second step the program ends and waits for a sound again.
    checkLed(rig, LedColour::None);
    QCOMPARE(rig.label("lblReason"), QStringLiteral("音を待っています"));
    // Without a new sound it stays dark.
    rig.light.advance(5s);
    checkLed(rig, LedColour::None);

    // A clap clicked during a clap keeps it heard, and the button says so.
    rig.click("btnClap");
    rig.click("btnClap");
    QVERIFY(rig.checked("btnClap"));
    checkLed(rig, LedColour::LightBlue);
}

void LightWindowTest::powerOffSilencesTheLightAndKeepsItsProgram()
{
    Rig rig;
    QVERIFY(rig.plugged);
    const LightProgram first = programFor(Program::TwoSteps);
    QCOMPARE(sendProgram(rig, first), CommandOutcome::Acknowledged);
    QCOMPARE(sendStart(rig), CommandOutcome::Acknowledged);
    checkLed(rig, LedColour::Red);
    QVERIFY(lightAnswers(rig.port()));

    QSignalSpy power(&rig.light, &VirtualLight::powerChanged);
    rig.click("optPowerOff");
    // One powerChanged emission, carrying false.
    QCOMPARE(power.size(), 1);
    QCOMPARE(power.first().first().toBool(), false);
    QVERIFY(!rig.light.powered());
    QVERIFY(rig.checked("optPowerOff"));
    QVERIFY(!rig.find<LightPicture>("picLight")->powered());
    checkLed(rig, LedColour::None);

    // Off, it answers nothing and takes nothing in; the port is still there.
    QVERIFY(!lightAnswers(rig.port()));
    // While off, frames draw no reply and nothing they carry is kept, as the stored-program check
    // after power returns shows.
    QCOMPARE(sendProgram(rig, programFor(Program::Infrared)), CommandOutcome::NoReply);
    QCOMPARE(sendStart(rig), CommandOutcome::NoReply);
    // Gives any late bytes on the port time to be handled before checking that nothing changed.
    QTest::qWait(50);
    rig.light.advance(2s);
    checkLed(rig, LedColour::None);
    QCOMPARE(rig.label("lblStatus"), QStringLiteral("電源オフ"));

    rig.click("optPowerOn");
    QVERIFY(rig.light.powered());
    QVERIFY(rig.find<LightPicture>("picLight")->powered());
    QVERIFY(lightAnswers(rig.port()));
    // The program stored is still the first one; the Infrared program sent while off was not kept.
    QCOMPARE(rig.light.program(), std::optional(lumora::buildTransferFrame(first)));
    checkLed(rig, LedColour::None);
    QCOMPARE(rig.label("lblStatus"), QStringLiteral("停止中"));

    QCOMPARE(sendStart(rig), CommandOutcome::Acknowledged);
    checkLed(rig, LedColour::Red);
}

void LightWindowTest::unplugRemovesThePortAndPlugInListsANewOne()
{
    Rig rig;
    QVERIFY(rig.plugged);
    const QString firstPort = rig.port();
    QVERIFY(!firstPort.isEmpty());
    const lumora::SerialDeviceEntry firstEntry{VirtualLight::kDriverName, firstPort};
    // The registry lists exactly this light, under its driver name and port.
    QCOMPARE(lumora::registeredVirtualPorts(), QList<lumora::SerialDeviceEntry>{firstEntry});
    QVERIFY(rig.checked("optPlugIn"));
    QVERIFY(rig.label("lblPort").contains(firstPort));
    QCOMPARE(sendProgram(rig, programFor(Program::LitWhenBright)), CommandOutcome::Acknowledged);
    QCOMPARE(sendStart(rig), CommandOutcome::Acknowledged);

    QSignalSpy plug(&rig.light, &VirtualLight::plugChanged);
    rig.click("optUnplug");
    QCOMPARE(plug.size(), 1);
    QCOMPARE(plug.first().first().toBool(), false);
    QVERIFY(!rig.light.pluggedIn());
    QVERIFY(rig.port().isEmpty());
    QVERIFY(lumora::registeredVirtualPorts().isEmpty());
    // The old port path can no longer be opened once unplugged, and the channel is closed again
    // either way.
    QVERIFY(!m_channel.openPort(firstPort, kPortSettings));
    m_channel.closePort();
    QVERIFY(rig.checked("optUnplug"));
    QVERIFY(!rig.find<LightPicture>("picLight")->pluggedIn());
    QCOMPARE(rig.label("lblPort"), QStringLiteral("USB が外れています"));
    // The light has its own power: the program runs on.
    rig.light.advance(1s);
    // Unplugging removes only the port; the fixed yellow step keeps running.
    checkLed(rig, LedColour::Yellow);

    rig.click("optPlugIn");
    QCOMPARE(plug.size(), 2);
    QCOMPARE(plug.last().first().toBool(), true);
    QVERIFY(rig.light.pluggedIn());
    // Plugging back in creates a new port, registered in place of the old one.
    const QString secondPort = rig.port();
    QVERIFY(!secondPort.isEmpty());
    const QList<lumora::SerialDeviceEntry> listed{{VirtualLight::kDriverName, secondPort}};
    QCOMPARE(lumora::registeredVirtualPorts(), listed);
    QVERIFY(rig.checked("optPlugIn"));
    QVERIFY(rig.label("lblPort").contains(secondPort));
    QVERIFY(lightAnswers(secondPort));
    QCOMPARE(sendStop(rig), CommandOutcome::Acknowledged);
    checkLed(rig, LedColour::None);
}

void LightWindowTest::windowFollowsSwitchesTurnedElsewhere()
{
    Rig rig;
    QVERIFY(rig.plugged);
    QVERIFY(rig.checked("optBright"));
    QVERIFY(rig.checked("optPersonOut"));
    QVERIFY(rig.checked("optPowerOn"));

    // Switches changed through the light's own setters, not by clicks, must still move the
    // window's buttons.
    rig.light.setBright(false);
    QVERIFY(rig.checked("optDark"));
    QVERIFY(!rig.checked("optBright"));
    rig.light.setPersonPresent(true);
    QVERIFY(rig.checked("optPersonIn"));
    rig.light.setSoundHeard(true);
    QVERIFY(rig.checked("btnClap"));
    // A held sound outlasts any clap.
    rig.light.advance(10s);
    QVERIFY(rig.checked("btnClap"));
    rig.light.setSoundHeard(false);
    QVERIFY(!rig.checked("btnClap"));
    rig.light.setPowered(false);
    QVERIFY(rig.checked("optPowerOff"));
    QCOMPARE(rig.label("lblStatus"), QStringLiteral("電源オフ"));
    rig.light.unplug();
    QVERIFY(rig.checked("optUnplug"));
    QVERIFY(rig.light.plugIn());
    QVERIFY(rig.checked("optPlugIn"));
    QVERIFY(rig.label("lblPort").contains(rig.port()));
}

void LightWindowTest::logShowsFramesNewestFirst()
{
    Rig rig;
    QVERIFY(rig.plugged);
    QVERIFY(rig.log().isEmpty());

    // A start with no program is refused and logged as a refusal.
    QCOMPARE(sendStart(rig), CommandOutcome::Refused);
    QCOMPARE(withoutTimes(rig.log()),
             QStringList{QStringLiteral("開始を断りました（プログラムなし）")});

    QCOMPARE(sendProgram(rig, programFor(Program::TwoSteps)), CommandOutcome::Acknowledged);
    QCOMPARE(sendStart(rig), CommandOutcome::Acknowledged);
    QVERIFY(lightAnswers(rig.port()));
    // The log fills from queued signals, so the count is waited for. It holds nine entries: the
    // first refusal, the stop and program from sendProgram, the start, and the five probes from
    // lightAnswers.
    QTRY_COMPARE(rig.log().size(), 9);
    const QStringList expected{QStringLiteral("問い合わせ"),
                               QStringLiteral("問い合わせ"),
                               QStringLiteral("問い合わせ"),
                               QStringLiteral("問い合わせ"),
                               QStringLiteral("問い合わせ"),
                               QStringLiteral("開始"),
                               QStringLiteral("プログラムを受け取りました"),
                               QStringLiteral("停止"),
                               QStringLiteral("開始を断りました（プログラムなし）")};
    QCOMPARE(withoutTimes(rig.log()), expected);
    // Each entry begins with the time it came in.
    for (const QString &line : rig.log())
        QVERIFY2(QTime::fromString(line.left(8), QStringLiteral("HH:mm:ss")).isValid(),
                 qPrintable(line));

    // Refusals stand out from what was taken.
    const QListWidget *list = rig.find<QListWidget>("lstLog");
    // The last, oldest entry is the refused start and the first is an accepted probe, and their
    // text colours must differ.
    QVERIFY(list->item(list->count() - 1)->foreground() != list->item(0)->foreground());

    // A light without power receives nothing, so nothing is logged.
    rig.click("optPowerOff");
    QVERIFY(!lightAnswers(rig.port()));
    // Waits briefly, so any bytes that were going to arrive would already have been logged.
    QTest::qWait(50);
    QCOMPARE(withoutTimes(rig.log()), expected);
}

void LightWindowTest::logKeepsItsCapacity()
{
    Rig rig;
    QVERIFY(rig.plugged);
    // The log capacity divided by kProbeCount, plus two further checks, so the probes run past the
    // log's capacity.
    const int checks = frmLight::kLogCapacity / lumora::kProbeCount + 2;
    for (int i = 0; i < checks; ++i)
        QVERIFY(lightAnswers(rig.port()));
    QCOMPARE(sendProgram(rig, programFor(Program::TwoSteps)), CommandOutcome::Acknowledged);
    QTRY_COMPARE(withoutTimes(rig.log()).first(), QStringLiteral("プログラムを受け取りました"));
    // The log stays at its capacity with the oldest entries dropped; its newest two are the
    // program and the stop sent before it.
    QCOMPARE(rig.log().size(), frmLight::kLogCapacity);
    QCOMPARE(withoutTimes(rig.log()).at(1), QStringLiteral("停止"));
}

void LightWindowTest::realTimeClockMovesTheLed()
{
    Rig rig;
    QVERIFY(rig.plugged);
    QVERIFY(!rig.light.realTimeClock());
    rig.light.setRealTimeClock(true);
    // Turning the real-time clock on does not set it ticking while nothing runs.
    QVERIFY(!rig.light.clockTicking());
    QCOMPARE(sendProgram(rig, programFor(Program::TwoSteps)), CommandOutcome::Acknowledged);
    QCOMPARE(sendStart(rig), CommandOutcome::Acknowledged);
    QVERIFY(rig.light.realTimeClock());
    // The start sets the clock ticking, possibly only after queued events, hence the retrying
    // check.
    QTRY_VERIFY(rig.light.clockTicking());
    // Only that it gets there, not how fast: the first step lasts 1.0 s.
    QTRY_COMPARE_WITH_TIMEOUT(rig.light.ledState().colour, LedColour::Green, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.label("lblStatus"), QStringLiteral("プログラム終了"), 30000);
    // A light with nothing to run keeps no clock ticking: an idle virtual light costs nothing.
    QTRY_VERIFY(!rig.light.clockTicking());
    // A clap needs the clock to end it, so it sets the clock ticking until the clap is over.
    rig.light.clap();
    QVERIFY(rig.light.clockTicking());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.light.clockTicking(), 10000);
}

void LightWindowTest::destroyedWithFramesInFlight()
{
    auto light = std::make_unique<VirtualLight>();
    light->setRealTimeClock(false);
    QVERIFY(light->plugIn());
    const QString port = light->portPath();
    QVERIFY(lightAnswers(port));
    // The frames' hand-over to the UI thread is still queued as the light goes away.
    light.reset();
    // Delivers the queued hand-over events after the light is gone; the test reaches the checks
    // below only if that does not crash.
    QCoreApplication::processEvents();
    // Destroying the light unregisters its port, and the path can no longer be opened.
    QVERIFY(lumora::registeredVirtualPorts().isEmpty());
    QVERIFY(!m_channel.openPort(port, kPortSettings));
    m_channel.closePort();
}

// Provides main and the application object the widgets need.
QTEST_MAIN(LightWindowTest)
#include "light_window_test.moc"
