// What a pupil sees of the editor: every caption fits its box in every look of the main window
// and in every small window, in the face the windows were laid out for under every locale, the
// wheel scrolls the step strip, opening a file shows step 1, and no window falls back to the
// application's name for a title.

#include "drawn_faces.h"
#include "editor/main_window.h"
#include "editor/repeat_count_dialog.h"
#include "editor/transfer_window.h"
#include "editor/user_dialogs.h"
#include "model/light_program.h"
#include "report/report_texts.h"
#include "report/report_window.h"
#include "scripted_dialogs.h"
#include "widgets/about_window.h"
#include "widgets/fonts.h"
#include "widgets/japanese_ui.h"
#include "widgets/message_window.h"
#include "widgets/styled_button.h"
#include "widgets/text_up_down.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QWheelEvent>
#include <QWindow>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

using namespace lumora;

namespace {

// A caption, the box it is drawn in and where its text lies when laid out there.
struct DrawnText
{
    // Starts with the look's name, a "/" and the widget's object name, or its class name when it
    // has none, so one look's cuts can be told apart from another's.
    QString where;
    QString text;
    QRect box;
    // The rectangle QFontMetrics::boundingRect returns for the text, in the same coordinates as
    // box; the caption counts as cut when this leaves box.
    QRect drawn;
};

// Button2 paints its caption this many pixels in from each edge; the class keeps the figure
// to itself.
constexpr int kButtonCaptionMargin = 3;

// Buttons whose caption the style draws from their text; a button that paints pictures of its
// own keeps its text for the screen reader only.
bool isDrawnByTheStyle(const QAbstractButton *button)
{
    // Only these four Qt classes count; any other QAbstractButton subclass is passed over even
    // when its text is set.
    return qobject_cast<const QPushButton *>(button) || qobject_cast<const QToolButton *>(button)
           || qobject_cast<const QCheckBox *>(button) || qobject_cast<const QRadioButton *>(button);
}

// Every visible label and button of `window` whose text does not fit its box in the widget's
// own font, laid out as the widget lays it out.
QList<DrawnText> textsOutsideTheirBoxes(const QWidget *window, const QString &look)
{
    QList<DrawnText> cut;
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        // Children hidden in this look, such as a panel switched off, are skipped so they report
        // nothing.
        if (!widget->isVisibleTo(window))
            continue;
        QString text;
        QRect box;
        int flags = 0;
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            text = label->text();
            // QLabel draws inside its margin on every side, so the box shrinks by it twice per
            // axis: a contents rect of 100x20 at (0, 0) with margin 2 gives 96x16 at (2, 2).
            box = label->contentsRect().adjusted(label->margin(),
                                                 label->margin(),
                                                 -label->margin(),
                                                 -label->margin());
            // Wrapping is added only for word-wrapping labels, so boundingRect breaks lines at the
            // box's width exactly when the label does.
            flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        } else if (const auto *button = qobject_cast<const Button2 *>(widget)) {
            // Button2 paints its caption itself, centred and wrapped.
            text = button->text();
            // Checked before the generic button branch so Button2's own margin and wrapping apply:
            // an 80x30 button gives a 74x24 box at (3, 3).
            box = button->rect().adjusted(kButtonCaptionMargin,
                                          kButtonCaptionMargin,
                                          -kButtonCaptionMargin,
                                          -kButtonCaptionMargin);
            flags = Qt::AlignCenter | Qt::TextWordWrap;
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget);
                   button && isDrawnByTheStyle(button)) {
            // TextShowMnemonic makes an "&" mark a shortcut letter instead of being measured as a
            // character.
            text = button->text();
            box = button->contentsRect();
            flags = Qt::AlignCenter | Qt::TextShowMnemonic;
        }
        // Widgets of no listed class, and empty captions, end here with nothing to measure.
        if (text.isEmpty())
            continue;
        // With wrapping the width stays within the box and the height grows with each line; a
        // single word wider than the box still spills out sideways.
        const QRect drawn = QFontMetrics(widget->font()).boundingRect(box, flags, text);
        // Any pixel outside counts, also a centred text taller than its box, whose drawn rectangle
        // then starts above the box's top.
        if (!box.contains(drawn)) {
            const QString name = widget->objectName().isEmpty()
                                     ? QString::fromLatin1(widget->metaObject()->className())
                                     : widget->objectName();
            cut.append({look + QLatin1Char('/') + name, text, box, drawn});
        }
    }
    return cut;
}

