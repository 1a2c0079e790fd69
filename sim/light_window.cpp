/*
 * Shows the virtual light in a small window and lets the user work its switches. LightPicture
 * paints the lens, its halo, the stand with its power lamp and the USB cable from three values,
 * repainting when one changes. frmLight lays out the picture, three text lines, a panel of
 * two-position switches and a log of received frames. Switch clicks call VirtualLight, and
 * VirtualLight's signals call the show methods, which set switches and texts from the light's own
 * state.
 */
#include "sim/light_window.h"

#include "device/device_protocol.h"
#include "sim/virtual_light.h"
#include "widgets/artwork.h"
#include "widgets/fonts.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace lumora::sim {

namespace {

const QColor kWindowBlue(17, 62, 140);
const QColor kRefusedPink(255, 170, 180);
// Returned by ledGlowColour for a colour index past the end of the glow table.
const QColor kDarkLens(138, 147, 161);

// The window takes the size of its contents, 300 pixels wide.
constexpr QSize kPictureSize(276, 122);
// The log list is made exactly this many text rows tall, plus kLogFramePx.
constexpr int kLogRows = 3;

constexpr double kStatusFontPt = 13;
constexpr double kReasonFontPt = 10.5;
constexpr double kSmallFontPt = 9;
constexpr double kCaptionFontPt = 9.5;
constexpr int kSwitchHeightPx = 21;
constexpr int kCaptionWidthPx = 48;
constexpr int kLogFramePx = 8; // the list's border and padding, top and bottom

// The palette's colours as they glow, matching the tiles of the editor's palette.
constexpr std::array<QRgb, 7> kGlowColours{
    qRgb(255, 250, 232), // white
    qRgb(255, 59, 59),   // red
    qRgb(255, 220, 46),  // yellow
    qRgb(47, 207, 95),   // green
    qRgb(63, 205, 242),  // light blue
    qRgb(47, 99, 236),   // blue
    qRgb(157, 79, 224),  // purple
};

// darkReasonWords gives UTF-8 text, decoded here as such.
QString darkReasonText(DarkReason reason)
{
    return QString::fromUtf8(darkReasonWords(reason));
}

// Labels built here are centred, and their object names are the selectors kStyleSheet uses to
// colour lblReason, lblRepeat and lblPort.
QLabel *textLine(QWidget *parent, const QString &name, double points, bool bold = false)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(japaneseFont(points, bold));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel *switchCaption(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setFont(japaneseFont(kCaptionFontPt, true));
    return label;
}

// The segment property, when given, lets the style sheet square off the inner corners so a left
// and a right button join into one switch; TabFocus keeps a mouse click from taking the keyboard
// focus.
QPushButton *switchButton(QWidget *parent,
                          const QString &name,
                          const QString &text,
                          const char *segment = nullptr)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(japaneseFont(kSmallFontPt));
    button->setFixedHeight(kSwitchHeightPx);
    if (segment)
        button->setProperty("segment", QString::fromLatin1(segment));
    return button;
}

// A switch with two positions, one of which is always chosen; id 0 is the first.
QButtonGroup *switchPair(QWidget *parent,
                         QGridLayout *grid,
                         int row,
                         const QString &caption,
                         const std::array<std::pair<const char *, QString>, 2> &positions)
{
    grid->addWidget(switchCaption(parent, caption), row, 0);
    // Exclusive, so checking one position unchecks the other; callers read id 0 as true, for
    // example bright, present, plugged in or powered.
    auto *group = new QButtonGroup(parent);
    group->setExclusive(true);
    auto *pair = new QHBoxLayout;
    pair->setSpacing(0);
    for (int i = 0; i < 2; ++i) {
        const auto &[name, text] = positions[static_cast<std::size_t>(i)];
        // Position 0 gets the left segment and position 1 the right, matching the order they are
        // added to the row.
        QPushButton *button = switchButton(parent,
                                           QString::fromLatin1(name),
                                           text,
                                           i == 0 ? "left" : "right");
        group->addButton(button, i);
        pair->addWidget(button);
    }
    grid->addLayout(pair, row, 1);
    return group;
}

