/*
 * Checks Panel, the small marker box of the step strip: how it paints with and without a picture,
 * and which mouse presses it turns into MouseDown, MouseUp and DblClick signals. Each test resizes
 * a panel to Panel::kEditorSize, which grabs as 22 × 21, then either grabs it to an image and
 * reads single pixels at the rim, corners and inner area, or records its signals in order through
 * PanelLog. Positions are reported relative to an inner area one pixel in from each edge, and
 * presses on that one-pixel rim give no signal. The last test sends drag events by hand to show
 * where a panel's drags end up.
 */
#include "widgets/marker_panel.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

using lumora::Panel;

namespace {

// The colour of the main window's step strip, which every panel in it is set to.
constexpr QColor kStripColour{76, 134, 195};
// Two clearly different colours for the marker's left and right halves, so a single pixel read
// shows which half landed where.
constexpr QColor kMarkerLeft{200, 30, 40};
constexpr QColor kMarkerRight{20, 160, 60};

// A marker picture of half the panel's inner size, two colours side by side, so that a look
// at the panel tells whether it was stretched over the whole picture area.
QPixmap twoColourMarker()
{
    // Columns 0 to 4 are kMarkerLeft and columns 5 to 9 are kMarkerRight. Stretched over the 20 ×
    // 19 picture area at (1, 1), panel x = 6 maps to marker column 2.5, which is the left half,
    // and x = 15 maps to column 7, the right half.
    QPixmap marker(10, 10);
    marker.fill(kMarkerLeft);
    QPainter painter(&marker);
    painter.fillRect(5, 0, 5, 10, kMarkerRight);
    return marker;
}

QImage look(Panel &panel)
{
    // grab() paints the panel offscreen into a pixmap, so pixels can be read without showing a
    // window.
    return panel.grab().toImage();
}

QRgb at(const QImage &image, int x, int y)
{
    // Goes through QColor::rgb(), which gives opaque alpha, so comparisons look at colour only.
    return image.pixelColor(x, y).rgb();
}

// Records what the panel tells its window, in order.
class PanelLog : public QObject
{
public:
    // Each signal becomes one text entry, in the order it was emitted, so a whole event sequence
    // is checked with a single QCOMPARE.
    explicit PanelLog(Panel &panel)
    {
        connect(&panel, &Panel::DblClick, this, [this] { entries << QStringLiteral("DblClick"); });
        connect(&panel,
                &Panel::MouseDown,
                this,
                [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint position) {
                    entries << describe(QStringLiteral("MouseDown"), button, shift, position);
                });
        connect(&panel,
                &Panel::MouseUp,
                this,
                [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint position) {
                    entries << describe(QStringLiteral("MouseUp"), button, shift, position);
                });
    }

    static QString describe(const QString &name,
                            Qt::MouseButton button,
                            Qt::KeyboardModifiers shift,
                            QPoint position)
    {
        // Button and modifiers are written as integers, then the position. For example, a left
        // press at inner (0, 0) with no modifiers reads "MouseDown 1 0 0,0".
        return QStringLiteral("%1 %2 %3 %4,%5")
            .arg(name)
            .arg(int(button))
            .arg(int(shift))
            .arg(position.x())
            .arg(position.y());
    }

    QStringList entries;
};

// Stands in for the window: takes every drag that reaches the object it watches.
class DropWatcher : public QObject
{
public:
    // Records the three drag event types, accepts them, and returns true so they go no further;
    // every other event continues as usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            seen << event->type();
            // Accepting the proposed action marks the event accepted, which the sender reads back
            // as the drag being taken.
            static_cast<QDropEvent *>(event)->acceptProposedAction();
            return true;
        default:
            return false;
        }
    }

    QList<QEvent::Type> seen;
};

} // namespace

