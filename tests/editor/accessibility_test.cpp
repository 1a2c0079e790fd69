// Every window of the editor as a screen reader meets it: each control a pupil can reach has a
// Japanese name that says what it is, the role of its kind of control, and a place in the Tab
// order; each window has a Japanese title. The names follow the program as it is composed.

#include "device/device_worker.h"
#include "device/virtual_port_registry.h"
#include "editor/connection_doctor.h"
#include "editor/editor_controls.h"
#include "editor/main_window.h"
#include "editor/repeat_count_dialog.h"
#include "editor/transfer_window.h"
#include "editor/user_dialogs.h"
#include "report/report_questions.h"
#include "report/report_texts.h"
#include "report/report_window.h"
#include "sim/pty_light.h"
#include "widgets/about_window.h"
#include "widgets/japanese_ui.h"
#include "widgets/message_window.h"
#include "widgets/picture_slider.h"
#include "widgets/text_up_down.h"

#include "private_runtime.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAction>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace lumora;

using Arrange = std::function<void(frmMain &)>;
Q_DECLARE_METATYPE(Arrange)

namespace {

constexpr int kWhite = 0;
constexpr int kRed = 1;
constexpr int kBlue = 5;

// Kana, kanji or a full-width form: what makes a name one a Japanese screen reader says as the
// pupil reads it. The ideographic comma and full stop alone do not.
bool hasJapanese(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3040 && u <= 0x30ff) || (u >= 0x31f0 && u <= 0x31ff)
            || (u >= 0x3400 && u <= 0x4dbf) || (u >= 0x4e00 && u <= 0x9fff)
            || (u >= 0xf900 && u <= 0xfaff) || (u >= 0xff01 && u <= 0xff5e)
            || (u >= 0xff66 && u <= 0xff9f))
            return true;
    }
    return false;
}

// Digits, signs and spaces say nothing of what a control is for.
bool onlyAsciiMarks(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7f || c.isLetter())
            return false;
    }
    return true;
}

// What is wrong with `name` as a control's or a window's spoken name; empty when nothing is.
QString nameFault(const QString &name, const QString &objectName)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("no name");
    if (onlyAsciiMarks(name))
        return QStringLiteral("a name of digits and signs only");
    if (!objectName.isEmpty() && name == objectName)
        return QStringLiteral("named by its object name");
    if (!hasJapanese(name))
        return QStringLiteral("a name without Japanese");
    return {};
}

// The roles a kind of control may show itself with. The first row whose kind the control
// inherits applies, so the more particular kinds come first.
struct RoleRule
{
    const char *kind;
    QList<QAccessible::Role> roles;
    // A slider or spin box tells its number, not only its name.
    bool hasValue = false;
    // A control of this kind is there to be used even while it takes no focus; a label counts
    // only where the keyboard reaches it.
    bool usedByKind = true;
};

const std::vector<RoleRule> &roleRules()
{
    using R = QAccessible::Role;
    static const std::vector<RoleRule> rules = {
        // One switch, one check box that says whether it is on.
        {"lumora::SwitchButton", {R::CheckBox}},
        // Pictures that are picked up, put down on or pressed.
        {"lumora::DragTile", {R::Button}},
        {"lumora::DropPicture", {R::Button}},
        {"lumora::Panel", {R::Button}},
        {"lumora::PictureButton", {R::Button}},
        {"lumora::Button2", {R::Button, R::PushButton}},
        {"lumora::cpvSlider", {R::Slider}, true},
        {"lumora::SpinControl", {R::SpinBox}, true},
        {"QCheckBox", {R::CheckBox}},
        {"QRadioButton", {R::RadioButton}},
        {"QToolButton", {R::Button, R::PushButton, R::ButtonMenu, R::ButtonDropDown}},
        {"QAbstractButton", {R::PushButton, R::Button, R::CheckBox, R::RadioButton}},
        {"QScrollBar", {R::ScrollBar}, true},
        {"QAbstractSlider", {R::Slider, R::Dial}, true},
        {"QAbstractSpinBox", {R::SpinBox}, true},
        {"QComboBox", {R::ComboBox}},
        {"QLineEdit", {R::EditableText}},
        {"QPlainTextEdit", {R::EditableText}},
        {"QTextEdit", {R::EditableText}},
        {"QListView", {R::List}},
        {"QTreeView", {R::Tree, R::List, R::Table}},
        {"QTableView", {R::Table}},
        // Words the keyboard reaches so that they can be selected and copied.
        {"QLabel", {R::StaticText}, false, false},
    };
    return rules;
}

