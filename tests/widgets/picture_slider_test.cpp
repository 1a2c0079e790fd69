/*
 * Tests cpvSlider, an integer Min..Max slider drawn as a thumb picture over a rail, which is
 * either a rail picture or an edge-drawn groove. The slider resizes itself from its pictures,
 * raises events, reports refused settings through lastError and shows a floating value tip while
 * dragged. Helpers build the editor's two configurations from solid-colour pictures, so grabbed
 * pixels tell thumb, rail and panel apart, and they compute where the thumb belongs for each
 * value. SliderLog records every signal, together with the thumb position at each ValueChanged, so
 * tests compare whole event sequences.
 */
#include "widgets/fonts.h"
#include "widgets/picture_slider.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <climits>
#include <cmath>
#include <memory>

using lumora::cpvSlider;
using lumora::frmValueTip;
using lumora::installedFaces;

namespace {

// The sensor panels' colour, behind both of the editor's sliders.
constexpr QColor kPanelColour{17, 62, 140};
// Thumb, rail and panel colours all differ, so one pixel of a grabbed image shows which layer is
// on top there.
constexpr QColor kThumbColour{230, 200, 30};
constexpr QColor kRailColour{120, 200, 230};
// Used as the thumb everywhere except edgeRailRectangle's odd thumb and halvesGoToTheEvenValue's
// 10 × 10 one.
constexpr QSize kThumbSize{32, 32};

// A picture of one colour, used for thumbs and rails.
QPixmap solid(QSize size, QColor colour)
{
    QPixmap picture(size);
    picture.fill(colour);
    return picture;
}

// The editor's two sliders, set up the way their window loads them.
struct Instance
{
    // One of cpvSlider's orientation constants, kept as an int as the setter takes it.
    int orientation;
    int min;
    int max;
    // The size the slider ends with once its pictures are loaded, and the rail picture's size: 4
    // pixels shorter along the rail, the same across.
    QSize size;
    QSize rail;
};

// Light: 83 − 32 = 51 pixels of travel over 6 steps gives 8.5 pixels a step.
const Instance kLight{cpvSlider::kVertical, -3, 3, {36, 83}, {36, 79}};
// Sound: 117 − 32 = 85 pixels over 10 steps is also 8.5 a step, which expectedPosition relies on.
const Instance kSound{cpvSlider::kHorizontal, -5, 5, {117, 36}, {113, 36}};

const Instance &instance(const QString &name)
{
    // Any name other than "light" gives the sound instance.
    return name == QLatin1String("light") ? kLight : kSound;
}

cpvSlider *makeSlider(const Instance &instance, QWidget *parent = nullptr)
{
    // Unparented, the caller owns the slider; with a parent, the parent deletes it.
    auto *slider = new cpvSlider(parent);
    slider->setBackColor(kPanelColour);
    slider->setGeometry(QRect(QPoint(20, 30), instance.size));
    slider->setOrientation(instance.orientation);
    // With the picture style the rail picture decides the slider's size, which comes out equal to
    // instance.size.
    slider->setRailStyle(cpvSlider::kRailStylePicture);
    slider->setSliderIcon(solid(kThumbSize, kThumbColour));
    slider->setRailPicture(solid(instance.rail, kRailColour));
    // Min goes first: against the default Max of 10, both −3 and −5 are accepted, and the new Max
    // then lies above the new Min. setMin moves Value to the new minimum (see
    // settingMinMovesValue), so Value is set last to put the thumb in the middle at 0.
    slider->setMin(instance.min);
    slider->setMax(instance.max);
    slider->setValue(0);
    return slider;
}

// Where the thumb's left (horizontal) or top (vertical) belongs for a value: 8.5 pixels a step.
double expectedPosition(const Instance &instance, int value)
{
    // Valid only for the two instances, both at 8.5 pixels a step; horizontal counts from the left
    // at Min, vertical from the top at Max. Light at 1 gives (3 − 1) × 8.5 = 17; sound at 1 gives
    // (1 + 5) × 8.5 = 51.
    const double stepPx = 8.5;
    return instance.orientation == cpvSlider::kHorizontal ? (value - instance.min) * stepPx
                                                          : (instance.max - value) * stepPx;
}

// The centre of the thumb as painted.
QPoint thumbCentre(const cpvSlider &slider)
{
    // QRect::center rounds down: a thumb covering x 0 to 31 has its centre at 15.
    return slider.thumbRect().center();
}

// Records everything the slider raises, in order.
class SliderLog : public QObject
{
public:
    explicit SliderLog(cpvSlider &slider)
    {
        // Each lambda has the log as its context, so the connections end when the log is
        // destroyed; a log made after setup sees only what follows.
        connect(&slider, &cpvSlider::ValueChanged, this, [this, &slider](int value) {
            entries << QStringLiteral("ValueChanged %1").arg(value);
            // Read during the emission, so the log proves the thumb has already moved when
            // ValueChanged is raised.
            positions << slider.thumbPosition();
        });
        connect(&slider, &cpvSlider::ArrivedLast, this, [this] {
            entries << QStringLiteral("ArrivedLast");
        });
        connect(&slider, &cpvSlider::ArrivedFirst, this, [this] {
            entries << QStringLiteral("ArrivedFirst");
        });
        connect(&slider, &cpvSlider::Click, this, [this] { entries << QStringLiteral("Click"); });
        connect(&slider, &cpvSlider::MouseDown, this, [this](Qt::KeyboardModifiers shift) {
            // Modifiers are recorded as their int value; 0 means none.
            entries << QStringLiteral("MouseDown %1").arg(int(shift));
        });
        connect(&slider, &cpvSlider::MouseUp, this, [this](Qt::KeyboardModifiers shift) {
            entries << QStringLiteral("MouseUp %1").arg(int(shift));
        });
    }

    // Signal names with their arguments, in the order raised.
    QStringList entries;
    // The thumb's exact position each time the value changed.
    QList<double> positions;
};

} // namespace