class MarkerPanelTest : public QObject
{
    Q_OBJECT

private slots:
    void newPanelShowsRoundedFrame();
    void pictureReplacesFrameAndBackground();
    void fillColourShowsOnlyWithoutPicture();
    void backgroundImageShowsInTheRim();
    void mouseButtonsReportInnerPositions_data();
    void mouseButtonsReportInnerPositions();
    void releaseAfterLeavingIsReported();
    void doubleClick_data();
    void doubleClick();
    void dragsAreLeftToTheWindow();
};

void MarkerPanelTest::newPanelShowsRoundedFrame()
{
    Panel panel;
    panel.resize(Panel::kEditorSize);
    // A new panel has no picture and uses the system window colour for both its fill and its
    // background.
    QCOMPARE(panel.fillColor(), Panel::systemWindowColour());
    QCOMPARE(panel.backColor(), Panel::systemWindowColour());
    QVERIFY(panel.picture().isNull());
    QVERIFY(!panel.showsPicture());

    panel.setBackColor(kStripColour);
    const QImage image = look(panel);
    const QRgb white = QColor(Qt::white).rgb();
    // The size comes from kEditorSize. (11, 0), (11, 20), (0, 10) and (21, 10) are the middles of
    // the four edges, where the border lies.
    QCOMPARE(image.size(), QSize(22, 21));
    // Border on all four sides, fill inside, and the strip showing past the rounded corners.
    QCOMPARE(at(image, 11, 0), white);
    QCOMPARE(at(image, 11, 20), white);
    QCOMPARE(at(image, 0, 10), white);
    QCOMPARE(at(image, 21, 10), white);
    QCOMPARE(at(image, 11, 10), Panel::systemWindowColour().rgb());
    // (2, 2) is already inside the rounded corner and shows the fill, while (0, 0) lies outside
    // the corner and shows the strip.
    QCOMPARE(at(image, 2, 2), Panel::systemWindowColour().rgb());
    QCOMPARE(at(image, 0, 0), kStripColour.rgb());
    QCOMPARE(at(image, 21, 20), kStripColour.rgb());
}

void MarkerPanelTest::pictureReplacesFrameAndBackground()
{
    Panel panel;
    panel.resize(Panel::kEditorSize);
    panel.setBackColor(kStripColour);
    panel.setPicture(twoColourMarker());
    QVERIFY(panel.showsPicture());
    QCOMPARE(panel.picture().size(), QSize(10, 10));
    // The picture area is the panel less its one-pixel rim: 22 − 2 by 21 − 2, starting at (1, 1).
    QCOMPARE(panel.imageArea(), QRect(1, 1, 20, 19));

    const QImage image = look(panel);
    // The picture is stretched over the picture area, corner to corner.
    QCOMPARE(at(image, 1, 1), kMarkerLeft.rgb());
    QCOMPARE(at(image, 1, 19), kMarkerLeft.rgb());
    QCOMPARE(at(image, 20, 1), kMarkerRight.rgb());
    QCOMPARE(at(image, 20, 19), kMarkerRight.rgb());
    QCOMPARE(at(image, 6, 10), kMarkerLeft.rgb());
    QCOMPARE(at(image, 15, 10), kMarkerRight.rgb());
    // The frame is gone: the rim shows the background.
    QCOMPARE(at(image, 11, 0), kStripColour.rgb());
    QCOMPARE(at(image, 0, 10), kStripColour.rgb());
    QCOMPARE(at(image, 21, 10), kStripColour.rgb());
    QCOMPARE(at(image, 11, 20), kStripColour.rgb());

    // A picture without content counts as none.
    panel.setPicture(QPixmap());
    QVERIFY(!panel.showsPicture());
    QVERIFY(panel.picture().isNull());
    // Without the picture, the white border returns at the middle of the top edge.
    QCOMPARE(at(look(panel), 11, 0), QColor(Qt::white).rgb());
}