const RoleRule *ruleFor(const QWidget *control)
{
    for (const RoleRule &rule : roleRules()) {
        if (control->inherits(rule.kind))
            return &rule;
    }
    return nullptr;
}

// The few controls that differ from their kind on purpose.
struct Exception
{
    const char *objectName;
    const char *kind;
    QAccessible::Role role;
    bool takesFocus;
};

const Exception kExceptions[] = {
    // The "off" halves of the sensor switches: the keyboard and a screen reader know the switch
    // as its "on" half, whose Space turns it over; the "off" half stays a button for the mouse.
    {"PicSound1", "lumora::SwitchButton", QAccessible::Button, false},
    {"PicRay1", "lumora::SwitchButton", QAccessible::Button, false},
    // The box of a time or count selector only shows the entry; the arrows beside it take the
    // focus for the selector, and the box is still named for a screen reader that reads it.
    {"TxtInside", "QLineEdit", QAccessible::EditableText, false},
    // A message box's words can be selected with the mouse; a screen reader reads them with the
    // box as it opens, while the focus is on a button, and there is nothing else to do with them.
    {"qt_msgbox_label", "QLabel", QAccessible::StaticText, false},
    {"qt_msgbox_informativelabel", "QLabel", QAccessible::StaticText, false},
};

const Exception *exceptionFor(const QWidget *control)
{
    for (const Exception &exception : kExceptions) {
        if (control->objectName() == QLatin1String(exception.objectName)
            && control->inherits(exception.kind))
            return &exception;
    }
    return nullptr;
}

// Parts of a scrolled box, which the keyboard and a screen reader reach through the box itself.
bool partOfScrollArea(const QWidget *widget)
{
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(up)) {
            return widget == area->viewport() || widget == area->verticalScrollBar()
                   || widget == area->horizontalScrollBar();
        }
    }
    return false;
}

bool isInteractive(const QWidget *widget)
{
    if (widget->focusPolicy() != Qt::NoFocus)
        return true;
    const RoleRule *rule = ruleFor(widget);
    return (rule && rule->usedByKind) || exceptionFor(widget);
}

// Where a control sits in its window, by object names, so that the twenty-four time boxes'
// arrows are told apart.
QString pathOf(const QWidget *control, const QWidget *window)
{
    QStringList parts;
    for (const QWidget *at = control; at && at != window; at = at->parentWidget()) {
        parts.prepend(at->objectName().isEmpty()
                          ? QStringLiteral("<%1>").arg(QLatin1String(at->metaObject()->className()))
                          : at->objectName());
    }
    return parts.join(QLatin1Char('/'));
}

QString roleName(QAccessible::Role role)
{
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    const char *key = roles.valueToKey(role);
    return key ? QString::fromLatin1(key) : QString::number(int(role), 16);
}

// The controls a pupil can use in `window` as it is shown now.
QList<QWidget *> controlsOf(QWidget *window)
{
    QList<QWidget *> controls;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->isWindow() || !widget->isVisibleTo(window) || partOfScrollArea(widget))
            continue;
        if (isInteractive(widget))
            controls << widget;
    }
    return controls;
}

// What a screen reader says a control is. A list box is the exception: on Linux Qt gives its
// current entry as its name, as AT-SPI wants, and the words that label it as a relation, which
// the screen reader says first.
QString spokenName(QWidget *control)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
    if (!face)
        return {};
    if (face->role() == QAccessible::ComboBox) {
        for (const auto &[other, relation] : face->relations(QAccessible::Label))
            return other->text(QAccessible::Name);
        return control->accessibleName();
    }
    return face->text(QAccessible::Name);
}