// Writes e.g. "96x16 at (2, 2)".
QString rectText(const QRect &rect)
{
    return QStringLiteral("%1x%2 at (%3, %4)")
        .arg(rect.width())
        .arg(rect.height())
        .arg(rect.x())
        .arg(rect.y());
}

// One line per cut caption, joined by newlines; an empty list gives an empty string.
QString describe(const QList<DrawnText> &cut)
{
    QStringList lines;
    for (const DrawnText &text : cut) {
        lines << QStringLiteral("%1 \"%2\": box %3, drawn %4")
                     .arg(text.where, text.text, rectText(text.box), rectText(text.drawn));
    }
    return lines.join(QLatin1Char('\n'));
}

// A wheel turned or a pad swiped over the middle of `target`.
void sendWheel(QWidget *target, QPoint pixelDelta, QPoint angleDelta)
{
    // The centre in the widget's own coordinates; its global position goes into the event as well,
    // so a handler reading either finds a point on the target.
    const QPointF at = QRectF(target->rect()).center();
    QWheelEvent wheel(at,
                      target->mapToGlobal(at),
                      pixelDelta,
                      angleDelta,
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    // sendEvent delivers at once, so the scroll bar can be read right after; a wheel event the
    // target does not accept goes on to its parents, as Qt does.
    QApplication::sendEvent(target, &wheel);
}

// One notch of an ordinary mouse wheel, in Qt's angleDelta units of eighths of a degree.
constexpr QPoint kNoPixels(0, 0);
constexpr int kNotch = 120;

// Red at index 0, which is step 1 to the pupil; the result of setColour is not looked at.
LightProgram programWithColourAtStepOne()
{
    LightProgram program;
    (void) program.setColour(0, LedColour::Red);
    return program;
}

// Shows the main window in every look and every small window as the pupil meets it, and hands
// each to `visit` with the look's name.
void showEveryLook(const std::function<void(const QWidget &, const QString &)> &visit)
{
    frmMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Two sound states by two infrared states by three device looks give twelve looks of the main
    // window.
    for (const bool soundShown : {false, true}) {
        for (const bool infraredShown : {false, true}) {
            // The toggles flip the panel, so each is called only when its state differs from the
            // one wanted.
            if (window.program().sensors.soundShown != soundShown)
                window.toggleSoundPanel();
            if (window.program().sensors.infraredShown != infraredShown)
                window.toggleInfraredPanel();
            const std::array<std::pair<frmMain::DeviceLook, const char *>, 3> deviceLooks{{
                {frmMain::DeviceLook::Connected, "connected"},
                {frmMain::DeviceLook::NoDevice, "no device"},
                {frmMain::DeviceLook::Checking, "checking"},
            }};
            for (const auto &[deviceLook, lookName] : deviceLooks) {
                // A device counts as present only in the connected look, so the other two show
                // what they show without one.
                window.setDevicePresent(deviceLook == frmMain::DeviceLook::Connected);
                window.showDeviceLook(deviceLook);
                // For sound shown, infrared hidden and checking this gives "frmMain Bshown Chidden
                // checking".
                const QString look = QStringLiteral("frmMain B%1 C%2 %3")
                                         .arg(soundShown ? QStringLiteral("shown")
                                                         : QStringLiteral("hidden"),
                                              infraredShown ? QStringLiteral("shown")
                                                            : QStringLiteral("hidden"),
                                              QLatin1String(lookName));
                visit(window, look);
            }
        }
    }

    // The small windows, each shown as the pupil meets it; `shown` brings it to a later state.
    const ReportTexts reportTexts;
    // make builds the window; shown, when set, is run after the window is exposed and before
    // visit.
    struct SmallWindow
    {
        QString name;
        std::function<std::unique_ptr<QWidget>()> make;
        std::function<void(QWidget &)> shown;
    };
    // After the acknowledgement, 101 ticks (0 to 100) must bring the bar to 100% and the status to
    // the finished text.
    const auto transferDone = [](QWidget &window) {
        auto &transfer = static_cast<frmSendtoSCM &>(window);
        transfer.setAcknowledged();
        for (int tick = 0; tick <= 100; ++tick)
            transfer.tick();
        // A failing QCOMPARE here only leaves this lambda; the loop below checks for the failure.
        QCOMPARE(transfer.lblpercent()->text(), QStringLiteral("100%"));
        QCOMPARE(transfer.lblStatus()->text(), QStringLiteral("転送完了"));
    };
    const auto transferFailed = [](QWidget &window) {
        static_cast<frmSendtoSCM &>(window).setFailed(
            QStringLiteral("ライトから返事がありません。"));
    };
    // The transfer window is met in three states: just opened, finished and failed.
    const std::array<SmallWindow, 7> windows = {{
        {QStringLiteral("frmAbout"), [] { return std::make_unique<frmAbout>(); }, {}},
        {QStringLiteral("frmCycle"),
         [] { return std::make_unique<frmCycle>(QStringLiteral("連続点灯")); },
         {}},
        {QStringLiteral("frmMsgbox"),
         [] {
             auto message = std::make_unique<frmMsgbox>();
             // Given a message so the box has a caption to measure.
             message->setMessage(QStringLiteral("プログラム開始"));
             return message;
         },
         {}},
        {QStringLiteral("frmSendtoSCM"), [] { return std::make_unique<frmSendtoSCM>(); }, {}},
        {QStringLiteral("frmSendtoSCM done"),
         [] { return std::make_unique<frmSendtoSCM>(); },
         transferDone},
        {QStringLiteral("frmSendtoSCM failed"),
         [] { return std::make_unique<frmSendtoSCM>(); },
         transferFailed},
        {QStringLiteral("frmPrint"),
         [&reportTexts] { return std::make_unique<frmPrint>(reportTexts); },
         {}},
    }};
    for (const SmallWindow &small : windows) {
        const std::unique_ptr<QWidget> shown = small.make();
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        // Lets queued layout and paint events run so sizes are final before anything is measured.
        QCoreApplication::processEvents();
        // An empty std::function tests false, so windows without a later state go straight to
        // visit.
        if (small.shown) {
            small.shown(*shown);
            // A QVERIFY or QCOMPARE inside the lambda only returned from it, so the failure is
            // caught here and no further window is shown.
            if (QTest::currentTestFailed())
                return;
        }
        visit(*shown, small.name);
        // Hidden before the unique_ptr destroys it at the end of the pass, so only one small
        // window is up at a time.
        shown->hide();
    }
}

} // namespace

class WindowLookTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every test, so all windows below are laid out with the substitutions and
    // the Japanese interface in place.
    void initTestCase()
    {
        registerFontSubstitutions();
        installJapaneseUserInterface();
    }

    void everyCaptionFitsItsBox();
    void everyTextIsDrawnInTheWindowsFace();
    void fileDialogColumnsShowWholeTexts();
    // Each _data slot gives the rows the test of the same name runs once each.
    void openingAFileShowsStepOne_data();
    void openingAFileShowsStepOne();
    void wheelOverTheStripScrollsIt_data();
    void wheelOverTheStripScrollsIt();
    void smallWindowsHaveTitlesOfTheirOwn();
};

void WindowLookTest::everyCaptionFitsItsBox()
{
    QList<DrawnText> cut;
    showEveryLook([&cut](const QWidget &window, const QString &look) {
        cut += textsOutsideTheirBoxes(&window, look);
    });
    // A QVERIFY inside showEveryLook returns only from that helper; the failure is checked here
    // before the results are read.
    if (QTest::currentTestFailed())
        return;

    // One line per caption: the same cut shows in several looks.
    QStringList lines = describe(cut).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Drops everything before the first "/", keeping the slash; no look name contains one, so the
    // same caption cut in several looks gives identical lines that removeDuplicates then merges.
    for (QString &line : lines)
        line.remove(0, line.indexOf(QLatin1Char('/')));
    lines.removeDuplicates();
    for (const QString &line : std::as_const(lines))
        qWarning("cut: %s", qPrintable(line));
    // The verdict uses the full list, so the test fails even when every printed line was a
    // duplicate.
    QVERIFY2(cut.isEmpty(), "captions drawn outside their boxes, listed above");
}