class PictureSliderTest : public QObject
{
    Q_OBJECT

private slots:
    void startsWithItsDefaults();
    void editorInstancesPlaceEveryValue_data();
    void editorInstancesPlaceEveryValue();
    void layoutFollowsPictures_data();
    void layoutFollowsPictures();
    void edgeRailRectangle_data();
    void edgeRailRectangle();
    void railStylesDrawTheirEdges_data();
    void railStylesDrawTheirEdges();
    void dragPassesEveryValue_data();
    void dragPassesEveryValue();
    void dragKeepsTheGrabOffset_data();
    void dragKeepsTheGrabOffset();
    void pressOffTheThumbJumps_data();
    void pressOffTheThumbJumps();
    void halvesGoToTheEvenValue_data();
    void halvesGoToTheEvenValue();
    void sameValueRaisesNothing();
    void refusedSettings_data();
    void refusedSettings();
    void settingMinMovesValue();
    void eventOrder_data();
    void eventOrder();
    void mouseNotifications();
    void disabledSliderIgnoresPresses();
    void valueTipBesideTheThumb_data();
    void valueTipBesideTheThumb();
    void valueTipCanBeSwitchedOff();
};

void PictureSliderTest::startsWithItsDefaults()
{
    cpvSlider slider;
    // The background defaults to the application palette's button colour.
    QCOMPARE(slider.backColor(), QApplication::palette().color(QPalette::Button));
    QVERIFY(slider.isEnabled());
    QCOMPARE(slider.orientation(), cpvSlider::kVertical);
    // Rail style 0 is an edge style, not the picture style.
    QCOMPARE(slider.railStyle(), 0);
    QVERIFY(slider.showValueTip());
    QCOMPARE(slider.min(), 0);
    QCOMPARE(slider.max(), 10);
    QCOMPARE(slider.value(), 0);
    QVERIFY(slider.sliderIcon().isNull());
    QVERIFY(slider.railPicture().isNull());
    QCOMPARE(slider.lastError(), 0);
    QVERIFY(!slider.dragging());
    // The tip exists from construction, hidden.
    QVERIFY(!slider.valueTip()->isVisible());
    // Value 0 of 0..10 on a vertical slider: the thumb rests at the bottom.
    QCOMPARE(slider.thumbPosition(), double(slider.travel()));
}

void PictureSliderTest::editorInstancesPlaceEveryValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("value");

    // One row per value of each range: 7 light rows and 11 sound rows.
    for (int value = kLight.min; value <= kLight.max; ++value)
        QTest::addRow("light %d", value) << QStringLiteral("light") << value;
    for (int value = kSound.min; value <= kSound.max; ++value)
        QTest::addRow("sound %d", value) << QStringLiteral("sound") << value;
}

void PictureSliderTest::editorInstancesPlaceEveryValue()
{
    QFETCH(QString, name);
    QFETCH(int, value);
    const Instance &which = instance(name);
    const bool horizontal = which.orientation == cpvSlider::kHorizontal;

    std::unique_ptr<cpvSlider> slider(makeSlider(which));
    QCOMPARE(slider->size(), which.size);
    // 85 and 51 pixels of travel, as derived at kSound and kLight.
    QCOMPARE(slider->travel(), horizontal ? 85 : 51);
    QVERIFY(slider->setValue(value));
    QCOMPARE(slider->value(), value);

    const double position = expectedPosition(which, value);
    // Fractional positions such as 25.5 are kept as they are, not rounded to pixels.
    QCOMPARE(slider->thumbPosition(), position);
    // Painted at the nearest pixel, halves going up; centred across the 36-pixel rail.
    const int painted = int(std::floor(position + 0.5));
    QCOMPARE(slider->thumbRect(),
             horizontal ? QRect(QPoint(painted, 2), kThumbSize)
                        : QRect(QPoint(2, painted), kThumbSize));

    const QImage image = slider->grab().toImage();
    const QRect thumb = slider->thumbRect();
    // Both corners of the painted rectangle carry the thumb colour, so the 32 × 32 thumb is drawn
    // unscaled where thumbRect says.
    QCOMPARE(image.pixel(thumb.topLeft()), kThumbColour.rgb());
    QCOMPARE(image.pixel(thumb.bottomRight()), kThumbColour.rgb());
    // The rail picture 2 pixels in from each end, the panel colour beyond it.
    if (horizontal) {
        // The 113-pixel rail picture spans x 2 to 114 of 117, since (117 − 113) / 2 = 2 on each
        // side.
        QCOMPARE(image.pixel(1, 0), kPanelColour.rgb());
        QCOMPARE(image.pixel(2, 0), kRailColour.rgb());
        QCOMPARE(image.pixel(114, 35), kRailColour.rgb());
        QCOMPARE(image.pixel(115, 35), kPanelColour.rgb());
        // One pixel past the thumb, on whichever side still has rail, at mid-breadth 18, must show
        // rail, so the thumb covers only its own rectangle.
        const int beside = thumb.right() < 100 ? thumb.right() + 1 : thumb.left() - 1;
        QCOMPARE(image.pixel(beside, 18), kRailColour.rgb());
    } else {
        // Vertical: the 79-pixel rail spans y 2 to 80 of 83.
        QCOMPARE(image.pixel(0, 1), kPanelColour.rgb());
        QCOMPARE(image.pixel(0, 2), kRailColour.rgb());
        QCOMPARE(image.pixel(35, 80), kRailColour.rgb());
        QCOMPARE(image.pixel(35, 81), kPanelColour.rgb());
        const int beside = thumb.bottom() < 70 ? thumb.bottom() + 1 : thumb.top() - 1;
        QCOMPARE(image.pixel(18, beside), kRailColour.rgb());
    }
}