// What a screen reader or a keyboard user would stumble on at `control`, one fault each.
QStringList faultsAt(QWidget *control)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
    const QAccessible::Role role = face ? face->role() : QAccessible::NoRole;
    const QString name = spokenName(control);
    QStringList wrong;
    if (!face)
        wrong << QStringLiteral("not known to assistive technology");

    if (const QString fault = nameFault(name, control->objectName()); !fault.isEmpty())
        wrong << fault;

    const Exception *exception = exceptionFor(control);
    const RoleRule *rule = ruleFor(control);
    if (exception) {
        if (role != exception->role)
            wrong << QStringLiteral("role should be %1").arg(roleName(exception->role));
    } else if (!rule) {
        wrong << QStringLiteral("a kind of control with no rule for its role");
    } else if (!rule->roles.contains(role)) {
        QStringList allowed;
        for (const QAccessible::Role fits : rule->roles)
            allowed << roleName(fits);
        wrong << QStringLiteral("role should be %1").arg(allowed.join(QStringLiteral(" or ")));
    }
    if (face && rule && rule->hasValue && !exception) {
        QAccessibleValueInterface *value = face->valueInterface();
        if (!value) {
            wrong << QStringLiteral("tells no value");
        } else {
            const QVariant now = value->currentValue();
            if (!now.isValid() || now.toLongLong() < value->minimumValue().toLongLong()
                || now.toLongLong() > value->maximumValue().toLongLong())
                wrong << QStringLiteral("value %1 outside %2..%3")
                             .arg(now.toString(),
                                  value->minimumValue().toString(),
                                  value->maximumValue().toString());
        }
    }
    if (face && role == QAccessible::CheckBox && !face->state().checkable)
        wrong << QStringLiteral("a check box that cannot be checked");

    const bool takesFocus = control->focusPolicy() & Qt::TabFocus;
    if (!takesFocus && !(exception && !exception->takesFocus))
        wrong << QStringLiteral("Tab never reaches it");
    if (takesFocus && exception && !exception->takesFocus)
        wrong << QStringLiteral("takes the focus its partner keeps");

    return wrong;
}

QString describe(QWidget *control, QWidget *window, const QStringList &wrong)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
    return QStringLiteral("%1 (%2) role %3, name 「%4」: %5")
        .arg(pathOf(control, window),
             QLatin1String(control->metaObject()->className()),
             roleName(face ? face->role() : QAccessible::NoRole),
             spokenName(control),
             wrong.join(QStringLiteral("; ")));
}

// Everything a screen reader or a keyboard user would stumble on in `window`, one line for the
// title and one for each control at fault.
QStringList faultsOf(QWidget *window)
{
    QStringList faults;
    QAccessibleInterface *windowFace = QAccessible::queryAccessibleInterface(window);
    const QString title = window->windowTitle();
    if (!hasJapanese(title) || !windowFace || windowFace->text(QAccessible::Name).isEmpty())
        faults << QStringLiteral("window title 「%1」: no Japanese title").arg(title);

    for (QWidget *control : controlsOf(window)) {
        if (const QStringList wrong = faultsAt(control); !wrong.isEmpty())
            faults << describe(control, window, wrong);
    }
    return faults;
}

// A window to be checked, with whatever it needs kept alive while it is open.
struct Scene
{
    std::shared_ptr<void> needs;
    std::unique_ptr<QWidget> window;
};

std::function<void(Scene &)> mainWindow(Arrange arrange)
{
    return [arrange](Scene &scene) {
        auto window = std::make_unique<frmMain>();
        arrange(*window);
        scene.window = std::move(window);
    };
}

// Drops that must be taken, or the window would not show what the row says it shows.
void dropTaken(frmMain &window, int cell, int tile)
{
    QVERIFY2(window.conditionCellDropRefusal(cell, TileRef::light(tile)).isEmpty(),
             qPrintable(window.conditionCellDropRefusal(cell, TileRef::light(tile))));
    window.dropOnConditionCell(cell, TileRef::light(tile));
}