void WindowLookTest::everyTextIsDrawnInTheWindowsFace()
{
    // The check is meaningless without test::kWindowsFace, so the test is skipped, not failed.
    if (!QFontDatabase::hasFamily(test::kWindowsFace))
        QSKIP("IPA P Gothic is not installed (scripts/install-deps.sh installs it)");
    QList<test::TextInAnotherFace> texts;
    showEveryLook([&texts](const QWidget &window, const QString &look) {
        texts += test::textsInAnotherFace(&window, look);
    });
    if (QTest::currentTestFailed())
        return;

    // Qt's own windows, which take the application's font: a question and the file dialog.
    QMessageBox question(QMessageBox::Question,
                         QStringLiteral("ライトのプログラム"),
                         QStringLiteral("プログラムを保存しますか？"),
                         QMessageBox::Yes | QMessageBox::No);
    QFileDialog files(nullptr, QStringLiteral("開く"));
    // Qt's own dialog, not the platform's, so its widgets are children that can be inspected;
    // detail view shows the columns.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setViewMode(QFileDialog::Detail);
    for (QWidget *window : std::initializer_list<QWidget *>{&question, &files}) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The look name is the class name, e.g. "QMessageBox", followed by "/" like the main
        // window's looks.
        texts += test::textsInAnotherFace(window,
                                          QString::fromLatin1(window->metaObject()->className()));
        window->hide();
    }

    // Each line is cut before its first "/" and merged, as in everyCaptionFitsItsBox.
    QStringList lines = test::describe(texts);
    for (QString &line : lines)
        line.remove(0, line.indexOf(QLatin1Char('/')));
    lines.removeDuplicates();
    for (const QString &line : std::as_const(lines))
        qWarning("face: %s", qPrintable(line));
    QVERIFY2(texts.isEmpty(), "texts drawn in another face, listed above");
}