QString statusText(const VirtualLight &light)
{
    // Checks run in order of precedence: no power first, then no program, then the LED's own
    // state.
    if (!light.powered())
        return QStringLiteral("電源オフ");
    if (!light.hasProgram())
        return QStringLiteral("プログラムなし");
    const LedState led = light.ledState();
    const DarkReason reason = light.darkReason();
    // A step index of 0 shows as step 1, marked paused when the dark reason is NobodyPresent; with
    // no step, a running LED is waiting, and a stopped one tells an ended program from a plain
    // stop.
    if (led.step >= 0) {
        return QStringLiteral("ステップ %1 / %2")
            .arg(led.step + 1)
            .arg(reason == DarkReason::NobodyPresent ? QStringLiteral("一時停止")
                                                     : QStringLiteral("実行中"));
    }
    if (led.running)
        return QStringLiteral("待機中");
    if (reason == DarkReason::ProgramEnded)
        return QStringLiteral("プログラム終了");
    return QStringLiteral("停止中");
}

QString reasonText(const VirtualLight &light)
{
    if (!light.powered())
        return QStringLiteral("電源を入れると動きます");
    if (!light.hasProgram())
        return QStringLiteral("エディターから転送してください");
    const LedState led = light.ledState();
    // When lit the line names the colour, converted with colourName's explicit size rather than
    // read up to a terminator; unlit, it gives the dark reason.
    if (led.lit()) {
        return QStringLiteral("%1で点灯中")
            .arg(QString::fromUtf8(colourName(led.colour).data(),
                                   static_cast<qsizetype>(colourName(led.colour).size())));
    }
    return darkReasonText(light.darkReason());
}

QString repeatText(const VirtualLight &light)
{
    const std::optional<RepeatProgress> repeat = light.repeatProgress();
    // No text, so an empty but still sized line, when the runner reports no repeat.
    if (!repeat)
        return {};
    // Steps are shown one-based: firstStep 1 and lastStep 3 read as steps 2 to 4, and equal ends
    // name a single step.
    const QString steps = repeat->firstStep == repeat->lastStep
                              ? QStringLiteral("ステップ %1").arg(repeat->firstStep + 1)
                              : QStringLiteral("ステップ %1〜%2")
                                    .arg(repeat->firstStep + 1)
                                    .arg(repeat->lastStep + 1);
    // A rounds value of zero has no total to show, so it gets its own wording with only the
    // current round; otherwise round 2 of 5 reads 2 / 5.
    if (repeat->rounds == 0)
        return QStringLiteral("リピート %1 回目（連続点灯）・%2").arg(repeat->round).arg(steps);
    return QStringLiteral("リピート %1 / %2 回目・%3")
        .arg(repeat->round)
        .arg(repeat->rounds)
        .arg(steps);
}

// What the log says for a frame; refusals say what was turned down.
QString frameText(const ReceivedFrame &frame, bool holdsProgram)
{
    // Guards the command byte read below against frames cut short, which lineIdle can log.
    const bool hasCode = frame.bytes.size() > 1;
    switch (frame.kind) {
    case FrameKind::Program:
        return frame.accepted ? QStringLiteral("プログラムを受け取りました")
                              : QStringLiteral("プログラムを受け取れませんでした");
    case FrameKind::StartStop:
        if (hasCode && frame.bytes[1] == kStartCommand) {
            if (frame.accepted)
                return QStringLiteral("開始");
            // holdsProgram is the light's state when the line is logged, used to mark a start
            // refused for want of a program.
            return holdsProgram ? QStringLiteral("開始を断りました")
                                : QStringLiteral("開始を断りました（プログラムなし）");
        }
        if (hasCode && frame.bytes[1] == kStopCommand)
            return frame.accepted ? QStringLiteral("停止") : QStringLiteral("停止を断りました");
        // Any other command byte, or none at all, falls through to the unknown-command line.
        return QStringLiteral("知らない命令を断りました");
    case FrameKind::Probe:
        return frame.accepted ? QStringLiteral("問い合わせ")
                              : QStringLiteral("問い合わせを断りました");
    }
    // Reached only for a kind outside the enumerators, giving an empty line.
    return {};
}