// Every kind of thing a program holds: colours with times from the shortest to 固定, a counted
// block and a continuous one, all four condition cells, both sensor panels switched on and the
// sliders off their middles.
void composeEverything(frmMain &window)
{
    for (int step = 0; step < 8; ++step) {
        window.dropOnStep(step, TileRef::palette(step));
        window.UpDown1(step)->setValue(1 + step * 19 / 7);
    }
    for (const auto &[step, tile] : {std::pair{1, kRepeatStartTile},
                                     std::pair{3, kRepeatEndTile},
                                     std::pair{4, kRepeatStartTile},
                                     std::pair{6, kRepeatEndTile}}) {
        const QString refusal = window.repeatPanelDropRefusal(step, TileRef::palette(tile));
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        window.dropOnRepeatPanel(step, TileRef::palette(tile));
    }
    QVERIFY(window.program().setRepeatEnd(3, RepeatMark::end(5)).ok());
    QVERIFY(window.program().setRepeatEnd(6, RepeatMark::continuousEnd()).ok());
    window.refreshFromModel();
    // Each tile brings its pair's other tile into the partner cell: 暗い 明るい, 点灯 消灯.
    dropTaken(window, 0, 1);
    dropTaken(window, 1, 2);
    window.action(QStringLiteral("mnuEqb"))->trigger();
    window.action(QStringLiteral("mnuEqC"))->trigger();
    window.setSoundSwitch(true);
    window.setInfraredSwitch(true);
    window.lightSlider()->setValue(-2);
    window.soundSlider()->setValue(4);
    window.showDeviceLook(frmMain::DeviceLook::Connected);
}

// A virtual light listed among the serial devices as the light's adapter.
struct ListedLight
{
    sim::PtyLight light;
    VirtualPortRegistration registration;

    bool plugIn()
    {
        std::string error;
        if (!light.plugIn(&error))
            return false;
        return registration.registerPort(QStringLiteral("Prolific USB-to-Serial Comm Port"),
                                         QString::fromStdString(light.portPath()));
    }
};

struct DoctorNeeds
{
    ListedLight light;
    DeviceLink link;
};

// The connection doctor while it looks, or once it has looked, with or without a light to find.
std::function<void(Scene &)> doctor(bool waitForTheLook, bool lightPluggedIn)
{
    return [=](Scene &scene) {
        auto needs = std::make_shared<DoctorNeeds>();
        if (lightPluggedIn)
            QVERIFY(needs->light.plugIn());
        auto window = std::make_unique<frmDoctor>(needs->link, QString());
        if (waitForTheLook) {
            QSignalSpy found(window.get(), &frmDoctor::lightFound);
            QTRY_VERIFY_WITH_TIMEOUT(!window->checking(), 10000);
            QCOMPARE(found.size(), lightPluggedIn ? 1 : 0);
            // Found, its one button reads "OK", which a screen reader must not say as it stands.
            QCOMPARE(window->closeButton()->text(),
                     lightPluggedIn ? QStringLiteral("OK") : QStringLiteral("閉じる"));
        } else {
            QVERIFY(window->checking());
        }
        scene.needs = needs;
        scene.window = std::move(window);
    };
}

std::function<void(Scene &)> report(bool withListings)
{
    return [=](Scene &scene) {
        auto texts = std::make_shared<ReportTexts>();
        auto window = std::make_unique<frmPrint>(*texts);
        if (withListings) {
            window->py_init_txt2(QStringLiteral("1  赤色    1.0 秒\n2  青色    固定"));
            window->setSensorText(QStringLiteral("条件 1：暗い時、点灯"));
            window->Text1()->setPlainText(QStringLiteral("きれいに光った。"));
        }
        scene.needs = texts;
        scene.window = std::move(window);
    };
}

std::function<void(Scene &)> transfer(const std::function<void(frmSendtoSCM &)> &outcome)
{
    return [=](Scene &scene) {
        auto window = std::make_unique<frmSendtoSCM>();
        outcome(*window);
        scene.window = std::move(window);
    };
}

template<typename Make>
std::function<void(Scene &)> box(Make make)
{
    return [=](Scene &scene) { scene.window = make(); };
}

struct Look
{
    const char *window;
    const char *look;
    std::function<void(Scene &)> build;
};