void WindowLookTest::fileDialogColumnsShowWholeTexts()
{
    // A program file as the pupil saves it and a short file that is none: sizes, the types the
    // system names and the dates, each in its column.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A 76-byte file of zeros and a 7-byte text file, so the size and type columns hold two
    // different texts.
    const std::array<std::pair<QString, QByteArray>, 2> files{{
        {QStringLiteral("ひかり.dat"), QByteArray(76, '\0')},
        {QStringLiteral("メモ.txt"), QByteArrayLiteral("7 bytes")},
    }};
    for (const auto &[name, contents] : files) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Every byte must be written, or the rows below would not show these sizes.
        QCOMPARE(file.write(contents), contents.size());
    }

    const std::unique_ptr<QFileDialog> dialog = createProgramFileDialog(nullptr, false);
    // A filter matching every name, so both files are listed whatever filter the dialog comes
    // with.
    dialog->setNameFilter(QStringLiteral("* (*)"));
    dialog->setDirectory(folder.path());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // "treeView" is the object name of the detail view inside Qt's file dialog.
    auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(view);
    // The dialog's model fills in after it is shown, so the row count is polled until both files
    // appear.
    QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), int(files.size()));
    // Lets column widths settle once the rows are in.
    QCoreApplication::processEvents();

    QStringList cut;
    for (int column = 0; column < view->model()->columnCount(view->rootIndex()); ++column) {
        if (view->isColumnHidden(column))
            continue;
        for (int row = 0; row < int(files.size()); ++row) {
            const QModelIndex index = view->model()->index(row, column, view->rootIndex());
            // The width this cell's text asks for; e.g. a cell needing 120 in a column 90 wide is
            // reported as "90 wide, needs 120".
            const int needed = view->sizeHintForIndex(index).width();
            if (needed > view->columnWidth(column)) {
                cut << QStringLiteral("column %1 \"%2\": %3 wide, needs %4")
                           .arg(column)
                           .arg(index.data().toString())
                           .arg(view->columnWidth(column))
                           .arg(needed);
            }
        }
    }
    // ... and every column in sight without scrolling sideways.
    if (view->header()->length() > view->viewport()->width()) {
        // The header's length is the sum of the visible column widths; beyond the viewport, some
        // column needs scrolling sideways to see.
        cut << QStringLiteral("columns %1 wide in a view %2 wide")
                   .arg(view->header()->length())
                   .arg(view->viewport()->width());
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

void WindowLookTest::openingAFileShowsStepOne_data()
{
    QTest::addColumn<bool>("readable");
    QTest::newRow("file read") << true;
    QTest::newRow("file not read") << false;
}

void WindowLookTest::openingAFileShowsStepOne()
{
    QFETCH(bool, readable);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("program.lpg"));

    frmMain window;
    window.setDialogs(std::make_unique<test::ScriptedDialogs>());
    window.program() = programWithColourAtStepOne();
    // The file exists only in the readable row, so in the other one openFile has nothing to read.
    if (readable)
        QVERIFY(window.saveTo(path));
    // The window is reset to an empty program first, so only a successful open can bring step 1's
    // colour back.
    window.program() = LightProgram();
    window.refreshFromModel();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QScrollBar *scroll = window.HScroll1();
    // Scrolled to the far end, so a return to the start can only come from opening the file.
    scroll->setValue(scroll->maximum());
    QCOMPARE(window.openFile(path), readable);

    if (readable) {
        QCOMPARE(scroll->value(), scroll->minimum());
        QWidget *strip = window.picContent()->parentWidget();
        // Step 1's picture in the coordinates of the strip that holds the content; lying wholly
        // inside the strip's rect means it is in sight.
        const QRect stepOne(window.picAction(0)->mapTo(strip, QPoint(0, 0)),
                            window.picAction(0)->size());
        QVERIFY(strip->rect().contains(stepOne));
    } else {
        // A failed open changes nothing, also not what the pupil was looking at.
        QCOMPARE(scroll->value(), scroll->maximum());
    }
}

void WindowLookTest::wheelOverTheStripScrollsIt_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QPoint>("pixelDelta");
    QTest::addColumn<QPoint>("angleDelta");
    QTest::addColumn<int>("direction"); // +1: towards step 24, -1: towards step 1

    const std::array<QString, 4> targets = {QStringLiteral("strip"),
                                            QStringLiteral("step"),
                                            QStringLiteral("time box"),
                                            QStringLiteral("time box arrows")};
    for (const QString &target : targets) {
        const QByteArray name = target.toUtf8();
        // An angleDelta y below zero (wheel towards the pupil) and an x below zero (two fingers to
        // the left) both move towards step 24; y above zero moves towards step 1.
        QTest::newRow((name + ": wheel towards the pupil").constData())
            << target << kNoPixels << QPoint(0, -kNotch) << 1;
        QTest::newRow((name + ": wheel away from the pupil").constData())
            << target << kNoPixels << QPoint(0, kNotch) << -1;
        QTest::newRow((name + ": two fingers to the left").constData())
            << target << kNoPixels << QPoint(-kNotch, 0) << 1;
        // Pad rows carry pixels as well as angles, so a handler that prefers pixels sees -30 where
        // the angle still says one notch.
        QTest::newRow((name + ": pad in pixels, to the left").constData())
            << target << QPoint(-30, 0) << QPoint(-kNotch, 0) << 1;
        QTest::newRow((name + ": pad in pixels, upwards").constData())
            << target << QPoint(0, 30) << QPoint(0, kNotch) << -1;
    }
}