// Selectors follow the object names from textLine and switchButton and the segment property: a
// left segment loses its right-hand rounding, a right one its left-hand rounding and left border
// so the pair shares one edge, and the checked position gets a warm gradient and bold text.
const QString kStyleSheet = QStringLiteral(R"(
QLabel { color: white; }
QLabel#lblReason { color: rgb(226, 234, 250); }
QLabel#lblRepeat { color: rgb(255, 221, 120); }
QLabel#lblPort { color: rgb(170, 196, 236); }
QFrame#pnlSwitches { background: rgb(28, 80, 166); border-radius: 10px; }
QPushButton {
    color: rgb(226, 234, 250);
    background: rgb(17, 62, 140);
    border: 1px solid rgb(92, 138, 210);
    border-radius: 10px;
    padding: 0px 10px;
}
QPushButton[segment="left"] { border-top-right-radius: 0px; border-bottom-right-radius: 0px; }
QPushButton[segment="right"] {
    border-top-left-radius: 0px;
    border-bottom-left-radius: 0px;
    border-left: none;
}
QPushButton:hover { background: rgb(36, 92, 180); }
QPushButton:checked {
    color: rgb(74, 38, 0);
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1,
                                stop:0 rgb(255, 210, 120), stop:1 rgb(255, 152, 34));
    border-color: rgb(255, 226, 160);
    font-weight: bold;
}
QPushButton:focus { border-color: white; }
QListWidget {
    background: rgb(11, 42, 100);
    color: rgb(226, 234, 250);
    border: 1px solid rgb(60, 104, 180);
    border-radius: 6px;
    padding: 1px 4px;
}
QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 0px; }
QScrollBar::handle:vertical { background: rgb(82, 126, 196); border-radius: 4px; min-height: 16px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
)");

} // namespace

QColor ledGlowColour(LedColour colour)
{
    // LedColour's numeric value indexes kGlowColours, so the table's order has to follow the
    // enum's.
    const auto index = static_cast<std::size_t>(colour);
    return index < kGlowColours.size() ? QColor(kGlowColours[index]) : kDarkLens;
}

namespace {

// Geometry in picture pixels: the lens centre sits 57 px down, and its 36 px radius plus the 7 px
// bezel gives 43, so rays start 6 px outside the bezel at 49.
constexpr double kLensRadiusPx = 36;
constexpr double kBezelWidthPx = 7;
constexpr double kLensCentreYPx = 57;
constexpr double kRayInnerPx = 49;
constexpr double kRayOuterPx = 56;
constexpr int kRayCount = 12;
// 0.78 of this radius is about 56 px, where the halo has faded to nothing.
constexpr double kHaloRadiusPx = 72;
// The glow has faded out at the picture's top edge, 57 px above the lens centre.
constexpr double kHaloFadedAt = 0.78;
constexpr QSizeF kStandSize(128, 26);
// The stand's top meets the lens bottom at 57 + 36 = 93 and overlaps the lower bezel, which the
// later-painted lens covers.
constexpr double kStandTopPx = 93;

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// Blends linearly, share 0 giving a and 1 giving b; the result is always opaque, whatever the
// inputs' alpha.
QColor mixed(const QColor &a, const QColor &b, double share)
{
    return QColor::fromRgbF(a.redF() * (1 - share) + b.redF() * share,
                            a.greenF() * (1 - share) + b.greenF() * share,
                            a.blueF() * (1 - share) + b.blueF() * share);
}

} // namespace

LightPicture::LightPicture(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("picLight"));
    setFixedSize(kPictureSize);
}

void LightPicture::setColour(LedColour colour)
{
    // Each of these setters repaints only when the value actually changes.
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

void LightPicture::setPowered(bool powered)
{
    if (powered == m_powered)
        return;
    m_powered = powered;
    update();
}

void LightPicture::setPluggedIn(bool pluggedIn)
{
    if (pluggedIn == m_pluggedIn)
        return;
    m_pluggedIn = pluggedIn;
    update();
}

QSize LightPicture::sizeHint() const
{
    return kPictureSize;
}

QRectF LightPicture::lensRect() const
{
    // With the fixed 276-pixel width the centre is at x 138, so the lens spans 102 to 174.
    const QPointF centre(width() / 2.0, kLensCentreYPx);
    return {centre.x() - kLensRadiusPx,
            centre.y() - kLensRadiusPx,
            2 * kLensRadiusPx,
            2 * kLensRadiusPx};
}

void LightPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painting order is the stacking order: halo behind everything, cable under the stand so a
    // plugged-in plug looks inserted, lens on top of the stand.
    if (lit())
        paintHalo(painter, ledGlowColour(m_colour));
    paintCable(painter);
    paintStand(painter);
    paintLens(painter);
}