void MarkerPanelTest::fillColourShowsOnlyWithoutPicture()
{
    Panel panel;
    panel.resize(Panel::kEditorSize);
    panel.setBackColor(kStripColour);
    panel.setPicture(twoColourMarker());
    const QImage withPicture = look(panel);

    const QColor yellow(250, 220, 40);
    // The fill colour is stored, but a shown picture covers it completely, so the grab stays
    // identical until the picture is removed.
    panel.setFillColor(yellow);
    QCOMPARE(panel.fillColor(), yellow);
    QCOMPARE(look(panel), withPicture);

    panel.setPicture(QPixmap());
    const QImage frame = look(panel);
    QCOMPARE(at(frame, 11, 10), yellow.rgb());
    QCOMPARE(at(frame, 11, 0), QColor(Qt::white).rgb());
}

void MarkerPanelTest::backgroundImageShowsInTheRim()
{
    Panel panel;
    panel.resize(Panel::kEditorSize);
    panel.setBackColor(kStripColour);
    const QColor pattern(90, 40, 120);
    QPixmap background(Panel::kEditorSize);
    background.fill(pattern);
    panel.setImage(background);
    QCOMPARE(panel.image().size(), Panel::kEditorSize);

    // Without a picture, the background image shows at the outer corner where kStripColour would
    // otherwise be.
    QCOMPARE(at(look(panel), 0, 0), pattern.rgb());
    panel.setPicture(twoColourMarker());
    const QImage image = look(panel);
    // With a picture, the rim shows the background image while the picture still covers the inner
    // area.
    QCOMPARE(at(image, 11, 0), pattern.rgb());
    QCOMPARE(at(image, 15, 10), kMarkerRight.rgb());
}

void MarkerPanelTest::mouseButtonsReportInnerPositions_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("shift");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<QPoint>("position");

    const Qt::KeyboardModifiers none;
    // Inner points report position less (1, 1), so (20, 19) becomes (19, 18). Rim points expect no
    // signal at all; their position column is unused.
    QTest::newRow("left, inner top left")
        << Qt::LeftButton << none << QPoint(1, 1) << true << QPoint(0, 0);
    QTest::newRow("right, inner bottom right")
        << Qt::RightButton << none << QPoint(20, 19) << true << QPoint(19, 18);
    QTest::newRow("middle with shift and control")
        << Qt::MiddleButton << (Qt::ShiftModifier | Qt::ControlModifier) << QPoint(11, 10) << true
        << QPoint(10, 9);
    QTest::newRow("left on the top rim")
        << Qt::LeftButton << none << QPoint(11, 0) << false << QPoint();
    QTest::newRow("right on the right rim")
        << Qt::RightButton << none << QPoint(21, 10) << false << QPoint();
    QTest::newRow("left on the bottom-left corner")
        << Qt::LeftButton << none << QPoint(0, 20) << false << QPoint();
}

void MarkerPanelTest::mouseButtonsReportInnerPositions()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, shift);
    QFETCH(QPoint, point);
    QFETCH(bool, reported);
    QFETCH(QPoint, position);

    // Each row runs both with and without a picture, and expects the same signals in both cases.
    for (const bool withPicture : {false, true}) {
        Panel panel;
        panel.resize(Panel::kEditorSize);
        if (withPicture)
            panel.setPicture(twoColourMarker());
        PanelLog log(panel);
        QTest::mousePress(&panel, button, shift, point);
        QTest::mouseRelease(&panel, button, shift, point);

        QStringList expected;
        if (reported) {
            expected << PanelLog::describe(QStringLiteral("MouseDown"), button, shift, position)
                     << PanelLog::describe(QStringLiteral("MouseUp"), button, shift, position);
        }
        // A rim press expects an empty log, so neither MouseDown nor MouseUp may appear.
        QCOMPARE(log.entries, expected);
    }
}

void MarkerPanelTest::releaseAfterLeavingIsReported()
{
    Panel panel;
    panel.resize(Panel::kEditorSize);
    PanelLog log(panel);

    // Pressed inside, released beyond the panel: the release belongs to the press.
    QTest::mousePress(&panel, Qt::RightButton, {}, QPoint(5, 5));
    // (30, 2) lies beyond the 22-pixel-wide panel yet is still reported, as (29, 1), so release
    // positions are not clipped to the inner area.
    QTest::mouseRelease(&panel, Qt::RightButton, {}, QPoint(30, 2));
    // Pressed on the rim: neither half is reported, wherever it ends.
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(21, 20));
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(10, 10));

    const QStringList expected{
        PanelLog::describe(QStringLiteral("MouseDown"), Qt::RightButton, {}, QPoint(4, 4)),
        PanelLog::describe(QStringLiteral("MouseUp"), Qt::RightButton, {}, QPoint(29, 1)),
    };
    QCOMPARE(log.entries, expected);
}