void PictureSliderTest::layoutFollowsPictures_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("railStyle");
    QTest::addColumn<QSize>("rail");
    QTest::addColumn<QSize>("startSize");
    QTest::addColumn<QSize>("size");
    // The thumb's offset across the rail: its top when horizontal, its left when vertical.
    QTest::addColumn<int>("thumbAcross");

    const int h = cpvSlider::kHorizontal;
    const int v = cpvSlider::kVertical;
    const int picture = cpvSlider::kRailStylePicture;
    // The thumb is 32 × 32 throughout.
    QTest::newRow("horizontal rail picture")
        << h << picture << QSize(113, 36) << QSize(50, 50) << QSize(117, 36) << 2;
    // With a rail picture the slider is 4 pixels longer than the picture and as broad as the
    // picture or the thumb, whichever is broader: 36 × 79 gives 36 × 83, with the thumb 2 in from
    // the side.
    QTest::newRow("vertical rail picture")
        << v << picture << QSize(36, 79) << QSize(50, 50) << QSize(36, 83) << 2;
    // A rail 20 pixels broad is narrower than the thumb, so the breadth becomes 32 and the thumb
    // sits at 0.
    QTest::newRow("rail thinner than the thumb")
        << h << picture << QSize(113, 20) << QSize(50, 50) << QSize(117, 32) << 0;
    // 37 − 32 leaves 5 across; half of that, 2.5, puts the thumb at 3.
    QTest::newRow("odd difference across")
        << v << picture << QSize(37, 79) << QSize(50, 50) << QSize(37, 83) << 3;
    // Without a rail picture the picture style keeps the starting length and takes the thumb's
    // breadth.
    QTest::newRow("style 99 without a picture")
        << h << picture << QSize() << QSize(117, 36) << QSize(117, 32) << 0;
    // Edge styles ignore a loaded rail picture: the length stays 117 and the breadth becomes the
    // thumb's 32.
    QTest::newRow("edge style keeps the length")
        << h << 0 << QSize(113, 36) << QSize(117, 36) << QSize(117, 32) << 0;
    QTest::newRow("edge style, vertical")
        << v << 2 << QSize() << QSize(36, 83) << QSize(32, 83) << 0;
    // With no length to keep, the slider also takes the thumb's 32 along the rail, leaving 0
    // travel.
    QTest::newRow("no length takes the thumb's")
        << h << 4 << QSize() << QSize(0, 0) << QSize(32, 32) << 0;
}

void PictureSliderTest::layoutFollowsPictures()
{
    QFETCH(int, orientation);
    QFETCH(int, railStyle);
    QFETCH(QSize, rail);
    QFETCH(QSize, startSize);
    QFETCH(QSize, size);
    QFETCH(int, thumbAcross);

    cpvSlider slider;
    slider.resize(startSize);
    QVERIFY(slider.setOrientation(orientation));
    QVERIFY(slider.setRailStyle(railStyle));
    slider.setSliderIcon(solid(kThumbSize, kThumbColour));
    // An invalid QSize marks rows with no rail picture to load.
    if (rail.isValid())
        slider.setRailPicture(solid(rail, kRailColour));

    QCOMPARE(slider.size(), size);
    const QRect thumb = slider.thumbRect();
    QCOMPARE(orientation == cpvSlider::kHorizontal ? thumb.top() : thumb.left(), thumbAcross);
    const int length = orientation == cpvSlider::kHorizontal ? size.width() : size.height();
    // Travel is what the length leaves after the 32-pixel thumb.
    QCOMPARE(slider.travel(), length - 32);
}

void PictureSliderTest::edgeRailRectangle_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("thumb");
    QTest::addColumn<QSize>("startSize");
    QTest::addColumn<QRect>("rail");

    // A 4-pixel rail centred on the path of the thumb's centre, 2 pixels past it at each end.
    QTest::newRow("horizontal") << cpvSlider::kHorizontal << QSize(32, 32) << QSize(117, 36)
                                << QRect(14, 14, 89, 4);
    // Horizontal: the thumb's centre runs from 16 to 101, so the rail spans 14 to 103 (89 long),
    // at rows 14 to 17 of the 32-pixel breadth. Vertical: the centre runs from 16 to 67, so the
    // rail spans 14 to 69 (55 long).
    QTest::newRow("vertical") << cpvSlider::kVertical << QSize(32, 32) << QSize(36, 83)
                              << QRect(14, 14, 4, 55);
    // Halves go to the next pixel: 14.5 -> 15 and 102.5 -> 103.
    QTest::newRow("odd thumb") << cpvSlider::kHorizontal << QSize(33, 33) << QSize(117, 36)
                               << QRect(15, 15, 88, 4);
}

void PictureSliderTest::edgeRailRectangle()
{
    QFETCH(int, orientation);
    QFETCH(QSize, thumb);
    QFETCH(QSize, startSize);
    QFETCH(QRect, rail);

    cpvSlider slider;
    slider.resize(startSize);
    QVERIFY(slider.setOrientation(orientation));
    // No rail style is set, so the default edge style 0 applies and no rail picture is needed.
    slider.setSliderIcon(solid(thumb, kThumbColour));
    QCOMPARE(slider.railRect(), rail);
}

void PictureSliderTest::railStylesDrawTheirEdges_data()
{
    QTest::addColumn<int>("style");
    // Colour roles of the rail's four rows, top to bottom; -1 is the background.
    QTest::addColumn<QList<int>>("rows");

    // −1 stands for the panel colour, meaning no edge is drawn on that row.
    const int back = -1;
    QTest::newRow("0 sunken") << 0
                              << QList<int>{QPalette::Dark,
                                            QPalette::Shadow,
                                            QPalette::Midlight,
                                            QPalette::Light};
    QTest::newRow("1 raised") << 1
                              << QList<int>{QPalette::Midlight,
                                            QPalette::Light,
                                            QPalette::Dark,
                                            QPalette::Shadow};
    // Styles 2 and 3 draw only the outer or only the inner pair of rows; the other rows show the
    // panel colour.
    QTest::newRow("2 outer sunken only")
        << 2 << QList<int>{QPalette::Dark, back, back, QPalette::Light};
    QTest::newRow("3 inner raised only")
        << 3 << QList<int>{back, QPalette::Light, QPalette::Dark, back};
    QTest::newRow("4 no border") << 4 << QList<int>{back, back, back, back};
}