void LightPicture::paintHalo(QPainter &painter, const QColor &glow) const
{
    const QPointF centre = lensRect().center();
    QRadialGradient halo(centre, kHaloRadiusPx);
    // Alpha falls from 230 at the centre to 130 at 36 px, the lens edge, and to 0 at kHaloFadedAt.
    halo.setColorAt(0.0, withAlpha(glow, 230));
    halo.setColorAt(0.5, withAlpha(glow, 130));
    halo.setColorAt(kHaloFadedAt, withAlpha(glow, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(centre, kHaloRadiusPx, kHaloRadiusPx);

    // Short rays, as the palette's lit LEDs have.
    QPen ray(withAlpha(mixed(glow, Qt::white, 0.35), 220), 3.5, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(ray);
    for (int i = 0; i < kRayCount; ++i) {
        // The half-step offset puts the rays at 15°, 45° and so on, every 30°.
        const double angle = 2 * std::numbers::pi * (i + 0.5) / kRayCount;
        const QPointF direction(std::cos(angle), std::sin(angle));
        // The stand hides the rays below the lens.
        if (direction.y() > 0.55)
            continue;
        // Qt's y axis points down, so the four rays at 45°, 75°, 105° and 135°, whose sine exceeds
        // 0.55, are skipped and eight are drawn.
        painter.drawLine(centre + direction * kRayInnerPx, centre + direction * kRayOuterPx);
    }
}

void LightPicture::paintStand(QPainter &painter) const
{
    const double centreX = width() / 2.0;
    const QRectF stand(centreX - kStandSize.width() / 2,
                       kStandTopPx,
                       kStandSize.width(),
                       kStandSize.height());

    // A faint shadow on the desk.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    // The shadow is 12 px wider than the stand and straddles its bottom edge.
    painter.drawEllipse(QRectF(stand.left() - 6, stand.bottom() - 5, stand.width() + 12, 12));

    QLinearGradient body(stand.topLeft(), stand.bottomLeft());
    body.setColorAt(0, QColor(250, 252, 255));
    body.setColorAt(1, QColor(196, 208, 226));
    painter.setPen(QPen(QColor(255, 255, 255, 200), 1));
    painter.setBrush(body);
    painter.drawRoundedRect(stand, 13, 13);

    // The power lamp: green while the light has power.
    const QPointF lamp(stand.left() + 20, stand.center().y() + 2);
    // A soft glow ring is added only when powered; the 4 px lamp dot is drawn either way, green or
    // grey.
    if (m_powered) {
        QRadialGradient glow(lamp, 9);
        glow.setColorAt(0, QColor(110, 255, 140, 200));
        glow.setColorAt(1, QColor(110, 255, 140, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(lamp, 9, 9);
    }
    painter.setPen(QPen(QColor(90, 100, 115), 1));
    painter.setBrush(m_powered ? QColor(70, 230, 110) : QColor(120, 128, 140));
    painter.drawEllipse(lamp, 4, 4);

    // The USB socket on the right of the stand.
    const QRectF socket(stand.right() - 24, stand.center().y() - 1, 14, 7);
    // The socket's vertical middle, 106 − 1 + 3.5 = 108.5, is the socketY that paintCable uses.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 80, 96));
    painter.drawRoundedRect(socket, 2, 2);
}

void LightPicture::paintCable(QPainter &painter) const
{
    const double centreX = width() / 2.0;
    // 93 + 13 + 2.5 = 108.5, the middle of the socket paintStand draws, so plug and socket line
    // up.
    const double socketY = kStandTopPx + kStandSize.height() / 2 + 2.5;
    const double standRight = centreX + kStandSize.width() / 2;
    // Pulled out, the plug lies a little away from the stand.
    const double plugEnd = m_pluggedIn ? standRight - 8 : standRight + 26;
    // Plugged in, the plug starts 8 px inside the stand's right edge at 194 and the stand, painted
    // later, hides that part; pulled out, it starts at 228.
    const QRectF plug(plugEnd, socketY - 6, 22, 12);

    QPainterPath cable;
    cable.moveTo(plug.right(), socketY);
    // The curve ends 4 px past the right edge, so the cable seems to leave the picture.
    cable.cubicTo(plug.right() + 30, socketY, width() - 30, socketY - 40, width() + 4, socketY - 46);
    // Drawn twice, a wide dark stroke and then a thin light one, for a cable with a highlight.
    painter.setPen(QPen(QColor(40, 44, 52), 6, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(cable);
    painter.setPen(QPen(QColor(110, 118, 132), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(cable);

    QLinearGradient metal(plug.topLeft(), plug.bottomLeft());
    metal.setColorAt(0, QColor(235, 238, 244));
    metal.setColorAt(1, QColor(150, 158, 172));
    painter.setPen(QPen(QColor(80, 88, 100), 1));
    painter.setBrush(metal);
    painter.drawRoundedRect(plug, 3, 3);
}

void LightPicture::paintLens(QPainter &painter) const
{
    const QRectF lens = lensRect();
    const QPointF centre = lens.center();

    // The silver ring the lens sits in.
    const double bezelRadius = kLensRadiusPx + kBezelWidthPx;
    QLinearGradient bezel(centre.x(),
                          centre.y() - bezelRadius,
                          centre.x(),
                          centre.y() + bezelRadius);
    bezel.setColorAt(0, QColor(250, 252, 255));
    bezel.setColorAt(1, QColor(140, 154, 176));
    painter.setPen(QPen(QColor(10, 30, 70, 120), 1.5));
    painter.setBrush(bezel);
    painter.drawEllipse(centre, bezelRadius, bezelRadius);

    // The off-centre focal point moves the brightest part of the glass up and to the left.
    const QPointF focal(centre.x() - kLensRadiusPx * 0.3, centre.y() - kLensRadiusPx * 0.35);
    QRadialGradient glass(centre, kLensRadiusPx, focal);
    // Lit, the glass runs from nearly white through the glow colour to a darker rim; dark, from
    // light to darker grey.
    if (lit()) {
        const QColor glow = ledGlowColour(m_colour);
        glass.setColorAt(0.0, mixed(glow, Qt::white, 0.75));
        glass.setColorAt(0.4, mixed(glow, Qt::white, 0.25));
        glass.setColorAt(0.85, glow);
        glass.setColorAt(1.0, glow.darker(125));
    } else {
        glass.setColorAt(0.0, QColor(214, 219, 226));
        glass.setColorAt(0.5, QColor(160, 168, 180));
        glass.setColorAt(1.0, QColor(104, 113, 128));
    }
    painter.setPen(QPen(QColor(60, 70, 90, 150), 1));
    painter.setBrush(glass);
    painter.drawEllipse(lens);

    // The shine on the glass.
    const QRectF shine(centre.x() - kLensRadiusPx * 0.58,
                       centre.y() - kLensRadiusPx * 0.78,
                       kLensRadiusPx * 0.62,
                       kLensRadiusPx * 0.38);
    painter.setPen(Qt::NoPen);
    // The shine is stronger on a lit lens.
    painter.setBrush(QColor(255, 255, 255, lit() ? 150 : 90));
    painter.drawEllipse(shine);
}

frmLight::frmLight(VirtualLight *light, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_light(light)
    , m_picture(new LightPicture(this))
    , m_lblStatus(textLine(this, QStringLiteral("lblStatus"), kStatusFontPt, true))
    , m_lblReason(textLine(this, QStringLiteral("lblReason"), kReasonFontPt))
    , m_lblRepeat(textLine(this, QStringLiteral("lblRepeat"), kSmallFontPt))
    , m_lblPort(textLine(this, QStringLiteral("lblPort"), kSmallFontPt))
    , m_lstLog(new QListWidget(this))
{
    // Qt::Window makes this a top-level window of its own even though it has a parent.
    setObjectName(QStringLiteral("frmLight"));
    setWindowTitle(QStringLiteral("バーチャルライト"));
    setWindowIcon(QIcon(artworkPixmap(QStringLiteral("app_icon"))));
    setFont(japaneseFont(kSmallFontPt));
    // The palette paints the window background blue; the style sheet then colours the children.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kWindowBlue);
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
    setStyleSheet(kStyleSheet);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 10);
    layout->setSpacing(2);
    layout->addWidget(m_picture);
    for (QLabel *label : {m_lblStatus, m_lblReason, m_lblRepeat}) {
        // Empty lines keep their room, so nothing below jumps as the texts come and go.
        label->setFixedSize(kPictureSize.width(), label->fontMetrics().height());
        layout->addWidget(label);
    }
    layout->addSpacing(6);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pnlSwitches"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(14, 7, 14, 7);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    // Column 1 takes the spare width, so the switch buttons stretch while captions keep at least
    // kCaptionWidthPx.
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(0, kCaptionWidthPx);

    m_brightness = switchPair(panel,
                              grid,
                              0,
                              QStringLiteral("明るさ"),
                              {{{"optBright", QStringLiteral("明るい")},
                                {"optDark", QStringLiteral("暗い")}}});
    // The sound row is a single checkable button rather than a pair; it shows checked while the
    // light hears a sound.
    grid->addWidget(switchCaption(panel, QStringLiteral("音")), 1, 0);
    m_btnClap = switchButton(panel, QStringLiteral("btnClap"), QStringLiteral("パチン！"));
    m_btnClap->setToolTip(QStringLiteral("手をたたいて、音センサーに聞かせます"));
    grid->addWidget(m_btnClap, 1, 1);
    m_person = switchPair(panel,
                          grid,
                          2,
                          QStringLiteral("人"),
                          {{{"optPersonIn", QStringLiteral("いる")},
                            {"optPersonOut", QStringLiteral("いない")}}});
    m_usb = switchPair(panel,
                       grid,
                       3,
                       QStringLiteral("USB"),
                       {{{"optPlugIn", QStringLiteral("接続")},
                         {"optUnplug", QStringLiteral("取り外し")}}});
    m_power = switchPair(panel,
                         grid,
                         4,
                         QStringLiteral("電源"),
                         {{{"optPowerOn", QStringLiteral("オン")},
                           {"optPowerOff", QStringLiteral("オフ")}}});
    layout->addWidget(panel);
    layout->addSpacing(6);

    auto *logHeader = new QHBoxLayout;
    logHeader->addWidget(switchCaption(this, QStringLiteral("受け取ったデータ")));
    logHeader->addStretch(1);
    m_lblPort->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    logHeader->addWidget(m_lblPort);
    layout->addLayout(logHeader);

    m_lstLog->setObjectName(QStringLiteral("lstLog"));
    m_lstLog->setFont(japaneseFont(kSmallFontPt));
    m_lstLog->setFocusPolicy(Qt::NoFocus);
    m_lstLog->setSelectionMode(QAbstractItemView::NoSelection);
    m_lstLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Three line spacings plus the 8 px frame, so exactly kLogRows rows fit.
    m_lstLog->setFixedSize(kPictureSize.width(),
                           kLogRows * QFontMetrics(m_lstLog->font()).lineSpacing() + kLogFramePx);
    layout->addWidget(m_lstLog);

    // Clicks only call into the light; the show methods set the switches from the light's own
    // state whenever its signals arrive.
    connect(m_brightness, &QButtonGroup::idClicked, m_light, [this](int id) {
        m_light->setBright(id == 0);
    });
    connect(m_btnClap, &QPushButton::clicked, this, [this] {
        m_light->clap();
        // Clicked during a clap, the button would otherwise lose its look of being heard.
        showEnvironment();
    });
    connect(m_person, &QButtonGroup::idClicked, m_light, [this](int id) {
        m_light->setPersonPresent(id == 0);
    });
    // USB goes through plugClicked, which has to catch the error text a failed plug-in leaves.
    connect(m_usb, &QButtonGroup::idClicked, this, [this](int id) { plugClicked(id == 0); });
    connect(m_power, &QButtonGroup::idClicked, m_light, [this](int id) {
        m_light->setPowered(id == 0);
    });

    // Each signal of the light maps to the show method that redraws the matching part of the
    // window.
    connect(m_light, &VirtualLight::stateChanged, this, &frmLight::showState);
    connect(m_light, &VirtualLight::environmentChanged, this, &frmLight::showEnvironment);
    connect(m_light, &VirtualLight::plugChanged, this, &frmLight::showPlug);
    connect(m_light, &VirtualLight::powerChanged, this, &frmLight::showPower);
    connect(m_light, &VirtualLight::frameReceived, this, &frmLight::logFrame);

    // The starting state is shown by calling the show methods directly; showPower also runs
    // showState, filling the status lines.
    showEnvironment();
    showPlug(m_light->pluggedIn());
    showPower(m_light->powered());

    // As big as what it shows, whatever the fonts, so nothing overlaps; fixed before the window
    // exists, as a platform window may not take new size limits later.
    layout->activate();
    setFixedSize(sizeHint());
}

void frmLight::showState()
{
    // The picture gets only the colour here; power reaches it through showPower.
    m_picture->setColour(m_light->ledState().colour);
    m_lblStatus->setText(statusText(*m_light));
    m_lblReason->setText(reasonText(*m_light));
    m_lblRepeat->setText(repeatText(*m_light));
}

void frmLight::showEnvironment()
{
    const Environment environment = m_light->environment();
    // Checking a button in an exclusive group unchecks its partner, so this also undoes a position
    // the light did not take.
    m_brightness->button(environment.bright ? 0 : 1)->setChecked(true);
    m_person->button(environment.personPresent ? 0 : 1)->setChecked(true);
    // The clap button stays checked while any sound is heard, held or a clap still fading.
    m_btnClap->setChecked(environment.soundHeard);
}

void frmLight::showPlug(bool pluggedIn)
{
    m_usb->button(pluggedIn ? 0 : 1)->setChecked(true);
    m_picture->setPluggedIn(pluggedIn);
    // The port is what a teacher types after --port, so it is shown as it stands.
    if (pluggedIn)
        m_lblPort->setText(m_light->portPath());
    else if (!m_plugError.isEmpty())
        m_lblPort->setText(QStringLiteral("USB につなげません"));
    else
        m_lblPort->setText(QStringLiteral("USB が外れています"));
    // The system's reason is English: for the teacher, under a sentence of our own.
    m_lblPort->setToolTip(m_plugError.isEmpty()
                              ? QString()
                              : QStringLiteral("バーチャルライトをUSBにつなげませんでした。\n"
                                               "先生へ: ")
                                    + m_plugError);
}

void frmLight::showPower(bool powered)
{
    m_power->button(powered ? 0 : 1)->setChecked(true);
    m_picture->setPowered(powered);
    // Power changes what statusText and reasonText say, so the texts are refreshed along with it.
    showState();
}

void frmLight::plugClicked(bool plugIn)
{
    // Cleared first, so the label and tooltip show only this attempt's error; an unplug leaves it
    // empty.
    m_plugError.clear();
    if (plugIn)
        m_light->plugIn(&m_plugError);
    else
        m_light->unplug();
    // A failed plug-in raises no signal: the switch goes back to where the light is.
    showPlug(m_light->pluggedIn());
}

void frmLight::logFrame(const ReceivedFrame &frame)
{
    // Timestamped with the local clock at logging time, not with anything in the frame.
    auto *item = new QListWidgetItem(
        QStringLiteral("%1  %2").arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")),
                                     frameText(frame, m_light->hasProgram())));
    // Refused frames show in pink.
    if (!frame.accepted)
        item->setForeground(kRefusedPink);
    // Newest first: each entry goes on top, and the oldest fall off the bottom once the list
    // passes kLogCapacity.
    m_lstLog->insertItem(0, item);
    // takeItem hands the item back to the caller, so it has to be deleted here.
    while (m_lstLog->count() > kLogCapacity)
        delete m_lstLog->takeItem(m_lstLog->count() - 1);
}

} // namespace lumora::sim