void WindowLookTest::wheelOverTheStripScrollsIt()
{
    QFETCH(QString, target);
    QFETCH(QPoint, pixelDelta);
    QFETCH(QPoint, angleDelta);
    QFETCH(int, direction);

    frmMain window;
    window.program() = programWithColourAtStepOne();
    // Cleared so that any edit the wheel might make to the program shows up.
    window.program().changed = false;
    window.refreshFromModel();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QScrollBar *scroll = window.HScroll1();
    // Backward rows start halfway so there is room to move towards step 1: a maximum of 400 starts
    // them at 200.
    const int start = direction > 0 ? scroll->minimum() : scroll->maximum() / 2;
    scroll->setValue(start);
    // Both the stored time and the text in the box are kept, to show that a wheel over the time
    // box scrolls instead of changing the time.
    const int time = window.program().steps[0].timeIndex;
    const QString shownTime = window.UpDown1(0)->text();

    QWidget *under = nullptr;
    if (target == QLatin1String("strip"))
        under = window.picContent();
    else if (target == QLatin1String("step"))
        under = window.picAction(0);
    else if (target == QLatin1String("time box"))
        under = window.UpDown1(0);
    else
        under = window.UpDown1(0)->udVertical();
    QVERIFY(under);

    sendWheel(under, pixelDelta, angleDelta);

    // Only the direction is checked here; the size of the move is checked just below.
    QVERIFY2(direction > 0 ? scroll->value() > start : scroll->value() < start,
             qPrintable(QStringLiteral("from %1 to %2").arg(start).arg(scroll->value())));
    // Whole single steps only.
    QCOMPARE((scroll->value() - start) % scroll->singleStep(), 0);
    // The content moves with the scroll bar, one pixel in: at value 60 its x is -59.
    QCOMPARE(window.picContent()->x(), 1 - scroll->value());
    QCOMPARE(window.program().steps[0].timeIndex, time);
    QCOMPARE(window.UpDown1(0)->text(), shownTime);
    QVERIFY(!window.program().changed);
}

void WindowLookTest::smallWindowsHaveTitlesOfTheirOwn()
{
    // Set to a known, non-empty name so a title the platform filled in from it can be told from
    // the expected ones; the old name is put back at the end.
    const QString applicationName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Lumora"));

    const ReportTexts reportTexts;
    struct Row
    {
        std::function<std::unique_ptr<QWidget>()> make;
        QString title;
    };
    // Each says what it is about, in Japanese. A title is what a screen reader says first: none
    // is blank.
    const std::array<Row, 5> rows = {{
        {[] { return std::make_unique<frmAbout>(); }, QStringLiteral("バージョン情報")},
        {[] { return std::make_unique<frmCycle>(QStringLiteral("1")); },
         QStringLiteral("リピート回数")},
        {[] { return std::make_unique<frmMsgbox>(); }, QStringLiteral("お知らせ")},
        {[] { return std::make_unique<frmSendtoSCM>(); },
         QStringLiteral("プログラムを転送しています")},
        {[&reportTexts] { return std::make_unique<frmPrint>(reportTexts); },
         QStringLiteral("レポート")},
    }};
    for (const Row &row : rows) {
        const std::unique_ptr<QWidget> window = row.make();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->windowTitle(), row.title);
        // What the window system is given: the platform puts the application's name in place
        // of an empty title, so a caption-less window must not hand it an empty one.
        const QString given = window->windowHandle()->title();
        // The title the native window holds must equal the widget's, so none was put in by the
        // platform.
        QCOMPARE(given, row.title);
        // The window's object name names the culprit if the title is blank.
        QVERIFY2(!given.trimmed().isEmpty(), qPrintable(window->objectName()));
    }

    // Puts back the name saved at the start.
    QCoreApplication::setApplicationName(applicationName);
}

// Creates the QApplication and runs the private slots in the order they are declared, initTestCase
// first.
QTEST_MAIN(WindowLookTest)
#include "window_look_test.moc"