void PictureSliderTest::railStylesDrawTheirEdges()
{
    QFETCH(int, style);
    QFETCH(QList<int>, rows);

    // Every edge colour distinct, so that each line tells which kind it is.
    QPalette palette;
    palette.setColor(QPalette::Light, QColor(250, 240, 230));
    palette.setColor(QPalette::Midlight, QColor(200, 190, 180));
    palette.setColor(QPalette::Dark, QColor(110, 100, 90));
    palette.setColor(QPalette::Shadow, QColor(20, 10, 0));

    cpvSlider slider;
    slider.setPalette(palette);
    slider.setBackColor(kPanelColour);
    // Starts at the sound slider's 117 × 36; the edge style then narrows it to the thumb's 32, as
    // the grabbed image's size confirms.
    slider.resize(kSound.size);
    QVERIFY(slider.setOrientation(cpvSlider::kHorizontal));
    QVERIFY(slider.setRailStyle(style));
    slider.setSliderIcon(solid(kThumbSize, kThumbColour));
    // Over −5..5 the thumb sits at the left end.
    QVERIFY(slider.setMin(-5));
    QVERIFY(slider.setMax(5));
    // The same 89 × 4 rail as in edgeRailRectangle.
    QCOMPARE(slider.railRect(), QRect(14, 14, 89, 4));

    const QImage image = slider.grab().toImage();
    QCOMPARE(image.size(), QSize(117, 32));
    // Well clear of the thumb, which sits at the left for -5.
    const int x = 60;
    // Rows 14 to 17 are the rail's four rows.
    for (int row = 0; row < 4; ++row) {
        const QColor expected = rows.at(row) < 0 ? kPanelColour
                                                 : palette.color(QPalette::ColorRole(rows.at(row)));
        QCOMPARE(image.pixel(x, 14 + row), expected.rgb());
    }
    // Rows 13 and 18, just outside the rail, are panel colour, so no style draws past the rail
    // rectangle.
    QCOMPARE(image.pixel(x, 13), kPanelColour.rgb());
    QCOMPARE(image.pixel(x, 18), kPanelColour.rgb());
    // (16, 16) lies inside both the thumb and the rail, so the thumb is painted over the rail.
    QCOMPARE(image.pixel(16, 16), kThumbColour.rgb());
}

void PictureSliderTest::dragPassesEveryValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");

    QTest::newRow("light, bottom to top") << QStringLiteral("light") << -3 << 3;
    QTest::newRow("light, top to bottom") << QStringLiteral("light") << 3 << -3;
    QTest::newRow("sound, left to right") << QStringLiteral("sound") << -5 << 5;
    QTest::newRow("sound, right to left") << QStringLiteral("sound") << 5 << -5;
}

void PictureSliderTest::dragPassesEveryValue()
{
    QFETCH(QString, name);
    QFETCH(int, from);
    QFETCH(int, to);
    const Instance &which = instance(name);
    const bool horizontal = which.orientation == cpvSlider::kHorizontal;

    std::unique_ptr<cpvSlider> slider(makeSlider(which));
    // The drag starts from one end, so the sequence below begins by leaving that end.
    QVERIFY(slider->setValue(from));
    QCOMPARE(slider->thumbPosition(), expectedPosition(which, from));
    // The log starts after setup, so only the drag is recorded.
    SliderLog log(*slider);

    // Grab the thumb in its middle and pull it a pixel at a time past the far end.
    QPoint pointer = thumbCentre(*slider);
    QTest::mousePress(slider.get(), Qt::LeftButton, {}, pointer);
    // Towards the target: horizontally, moving right raises the value; vertically, moving up does.
    // Light −3 → 3 gives −1 (up); sound 5 → −5 gives −1 (left).
    const int towardsMax = (to > from) == horizontal ? 1 : -1;
    // 130 pixels is more than either travel (85 or 51), so the pointer ends beyond the far end and
    // outside the control.
    for (int moved = 0; moved < 130; ++moved) {
        (horizontal ? pointer.rx() : pointer.ry()) += towardsMax;
        QTest::mouseMove(slider.get(), pointer);
        QVERIFY(slider->dragging());
        // The tip follows the value at every move.
        QCOMPARE(slider->valueTip()->lblTip()->text(), QString::number(slider->value()));
    }
    QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, pointer);

    QStringList expected{QStringLiteral("MouseDown 0")};
    QList<double> positions;
    // One ValueChanged per value passed, none skipped or repeated, each with the thumb already at
    // its exact position.
    for (int value = from; value != to;) {
        value += to > from ? 1 : -1;
        expected << QStringLiteral("ValueChanged %1").arg(value);
        positions << expectedPosition(which, value);
    }
    // Only one arrival, at the far end; leaving the start end raises nothing. No Click follows
    // MouseUp because the release happens outside the control.
    expected << (to == which.max ? QStringLiteral("ArrivedLast") : QStringLiteral("ArrivedFirst"))
             << QStringLiteral("MouseUp 0");
    QCOMPARE(log.entries, expected);
    QCOMPARE(log.positions, positions);
    QCOMPARE(slider->value(), to);
    // The release ends the drag and hides the tip.
    QVERIFY(!slider->dragging());
    QVERIFY(!slider->valueTip()->isVisible());
}

void PictureSliderTest::dragKeepsTheGrabOffset_data()
{
    QTest::addColumn<int>("pressY");
    QTest::addColumn<int>("moveY");
    QTest::addColumn<int>("value");

    // The light slider at -3: its thumb covers y 51 to 82.
    QTest::newRow("held still near the thumb's top") << 54 << 54 << -3;
    QTest::newRow("held still near the thumb's bottom") << 80 << 80 << -3;
    // The grab offset is kept. A press at 54 holds the thumb 3 below its top at 51, so a move to
    // 45 puts the top at 42: 9 pixels, about 1.06 steps up, which rounds to −2. The same 9 pixels
    // from 80 give the same value.
    QTest::newRow("9 pixels up from near the top") << 54 << 45 << -2;
    QTest::newRow("9 pixels up from near the bottom") << 80 << 71 << -2;
    // 4 pixels is 0.47 of an 8.5-pixel step and rounds back to −3; 5 pixels is 0.59 of a step and
    // reaches −2.
    QTest::newRow("4 pixels up is not yet half a step") << 60 << 56 << -3;
    QTest::newRow("5 pixels up is past half a step") << 60 << 55 << -2;
    // Beyond either end the value is clamped to Min or Max.
    QTest::newRow("far above the top") << 54 << -200 << 3;
    QTest::newRow("far below the bottom") << 80 << 400 << -3;
}