void MarkerPanelTest::doubleClick_data()
{
    QTest::addColumn<bool>("withPicture");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QStringList>("expected");

    const QPoint centre(11, 10);
    const QString down = PanelLog::describe(QStringLiteral("MouseDown"),
                                            Qt::LeftButton,
                                            {},
                                            QPoint(10, 9));
    const QString up = PanelLog::describe(QStringLiteral("MouseUp"),
                                          Qt::LeftButton,
                                          {},
                                          QPoint(10, 9));
    // In a real double-click the second press comes as a double-click event, which yields DblClick
    // in place of a second MouseDown; each release still reports MouseUp.
    const QStringList onImage{down, up, QStringLiteral("DblClick"), up};
    QTest::newRow("empty frame") << false << centre << onImage;
    QTest::newRow("marker picture") << true << centre << onImage;
    // On the rim nothing is reported at all, the double-click included.
    QTest::newRow("on the rim") << false << QPoint(0, 10) << QStringList();
}

void MarkerPanelTest::doubleClick()
{
    QFETCH(bool, withPicture);
    QFETCH(QPoint, point);
    QFETCH(QStringList, expected);

    Panel panel;
    panel.resize(Panel::kEditorSize);
    if (withPicture)
        panel.setPicture(twoColourMarker());
    PanelLog log(panel);

    // What a real double-click delivers: press, release, double-click, release.
    QTest::mousePress(&panel, Qt::LeftButton, {}, point);
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, point);
    QTest::mouseDClick(&panel, Qt::LeftButton, {}, point);
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, point);
    QCOMPARE(log.entries, expected);
}

void MarkerPanelTest::dragsAreLeftToTheWindow()
{
    QWidget window;
    window.setAcceptDrops(true);
    DropWatcher windowWatcher;
    window.installEventFilter(&windowWatcher);
    // The panel is a child of the window, so a drag the panel leaves unaccepted moves on to the
    // window.
    auto *panel = new Panel(&window);
    panel->setGeometry(QRect(QPoint(40, 13), Panel::kEditorSize));
    panel->setAcceptDrops(true);

    QMimeData tile;
    tile.setText(QStringLiteral("repeat start"));
    const auto enter = [&](QWidget *target) {
        // A hand-built DragEnter at panel position (5, 5) proposing a copy. sendEvent returns
        // after delivery, and isAccepted tells whether anyone took the drag.
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, &tile, Qt::LeftButton, {});
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    };

    // A panel nobody watches leaves the drag to the window it sits in.
    QVERIFY(enter(panel));
    // The window's filter saw exactly one DragEnter, passed on from the panel.
    QCOMPARE(windowWatcher.seen, QList<QEvent::Type>{QEvent::DragEnter});

    // A window that watches the panel itself gets the drag and the drop there.
    DropWatcher panelWatcher;
    // The panel's own filter now takes the drag events before the panel or the window sees them.
    panel->installEventFilter(&panelWatcher);
    QVERIFY(enter(panel));
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &tile, Qt::LeftButton, {});
    QApplication::sendEvent(panel, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(panelWatcher.seen, (QList<QEvent::Type>{QEvent::DragEnter, QEvent::Drop}));
    // The window still holds only the first DragEnter: once the panel's watcher accepts the
    // events, none of them reach the window.
    QCOMPARE(windowWatcher.seen.size(), 1);
}

// QTEST_MAIN supplies main with the application object that the widgets and their drag events
// need.
QTEST_MAIN(MarkerPanelTest)
#include "marker_panel_test.moc"