const std::vector<Look> &looks()
{
    using DeviceLook = frmMain::DeviceLook;
    static const std::vector<Look> all = {
        {"frmMain", "new program, no light", mainWindow([](frmMain &window) {
             window.showDeviceLook(DeviceLook::NoDevice);
         })},
        {"frmMain", "looking for the light", mainWindow([](frmMain &window) {
             window.showDeviceLook(DeviceLook::Checking);
         })},
        {"frmMain", "light connected", mainWindow([](frmMain &window) {
             window.showDeviceLook(DeviceLook::Connected);
         })},
        {"frmMain", "sensor panel B", mainWindow([](frmMain &window) {
             window.action(QStringLiteral("mnuEqb"))->trigger();
         })},
        {"frmMain", "sensor panel C", mainWindow([](frmMain &window) {
             window.action(QStringLiteral("mnuEqC"))->trigger();
         })},
        {"frmMain", "sensor panels B and C", mainWindow([](frmMain &window) {
             window.action(QStringLiteral("mnuEqb"))->trigger();
             window.action(QStringLiteral("mnuEqC"))->trigger();
         })},
        {"frmMain", "composed program", mainWindow(composeEverything)},
        {"frmMain", "tile carried", mainWindow([](frmMain &window) {
             window.dropOnStep(0, TileRef::palette(kWhite));
             window.pickUpTile(TileRef::palette(kRed));
         })},
        {"frmPrint", "empty", report(false)},
        {"frmPrint", "with listings and impressions", report(true)},
        {"frmCycle", "count 3", box([] { return std::make_unique<frmCycle>(QStringLiteral("3")); })},
        {"frmCycle", "continuous", box([] {
             return std::make_unique<frmCycle>(QStringLiteral("連続点灯"));
         })},
        {"frmSendtoSCM", "sending", transfer([](frmSendtoSCM &) {})},
        {"frmSendtoSCM", "sent", transfer([](frmSendtoSCM &window) {
             window.setAcknowledged();
             for (int tick = 0; tick < 200 && !window.outcomeShown(); ++tick)
                 window.tick();
             QVERIFY(window.outcomeShown());
         })},
        {"frmSendtoSCM", "failed", transfer([](frmSendtoSCM &window) {
             window.setFailed(QStringLiteral("ライトから返事がありません。"));
         })},
        {"frmDoctor", "looking", doctor(false, false)},
        {"frmDoctor", "nothing attached", doctor(true, false)},
        {"frmDoctor", "light found", doctor(true, true)},
        {"frmAbout", "version", box([] { return std::make_unique<frmAbout>(); })},
        {"frmMsgbox", "message", box([] {
             auto window = std::make_unique<frmMsgbox>();
             window->setMessage(QStringLiteral("ライトを光らせます。"));
             return window;
         })},
        {"QMessageBox", "save question", box([] { return createSaveQuestion(nullptr); })},
        {"QMessageBox", "restore question", box([] {
             return createRestoreQuestion(nullptr, QStringLiteral("続きから始めますか？"));
         })},
        {"QMessageBox", "long impressions", box([] {
             return createLongImpressionsQuestion(nullptr, 2);
         })},
        {"QMessageBox", "close unprinted", box([] {
             return createCloseUnprintedQuestion(nullptr);
         })},
        {"QFileDialog", "open", box([] { return createProgramFileDialog(nullptr, false); })},
        {"QFileDialog", "save as", box([] {
             return createProgramFileDialog(nullptr, true, QStringLiteral("ひかり.dat"));
         })},
    };
    return all;
}

// Each control's spoken name, by where it sits.
std::map<QString, QString> namesIn(QWidget *window)
{
    std::map<QString, QString> names;
    for (QWidget *control : controlsOf(window))
        names[pathOf(control, window)] = spokenName(control);
    return names;
}

} // namespace

class AccessibilityTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        QVERIFY(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QVERIFY(installJapaneseUserInterface());
    }

    void everyControlIsNamedAndReachable_data()
    {
        QTest::addColumn<int>("look");
        for (int i = 0; i < int(looks().size()); ++i)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(looks()[i].window),
                                                                  QLatin1String(looks()[i].look))))
                << i;
    }

    void everyControlIsNamedAndReachable()
    {
        QFETCH(int, look);
        const Look &row = looks()[std::size_t(look)];
        Scene scene;
        row.build(scene);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(scene.window);
        scene.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(scene.window.get()));

        // A window with nothing to reach would pass every check by having nothing to check.
        QVERIFY2(!controlsOf(scene.window.get()).isEmpty(), "no control found");
        const QStringList faults = faultsOf(scene.window.get());
        QVERIFY2(faults.isEmpty(),
                 qPrintable(QStringLiteral("\n%1 / %2:\n  %3")
                                .arg(QLatin1String(row.window),
                                     QLatin1String(row.look),
                                     faults.join(QStringLiteral("\n  ")))));
    }

    // A gesture renames exactly the controls whose state it changed, and no others: a stale name
    // would tell a pupil the program holds what it no longer does.
    void namesFollowTheProgram_data()
    {
        QTest::addColumn<Arrange>("before");
        QTest::addColumn<Arrange>("gesture");
        QTest::addColumn<QStringList>("renamed");

        const Arrange nothing = [](frmMain &) {};
        const Arrange redOnStep3 = [](frmMain &window) {
            window.dropOnStep(2, TileRef::palette(kRed));
        };
        const QString step3 = QStringLiteral("client/picHolder/picContent/picAction2");
        const QString time3 = QStringLiteral("client/picHolder/picContent/UpDown1_2/udVertical");

        QTest::newRow("a colour put on a step")
            << nothing << redOnStep3 << QStringList{step3, time3};
        QTest::newRow("the step's colour changed") << redOnStep3 << Arrange([](frmMain &window) {
            window.dropOnStep(2, TileRef::palette(kBlue));
        }) << QStringList{step3};
        QTest::newRow("the step's time changed")
            << redOnStep3 << Arrange([](frmMain &window) { window.UpDown1(2)->setValue(20); })
            << QStringList{step3, time3};
        QTest::newRow("undo takes the colour away")
            << redOnStep3 << Arrange([](frmMain &window) { window.undo(); })
            << QStringList{step3, time3};
        QTest::newRow("a repeat start put on a mark") << nothing << Arrange([](frmMain &window) {
            window.dropOnRepeatPanel(4, TileRef::palette(kRepeatStartTile));
        }) << QStringList{QStringLiteral("client/picHolder/picContent/pnlCycle4")};
        QTest::newRow("a light tile put in a cell")
            << nothing << Arrange([](frmMain &window) { dropTaken(window, 1, 2); })
            << QStringList{QStringLiteral("client/picActionA1"),
                           QStringLiteral("client/picActionA3")};
        QTest::newRow("the light slider moved")
            << nothing << Arrange([](frmMain &window) { window.lightSlider()->setValue(3); })
            << QStringList{QStringLiteral("client/cpvSlider1_1")};
        QTest::newRow("the sound switch turned on")
            << Arrange([](frmMain &window) { window.action(QStringLiteral("mnuEqb"))->trigger(); })
            << Arrange([](frmMain &window) { window.setSoundSwitch(true); })
            << QStringList{QStringLiteral("client/picB/PicSound0")};
        QTest::newRow("a tile picked up") << nothing << Arrange([](frmMain &window) {
            window.pickUpTile(TileRef::palette(kBlue));
        }) << QStringList{QStringLiteral("client/picLed5")};
    }

    void namesFollowTheProgram()
    {
        QFETCH(Arrange, before);
        QFETCH(Arrange, gesture);
        QFETCH(QStringList, renamed);

        frmMain window;
        before(window);
        if (QTest::currentTestFailed())
            return;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const std::map<QString, QString> earlier = namesIn(&window);
        for (const QString &path : renamed)
            QVERIFY2(earlier.count(path), qPrintable(QStringLiteral("no control at ") + path));

        gesture(window);
        if (QTest::currentTestFailed())
            return;
        const std::map<QString, QString> later = namesIn(&window);
        QStringList wrong;
        for (const auto &[path, name] : later) {
            const auto was = earlier.find(path);
            if (was == earlier.end())
                continue;
            const bool changed = was->second != name;
            if (changed != renamed.contains(path)) {
                wrong << QStringLiteral("%1: 「%2」 → 「%3」 (%4)")
                             .arg(path,
                                  was->second,
                                  name,
                                  changed ? QStringLiteral("renamed, but its state is the same")
                                          : QStringLiteral("still the name of the old state"));
            }
        }
        const QStringList faults = faultsOf(&window);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("\n  ") + wrong.join(u"\n  ")));
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n  ") + faults.join(u"\n  ")));
    }

    // A step without a colour has no time: its arrows still tell a value within their range,
    // not the "no time" -1 the selector keeps for itself.
    void timeOfAnEmptyStepStaysInRange()
    {
        frmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget *timeOfEmptyStep = window.UpDown1(3)->udVertical();
        const QStringList wrong = faultsAt(timeOfEmptyStep);
        QVERIFY2(wrong.isEmpty(), qPrintable(describe(timeOfEmptyStep, &window, wrong)));
    }

private:
    test::PrivateRuntime m_runtime;
    QTemporaryDir m_home;
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