void PictureSliderTest::dragKeepsTheGrabOffset()
{
    QFETCH(int, pressY);
    QFETCH(int, moveY);
    QFETCH(int, value);

    std::unique_ptr<cpvSlider> slider(makeSlider(kLight));
    QVERIFY(slider->setValue(-3));
    // x 18 is the middle of the 36-pixel breadth; the press lands on the thumb, so nothing moves
    // yet.
    QTest::mousePress(slider.get(), Qt::LeftButton, {}, QPoint(18, pressY));
    QCOMPARE(slider->value(), -3);
    // 51 is the full travel, since Min sits at the bottom.
    QCOMPARE(slider->thumbPosition(), 51.0);
    QTest::mouseMove(slider.get(), QPoint(18, moveY));
    QCOMPARE(slider->value(), value);
    // After the move the thumb snaps to the value's exact position, not to the pointer.
    QCOMPARE(slider->thumbPosition(), expectedPosition(kLight, value));
    QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, QPoint(18, moveY));
}

void PictureSliderTest::pressOffTheThumbJumps_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("startValue");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<int>("value");

    // The light slider at 0 has its thumb at y 26 to 57; the sound slider at -5 at x 0 to 31.
    QTest::newRow("light, near the bottom") << QStringLiteral("light") << 0 << QPoint(18, 75) << -3;
    QTest::newRow("light, just below the thumb")
        << QStringLiteral("light") << 0 << QPoint(18, 60) << -2;
    QTest::newRow("light, near the top") << QStringLiteral("light") << 0 << QPoint(18, 22) << 2;
    QTest::newRow("light, at the top") << QStringLiteral("light") << 0 << QPoint(18, 1) << 3;
    // Sound at x 60 puts the thumb's left near 44, about 5.2 steps above −5, giving 0; x 40 is
    // about 2.8 steps, giving −2.
    QTest::newRow("sound, middle") << QStringLiteral("sound") << -5 << QPoint(60, 18) << 0;
    QTest::newRow("sound, quarter") << QStringLiteral("sound") << -5 << QPoint(40, 18) << -2;
    QTest::newRow("sound, right end") << QStringLiteral("sound") << -5 << QPoint(116, 18) << 5;
}

void PictureSliderTest::pressOffTheThumbJumps()
{
    QFETCH(QString, name);
    QFETCH(int, startValue);
    QFETCH(QPoint, press);
    QFETCH(int, value);
    const Instance &which = instance(name);

    QWidget host;
    host.resize(300, 200);
    cpvSlider *slider = makeSlider(which, &host);
    QVERIFY(slider->setValue(startValue));
    // The row's press must miss the thumb, or it would grab the thumb instead of jumping.
    QVERIFY(!slider->thumbRect().contains(press));
    // The host is shown and exposed so the tip window can appear.
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    SliderLog log(*slider);

    QTest::mousePress(slider, Qt::LeftButton, {}, press);
    QCOMPARE(slider->value(), value);
    QCOMPARE(slider->thumbPosition(), expectedPosition(which, value));
    // MouseDown comes first, then ValueChanged, then an arrival only when the jump lands on an
    // end.
    QCOMPARE(log.entries,
             (QStringList{QStringLiteral("MouseDown 0"),
                          QStringLiteral("ValueChanged %1").arg(value)}
              + (value == which.max   ? QStringList{QStringLiteral("ArrivedLast")}
                 : value == which.min ? QStringList{QStringLiteral("ArrivedFirst")}
                                      : QStringList())));
    // A jump also starts a drag, with the tip showing the new value.
    QVERIFY(slider->dragging());
    QVERIFY(slider->valueTip()->isVisible());
    QCOMPARE(slider->valueTip()->lblTip()->text(), QString::number(value));

    // The thumb's centre came under the pointer: holding still changes nothing more.
    QTest::mouseMove(slider, press);
    QCOMPARE(slider->value(), value);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, press);
    QVERIFY(!slider->valueTip()->isVisible());
}

void PictureSliderTest::halvesGoToTheEvenValue_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("moveTo");
    QTest::addColumn<int>("value");

    // A 10-pixel thumb with 4 pixels of travel: over a range of 2, each pixel is half a step.
    const int h = cpvSlider::kHorizontal;
    const int v = cpvSlider::kVertical;
    // Travel 4 over a range of 2 makes one step 2 pixels. A move to pixel 1 is half a step and
    // must go to the even value 0; pixel 3, at 1.5 steps, goes to 2.
    QTest::newRow("h 0..2, 0.5") << h << 0 << 2 << 1 << 0;
    QTest::newRow("h 0..2, 1") << h << 0 << 2 << 2 << 1;
    QTest::newRow("h 0..2, 1.5") << h << 0 << 2 << 3 << 2;
    // −0.5 and 0.5 both go to 0.
    QTest::newRow("h -1..1, -0.5") << h << -1 << 1 << 1 << 0;
    QTest::newRow("h -1..1, 0.5") << h << -1 << 1 << 3 << 0;
    // 4.5 goes to 4 and 5.5 to 6: ties go to the even value, not upwards.
    QTest::newRow("h 4..6, 4.5") << h << 4 << 6 << 1 << 4;
    QTest::newRow("h 4..6, 5.5") << h << 4 << 6 << 3 << 6;
    // Vertical runs from Max at the top: y 3 is 0.5 steps above Min 0, and y 1 is 1.5 steps above
    // it.
    QTest::newRow("v 0..2, 0.5") << v << 0 << 2 << 3 << 0;
    QTest::newRow("v 0..2, 1.5") << v << 0 << 2 << 1 << 2;
    QTest::newRow("v -1..1, -0.5") << v << -1 << 1 << 3 << 0;
    QTest::newRow("v -1..1, 0.5") << v << -1 << 1 << 1 << 0;
    // y 3 here is −3 + 0.5 = −2.5, which goes to the even −2.
    QTest::newRow("v -3..-1, -2.5") << v << -3 << -1 << 3 << -2;
}

void PictureSliderTest::halvesGoToTheEvenValue()
{
    QFETCH(int, orientation);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, moveTo);
    QFETCH(int, value);
    const bool horizontal = orientation == cpvSlider::kHorizontal;

    cpvSlider slider;
    // 14 along minus the 10-pixel thumb gives the travel of 4 checked below.
    slider.resize(horizontal ? QSize(14, 10) : QSize(10, 14));
    QVERIFY(slider.setOrientation(orientation));
    slider.setSliderIcon(solid(QSize(10, 10), kThumbColour));
    // Min before Max: setMin moves Value to Min, which the value check below relies on.
    QVERIFY(slider.setMin(min));
    QVERIFY(slider.setMax(max));
    QCOMPARE(slider.travel(), 4);
    QCOMPARE(slider.value(), min);

    // Grab the thumb by its edge at the minimum end, so the pointer is the thumb's position.
    const int minimumEnd = horizontal ? 0 : 4;
    QTest::mousePress(&slider,
                      Qt::LeftButton,
                      {},
                      horizontal ? QPoint(minimumEnd, 5) : QPoint(5, minimumEnd));
    QCOMPARE(slider.value(), min);
    QTest::mouseMove(&slider, horizontal ? QPoint(moveTo, 5) : QPoint(5, moveTo));
    QCOMPARE(slider.value(), value);
    // Each step is 2 pixels; vertical positions count down from 4.
    const double snapped = (value - min) * 2.0;
    QCOMPARE(slider.thumbPosition(), horizontal ? snapped : 4.0 - snapped);
    QTest::mouseRelease(&slider, Qt::LeftButton);
}

void PictureSliderTest::sameValueRaisesNothing()
{
    std::unique_ptr<cpvSlider> slider(makeSlider(kLight));
    QVERIFY(slider->setValue(1));
    const double position = slider->thumbPosition();
    SliderLog log(*slider);

    QVERIFY(slider->setValue(1));
    QCOMPARE(slider->lastError(), 0);
    // The same through the property system; setProperty returns true because Value is a declared
    // property.
    QVERIFY(slider->setProperty("Value", 1));
    QCOMPARE(log.entries, QStringList());
    QCOMPARE(slider->thumbPosition(), position);

    // Grabbing the thumb and letting go without moving changes nothing either.
    QTest::mousePress(slider.get(), Qt::LeftButton, {}, thumbCentre(*slider));
    QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, thumbCentre(*slider));
    QCOMPARE(slider->thumbPosition(), position);
    // A press and release on the same spot of the thumb gives MouseDown, MouseUp and then Click,
    // with no ValueChanged.
    QCOMPARE(log.entries,
             (QStringList{QStringLiteral("MouseDown 0"),
                          QStringLiteral("MouseUp 0"),
                          QStringLiteral("Click")}));
}

void PictureSliderTest::refusedSettings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<int>("n");

    // Light's range is −3..3 and sound's is −5..5; each value row is one past an end or an int
    // extreme.
    QTest::newRow("light value 4") << QStringLiteral("light") << QByteArray("Value") << 4;
    QTest::newRow("light value -4") << QStringLiteral("light") << QByteArray("Value") << -4;
    QTest::newRow("light value INT_MAX")
        << QStringLiteral("light") << QByteArray("Value") << INT_MAX;
    QTest::newRow("light value INT_MIN")
        << QStringLiteral("light") << QByteArray("Value") << INT_MIN;
    QTest::newRow("sound value 6") << QStringLiteral("sound") << QByteArray("Value") << 6;
    QTest::newRow("sound value -6") << QStringLiteral("sound") << QByteArray("Value") << -6;
    // Min must stay below Max and Max above Min, so equality is refused too.
    QTest::newRow("min equal to max") << QStringLiteral("light") << QByteArray("Min") << 3;
    QTest::newRow("min above max") << QStringLiteral("light") << QByteArray("Min") << 4;
    QTest::newRow("max equal to min") << QStringLiteral("sound") << QByteArray("Max") << -5;
    QTest::newRow("max below min") << QStringLiteral("sound") << QByteArray("Max") << INT_MIN;
    // Orientations 2 and −1 are refused.
    QTest::newRow("orientation 2") << QStringLiteral("sound") << QByteArray("Orientation") << 2;
    QTest::newRow("orientation -1") << QStringLiteral("light") << QByteArray("Orientation") << -1;
    // Rail styles 5, −1 and 98 are refused.
    QTest::newRow("rail style 5") << QStringLiteral("light") << QByteArray("RailStyle") << 5;
    QTest::newRow("rail style -1") << QStringLiteral("sound") << QByteArray("RailStyle") << -1;
    QTest::newRow("rail style 98") << QStringLiteral("sound") << QByteArray("RailStyle") << 98;
}

void PictureSliderTest::refusedSettings()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, property);
    QFETCH(int, n);
    const Instance &which = instance(name);

    std::unique_ptr<cpvSlider> slider(makeSlider(which));
    // A value away from both ends, so any movement of the value or the thumb would show in the
    // checks below.
    QVERIFY(slider->setValue(1));
    const double position = slider->thumbPosition();
    const QSize size = slider->size();
    SliderLog log(*slider);

    // Dispatches on the row's property name; anything unmatched falls through to setRailStyle.
    const auto set = [&] {
        if (property == "Value")
            return slider->setValue(n);
        if (property == "Min")
            return slider->setMin(n);
        if (property == "Max")
            return slider->setMax(n);
        if (property == "Orientation")
            return slider->setOrientation(n);
        return slider->setRailStyle(n);
    };
    // A refused setter returns false and leaves error 380, the value of kInvalidPropertyValue.
    QVERIFY(!set());
    QCOMPARE(slider->lastError(), cpvSlider::kInvalidPropertyValue);
    QCOMPARE(slider->lastError(), 380);

    // Through the property system the refusal is the same, and as silent.
    QVERIFY(slider->setProperty(property.constData(), n));
    QCOMPARE(slider->lastError(), 380);

    QCOMPARE(slider->value(), 1);
    QCOMPARE(slider->min(), which.min);
    QCOMPARE(slider->max(), which.max);
    QCOMPARE(slider->orientation(), which.orientation);
    // The picture style from makeSlider survives a refused rail style.
    QCOMPARE(slider->railStyle(), cpvSlider::kRailStylePicture);
    QCOMPARE(slider->thumbPosition(), position);
    QCOMPARE(slider->size(), size);
    // A refusal raises no event.
    QCOMPARE(log.entries, QStringList());

    // The next accepted setting clears the error.
    QVERIFY(slider->setValue(2));
    QCOMPARE(slider->lastError(), 0);
}

void PictureSliderTest::settingMinMovesValue()
{
    std::unique_ptr<cpvSlider> slider(makeSlider(kLight));
    QVERIFY(slider->setValue(2));
    SliderLog log(*slider);

    // Down to the new minimum, with the thumb at the bottom of the new range.
    QVERIFY(slider->setMin(-2));
    QCOMPARE(slider->lastError(), 0);
    QCOMPARE(slider->min(), -2);
    QCOMPARE(slider->value(), -2);
    QCOMPARE(slider->thumbPosition(), 51.0);
    // Up to it too.
    QVERIFY(slider->setMin(1));
    QCOMPARE(slider->value(), 1);
    QCOMPARE(slider->thumbPosition(), 51.0);
    // Each move to the new minimum raises ValueChanged, then ArrivedFirst.
    QCOMPARE(log.entries,
             (QStringList{QStringLiteral("ValueChanged -2"),
                          QStringLiteral("ArrivedFirst"),
                          QStringLiteral("ValueChanged 1"),
                          QStringLiteral("ArrivedFirst")}));

    // A new Min equal to Value raises nothing, yet the thumb moves to where Value now sits.
    QVERIFY(slider->setValue(2));
    // Range 1..3 over 51 pixels gives 25.5 a step, and 2 is one step below the top.
    QCOMPARE(slider->thumbPosition(), 25.5);
    log.entries.clear();
    QVERIFY(slider->setMin(2));
    QCOMPARE(slider->value(), 2);
    // Range 2..3: Value 2 is now Min, so the thumb sits at the bottom.
    QCOMPARE(slider->thumbPosition(), 51.0);
    QCOMPARE(log.entries, QStringList());

    // Max below Value is taken; Value keeps its number and the thumb stays at the top.
    QVERIFY(slider->setMin(-3));
    QVERIFY(slider->setValue(3));
    QVERIFY(slider->setMax(1));
    QCOMPARE(slider->max(), 1);
    QCOMPARE(slider->value(), 3);
    // Value 3 lies above the new Max of 1; the thumb stays at 0 instead of going past the top.
    QCOMPARE(slider->thumbPosition(), 0.0);
}

void PictureSliderTest::eventOrder_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("to max") << 3
                            << QStringList{QStringLiteral("ValueChanged 3"),
                                           QStringLiteral("ArrivedLast")};
    QTest::newRow("to min") << -3
                            << QStringList{QStringLiteral("ValueChanged -3"),
                                           QStringLiteral("ArrivedFirst")};
    // Away from the ends only ValueChanged is raised.
    QTest::newRow("in between") << 1 << QStringList{QStringLiteral("ValueChanged 1")};
    // makeSlider leaves light at 0, so setting 0 raises nothing.
    QTest::newRow("unchanged") << 0 << QStringList();
}

void PictureSliderTest::eventOrder()
{
    QFETCH(int, value);
    QFETCH(QStringList, expected);

    std::unique_ptr<cpvSlider> slider(makeSlider(kLight));
    SliderLog log(*slider);
    // ValueChanged is raised before the arrival.
    QVERIFY(slider->setValue(value));
    QCOMPARE(log.entries, expected);
    // The thumb is already in place when the first event is raised.
    if (!log.positions.isEmpty())
        QCOMPARE(log.positions.first(), expectedPosition(kLight, value));
}

void PictureSliderTest::mouseNotifications()
{
    // Sound at 3: the thumb's left is (3 + 5) × 8.5 = 68, so it covers x 68 to 99, and its centre
    // is (83, 17).
    std::unique_ptr<cpvSlider> slider(makeSlider(kSound));
    QVERIFY(slider->setValue(3));
    SliderLog log(*slider);

    // Dragged off the control in one sweep and let go there: no click.
    QPoint pointer = thumbCentre(*slider);
    // Shift at the press and Control at the release are each reported with their own event.
    QTest::mousePress(slider.get(), Qt::LeftButton, Qt::ShiftModifier, pointer);
    // 40 pixels right carries the thumb past the far end to 5; 60 pixels down leaves the
    // 36-pixel-tall control.
    QTest::mouseMove(slider.get(), pointer + QPoint(40, 60));
    QTest::mouseRelease(slider.get(), Qt::LeftButton, Qt::ControlModifier, pointer + QPoint(40, 60));
    // No Click follows, because the release is outside the control.
    QCOMPARE(log.entries,
             (QStringList{QStringLiteral("MouseDown %1").arg(int(Qt::ShiftModifier)),
                          QStringLiteral("ValueChanged 5"),
                          QStringLiteral("ArrivedLast"),
                          QStringLiteral("MouseUp %1").arg(int(Qt::ControlModifier))}));
    QVERIFY(!slider->valueTip()->isVisible());

    // Other buttons neither drag nor notify; a release inside the control clicks.
    log.entries.clear();
    // Recomputed, since the thumb now sits at 85, covering x 85 to 116.
    pointer = thumbCentre(*slider);
    // A right press at x 10 is off the thumb, yet it does not jump.
    QTest::mousePress(slider.get(), Qt::RightButton, {}, QPoint(10, 18));
    QVERIFY(!slider->dragging());
    QTest::mouseRelease(slider.get(), Qt::RightButton, {}, QPoint(10, 18));
    QCOMPARE(slider->value(), 5);
    QTest::mousePress(slider.get(), Qt::LeftButton, {}, pointer);
    // 9 pixels left is about 1.06 steps, so 5 goes to 4.
    QTest::mouseMove(slider.get(), pointer - QPoint(9, 0));
    QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, pointer - QPoint(9, 0));
    // A release inside the control after a drag still clicks, after MouseUp.
    QCOMPARE(log.entries,
             (QStringList{QStringLiteral("MouseDown 0"),
                          QStringLiteral("ValueChanged 4"),
                          QStringLiteral("MouseUp 0"),
                          QStringLiteral("Click")}));
}

void PictureSliderTest::disabledSliderIgnoresPresses()
{
    QWidget host;
    host.resize(300, 200);
    cpvSlider *slider = makeSlider(kLight, &host);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Disabling goes through the Enabled property and reaches the widget's own enabled state.
    QVERIFY(slider->setProperty("Enabled", false));
    QVERIFY(!slider->isEnabled());
    SliderLog log(*slider);

    // On an enabled slider, y 75 off the thumb would jump to −3 (see pressOffTheThumbJumps).
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(18, 75));
    QCOMPARE(slider->value(), 0);
    // 25.5 is light's position for 0.
    QCOMPARE(slider->thumbPosition(), 25.5);
    QVERIFY(!slider->dragging());
    QVERIFY(!slider->valueTip()->isVisible());
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(18, 75));
    // No mouse events at all are raised while the slider is disabled.
    QCOMPARE(log.entries, QStringList());

    // The program may still set the value of a disabled slider.
    QVERIFY(slider->setValue(-3));
    // 51 is light's bottom, the position for −3.
    QCOMPARE(slider->thumbPosition(), 51.0);
}

void PictureSliderTest::valueTipBesideTheThumb_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("startValue");
    QTest::addColumn<QPoint>("step");

    // Sound steps 9 pixels right and light 9 pixels up; each is about 1.06 steps, so one value
    // further.
    QTest::newRow("sound: centred above") << QStringLiteral("sound") << -5 << QPoint(9, 0);
    QTest::newRow("light: to the left") << QStringLiteral("light") << -3 << QPoint(0, -9);
}

void PictureSliderTest::valueTipBesideTheThumb()
{
    QFETCH(QString, name);
    QFETCH(int, startValue);
    QFETCH(QPoint, step);
    const Instance &which = instance(name);
    const bool horizontal = which.orientation == cpvSlider::kHorizontal;

    QWidget host;
    // The host sits at a known screen position with the slider inside it, so the tip's screen
    // geometry can be compared.
    host.setGeometry(300, 200, 300, 200);
    cpvSlider *slider = makeSlider(which, &host);
    slider->move(150, 120);
    QVERIFY(slider->setValue(startValue));
    host.show();
    host.activateWindow();
    // The host is made active so the checks can show that the tip window does not take activation
    // from it.
    QVERIFY(QTest::qWaitForWindowActive(&host));

    frmValueTip *tip = slider->valueTip();
    // The tip is its own top-level window, so its geometry below is in screen coordinates.
    QVERIFY(tip->isWindow());
    QVERIFY(!tip->isVisible());

    QPoint pointer = thumbCentre(*slider);
    QTest::mousePress(slider, Qt::LeftButton, {}, pointer);
    // Two placements: one at the start value and one a step on, after the tip has followed the
    // move.
    for (int placement = 0; placement < 2; ++placement) {
        QVERIFY(tip->isVisible());
        // Showing the tip leaves the host active.
        QCOMPARE(QApplication::activeWindow(), &host);

        const QLabel *label = tip->lblTip();
        QCOMPARE(label->text(), QString::number(slider->value()));
        // 2 pixels of frame on the left and 1 at the top; the tip adds 4 across and 3 down, which
        // leaves 2 on the right and 2 at the bottom.
        QCOMPARE(label->pos(), QPoint(2, 1));
        QCOMPARE(label->size(), label->sizeHint());
        QCOMPARE(label->font().families(), installedFaces(QStringLiteral("Tahoma")));
        QCOMPARE(label->font().pointSizeF(), 8.25);
        QCOMPARE(tip->size(), label->size() + QSize(4, 3));

        // The thumb's rectangle mapped to screen coordinates, to match the tip's.
        const QRect thumb(slider->mapToGlobal(slider->thumbRect().topLeft()), kThumbSize);
        const QRect placed = tip->geometry();
        if (horizontal) {
            // 2 pixels clear above the thumb, centred on it to the pixel.
            QCOMPARE(placed.bottom() + 1, thumb.top() - 2);
            // The sums of left and right are twice the centres, so a difference within 2 keeps the
            // centres within one pixel.
            QVERIFY(std::abs((placed.left() + placed.right()) - (thumb.left() + thumb.right()))
                    <= 2);
        } else {
            // 2 pixels clear to the left of the thumb, about level with its middle.
            QCOMPARE(placed.right() + 1, thumb.left() - 2);
            // Here a difference within 3 keeps the middles within one and a half pixels.
            QVERIFY(std::abs((placed.top() + placed.bottom()) - (thumb.top() + thumb.bottom()))
                    <= 3);
        }

        // The tip's own frame: light at the top left, dark shadow at the bottom right.
        const QImage image = tip->grab().toImage();
        QCOMPARE(image.pixel(0, 0), tip->palette().color(QPalette::Midlight).rgb());
        QCOMPARE(image.pixel(image.width() - 1, image.height() - 1),
                 tip->palette().color(QPalette::Shadow).rgb());
        QCOMPARE(image.pixel(1, 1), tip->palette().color(QPalette::ToolTipBase).rgb());

        // One step further, the tip follows with the new value.
        pointer += step;
        QTest::mouseMove(slider, pointer);
        // Each pass moves one value on: the start value plus 1, then plus 2.
        QCOMPARE(slider->value(), startValue + placement + 1);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, pointer);
    // The release hides the tip, and the host stays active.
    QVERIFY(!tip->isVisible());
    QCOMPARE(QApplication::activeWindow(), &host);
}

void PictureSliderTest::valueTipCanBeSwitchedOff()
{
    QWidget host;
    host.resize(300, 200);
    cpvSlider *slider = makeSlider(kSound, &host);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    // With the tip switched off, a drag still happens without it.
    slider->setShowValueTip(false);
    // x 110 is off the thumb at 0 (x 43 to 74), so the press jumps to 5.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(110, 18));
    QCOMPARE(slider->value(), 5);
    QVERIFY(slider->dragging());
    QVERIFY(!slider->valueTip()->isVisible());
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(110, 18));

    // Hiding the slider mid-drag ends the drag and takes the tip away.
    slider->setShowValueTip(true);
    // x 5 is off the thumb, now at 5 (x 85 to 116), so this press jumps to −5 and starts a drag
    // with the tip up.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(5, 18));
    QVERIFY(slider->valueTip()->isVisible());
    slider->hide();
    QVERIFY(!slider->dragging());
    QVERIFY(!slider->valueTip()->isVisible());
}

QTEST_MAIN(PictureSliderTest)
#include "picture_slider_test.moc"
