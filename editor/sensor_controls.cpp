/*
 * Builds the editor's sensor area on the main window's client widget and turns what the pupil does
 * there into signals. The area has three parts: light control A, with four draggable light tiles,
 * four drop cells forming two conditions and a sensitivity slider; panel B, with the sound
 * switches, their indicators and a slider; and panel C, with the infrared switches and their
 * indicators. Each tile and each cell reports drops, presses and key gestures together with its
 * index. showSensors then redraws every part from a SensorSettings and renames it for screen
 * readers. tabOrder() hands the window the keyboard order of these controls.
 */
#include "editor/sensor_controls.h"

#include "editor/spoken_names.h"
#include "editor/window_parts.h"
#include "widgets/artwork.h"
#include "widgets/fonts.h"
#include "widgets/picture_slider.h"

#include <QFontMetrics>
#include <QLabel>

namespace lumora {

namespace {

// Left edges of the four rounded frames in control A, each kSensorFrameSize wide.
constexpr std::array<int, 4> kSensorFrameX = {9, 139, 269, 400};
constexpr int kSensorFrameY = 295;
constexpr QSize kSensorFrameSize(124, 57);
// Left edges of light tiles 0 to 3, which sit in the first two frames.
constexpr std::array<int, 4> kLightTileX = {20, 74, 149, 205};
// Left edges of drop cells 0 to 3; cells 0 and 1 form condition 1, and cells 2 and 3 form
// condition 2.
constexpr std::array<int, 4> kConditionCellX = {277, 338, 407, 469};
constexpr int kSensorTileY = 300;
constexpr QSize kDragImageSize(32, 32);

// Pictures of the light tiles "a", "b", "c", "d", and of an empty detection or reaction cell.
constexpr std::array<const char *, 4> kLightTileArtwork = {"light_bright",
                                                           "light_dark",
                                                           "light_on",
                                                           "light_off"};
constexpr const char *kEmptyDetectionCell = "cell_detection_empty";
constexpr const char *kEmptyReactionCell = "cell_reaction_empty";

// Even cells are detection cells and odd cells are reaction cells, so cells 0 and 2 get the empty
// detection picture.
QPixmap emptyCellPicture(int cell)
{
    return tilePicture(cell % 2 == 0 ? kEmptyDetectionCell : kEmptyReactionCell);
}

// A cell's condition number and role come from its index: cell 3 gives 3 / 2 + 1 = 2 and, being
// odd, the LED reaction heading.
QString cellHeading(int cell)
{
    return QStringLiteral("条件 %1 の%2")
        .arg(cell / 2 + 1)
        .arg(cell % 2 == 0 ? QStringLiteral("光センサー感知") : QStringLiteral("ＬＥＤ反応"));
}

} // namespace

// `tile` must lie in 0 to 3: it indexes a four-entry array with no check.
QString lightTileWord(int tile)
{
    static const std::array<QString, 4> words = {QStringLiteral("明るい"),
                                                 QStringLiteral("暗い"),
                                                 QStringLiteral("点灯"),
                                                 QStringLiteral("消灯")};
    return words[tile];
}

// Control A comes first because it creates the cells, tiles and light slider that showSensors and
// tabOrder rely on.
SensorControls::SensorControls(QWidget *client)
    : QObject(client)
{
    buildControlA(client);
    buildPanelB(client);
    buildPanelC(client);
}

// Every slider made here sends its MouseUp to sliderLetGo, and each one is given its maximum
// before its minimum.
cpvSlider *SensorControls::slider(
    QWidget *parent, const char *name, bool vertical, int minimum, int maximum)
{
    auto *slider = new cpvSlider(parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setBackColor(kWindowBackground);
    slider->setOrientation(vertical ? cpvSlider::kVertical : cpvSlider::kHorizontal);
    slider->setRailStyle(cpvSlider::kRailStylePicture);
    slider->setRailPicture(artworkPixmap(vertical ? QStringLiteral("slider_rail_vertical")
                                                  : QStringLiteral("slider_rail_horizontal")));
    slider->setSliderIcon(artworkPixmap(QStringLiteral("slider_thumb")));
    slider->setMax(maximum);
    slider->setMin(minimum);
    connect(slider, &cpvSlider::MouseUp, this, &SensorControls::sliderLetGo);
    return slider;
}

void SensorControls::buildControlA(QWidget *client)
{
    caption(client, QStringLiteral("センサー制御 Ａ"), QRect(18, 259, 200, 16), 9.75);
    const std::array<QString, 4> headings = {QStringLiteral("光センサー感知"),
                                             QStringLiteral("ＬＥＤ反応"),
                                             QStringLiteral("条件 1"),
                                             QStringLiteral("条件 2")};
    // One frame per heading: two for the tile groups and one per condition, each caption lying
    // above its frame at y 276.
    for (int f = 0; f < 4; ++f) {
        auto *frame = new RoundedFrame(client);
        frame->setGeometry(QRect(QPoint(kSensorFrameX[f], kSensorFrameY), kSensorFrameSize));
        caption(client,
                headings[f],
                QRect(kSensorFrameX[f], 276, kSensorFrameSize.width(), 16),
                9.75,
                Qt::AlignHCenter);
    }

    for (int t = 0; t < 4; ++t) {
        // The tile carries its family and index in its TileRef, so a drop tells the cell which
        // light tile arrived.
        auto *tile = new DragTile({TileRef::Family::Light, t}, client);
        tile->setObjectName(QStringLiteral("picLedA%1").arg(t));
        tile->setPixmap(tilePicture(kLightTileArtwork[t]));
        tile->setDragArtwork(QString::fromLatin1(kLightTileArtwork[t]), kDragImageSize);
        tile->setGeometry(kLightTileX[t], kSensorTileY, 46, 46);
        // Left and Right move the focus to the neighbouring tile. On tile 0 or tile 3 the move
        // runs off the row, so nothing changes, yet the gesture is still consumed and not emitted.
        connect(tile, &DragTile::keyGesture, this, [this, t](KeyGesture gesture) {
            if (gesture == KeyGesture::Left || gesture == KeyGesture::Right) {
                const int next = t + (gesture == KeyGesture::Left ? -1 : 1);
                if (next >= 0 && next < int(m_lightTiles.size()))
                    m_lightTiles[next]->setFocus(Qt::OtherFocusReason);
                return;
            }
            // Every other gesture goes out together with the tile's index.
            emit tileKeyGesture(t, gesture);
        });
        m_lightTiles[t] = tile;
    }

    for (int c = 0; c < kLightSlotCount; ++c) {
        auto *cell = new DropPicture(client);
        cell->setObjectName(QStringLiteral("picActionA%1").arg(c));
        cell->setGeometry(kConditionCellX[c], kSensorTileY, 46, 46);
        // The cell asks the rule set from outside, passing its own index; with no rule set it
        // returns an empty string.
        cell->setDropRule([this, c](const std::optional<TileRef> &tile) {
            return m_cellRule ? m_cellRule(c, tile) : QString();
        });
        connect(cell, &DropPicture::dragJudged, this, &SensorControls::dragJudged);
        connect(cell, &DropPicture::dropped, this, [this, c](std::optional<TileRef> tile) {
            emit cellDropped(c, tile);
        });
        connect(cell, &DropPicture::pressed, this, [this, c](Qt::MouseButton button, QPoint at) {
            emit cellPressed(c, button, at);
        });
        // Same neighbour moves as the tiles, kept within the four cells.
        connect(cell, &DropPicture::keyGesture, this, [this, c](KeyGesture gesture) {
            if (gesture == KeyGesture::Left || gesture == KeyGesture::Right) {
                const int next = c + (gesture == KeyGesture::Left ? -1 : 1);
                if (next >= 0 && next < kLightSlotCount)
                    m_cells[next]->setFocus(Qt::OtherFocusReason);
                return;
            }
            emit cellKeyGesture(c, gesture);
        });
        m_cells[c] = cell;
        // Only even cells get a sign, placed in the gap after the cell. For cell 0 the box starts
        // at x 277 + 46 = 323 and is 338 - 277 - 46 = 15 wide; for cell 2 it starts at x 453 and
        // is 16 wide.
        if (c % 2 == 0) {
            // The "+" between the two cells of a condition.
            QLabel *plus = caption(client,
                                   QStringLiteral("+"),
                                   QRect(kConditionCellX[c] + 46,
                                         kSensorTileY + 10,
                                         kConditionCellX[c + 1] - kConditionCellX[c] - 46,
                                         26),
                                   15.75,
                                   Qt::AlignCenter);
            // In the window's own face: a Latin face only for the sign would cost the start-up
            // a font of its own and its fallback search. A face may draw a wider "+" than the
            // gap between the cells; then the box reaches over the cells' edges, and lets their
            // clicks and drops through.
            const int overhang = QFontMetrics(plus->font())
                                     .boundingRect(plus->rect(), Qt::AlignCenter, plus->text())
                                     .width()
                                 - plus->width();
            // The width the font needs minus the box's width; a positive result means the "+"
            // would be clipped.
            if (overhang > 0) {
                // Rounds up and widens both sides: an overhang of 3 gives a side of 2, so the box
                // grows by 4 and stays centred.
                const int side = (overhang + 1) / 2;
                plus->setGeometry(plus->geometry().adjusted(-side, 0, side, 0));
                // Because the widened box now covers part of the cells, it lets mouse events pass
                // to them.
                plus->setAttribute(Qt::WA_TransparentForMouseEvents);
            }
        }
    }

    caption(client, QStringLiteral("感度"), QRect(536, 257, 40, 16), 9.75);
    auto *frame = new RoundedFrame(client);
    frame->setGeometry(531, 272, 73, 87);
    caption(client, QStringLiteral("+3"), QRect(535, 277, 18, 14), 8.25, Qt::AlignRight);
    caption(client, QStringLiteral("0"), QRect(535, 310, 18, 14), 8.25, Qt::AlignRight);
    caption(client, QStringLiteral("-3"), QRect(535, 342, 18, 14), 8.25, Qt::AlignRight);

    m_lightSlider = slider(client, "cpvSlider1_1", true, kMinLightSensitivity, kMaxLightSensitivity);
    m_lightSlider->setGeometry(554, 275, 36, 83);
    // The second value is true for a change made without a drag, and false for each step while the
    // thumb is dragged.
    connect(m_lightSlider, &cpvSlider::ValueChanged, this, [this](int value) {
        // A drag is one step, taken when the thumb is let go.
        emit lightSensitivityChanged(value, !m_lightSlider->dragging());
    });

    // One-pixel line across the window that divides control A from panels B and C.
    rule(client, QRect(11, 363, 598, 1));
}

// Every rectangle in panels B and C is relative to its panel, not to the client widget.
void SensorControls::buildPanelB(QWidget *client)
{
    m_panelB = new QWidget(client);
    m_panelB->setObjectName(QStringLiteral("picB"));
    m_panelB->setGeometry(9, 367, 307, 95);
    setBackground(m_panelB, kWindowBackground);

    caption(m_panelB, QStringLiteral("センサー制御 B"), QRect(11, -1, 102, 14));
    caption(m_panelB, QStringLiteral("音センサースイッチ"), QRect(11, 13, 125, 14));
    (new RoundedFrame(m_panelB))->setGeometry(7, 28, 138, 56);
    // Indicator 0 stands beside the on switch and indicator 1 beside the off switch; showSensors
    // gives them their pictures.
    m_soundIndicator[0] = picture(m_panelB, {}, QRect(23, 41, 29, 14));
    m_soundIndicator[0]->setObjectName(QStringLiteral("PicSoundopt1"));
    m_soundIndicator[1] = picture(m_panelB, {}, QRect(23, 60, 28, 14));
    m_soundIndicator[1]->setObjectName(QStringLiteral("PicSoundopt2"));

    m_soundOn = new SwitchButton(artworkPixmap(QStringLiteral("switch_on_raised")),
                                 artworkPixmap(QStringLiteral("switch_on_pressed")),
                                 m_panelB);
    m_soundOn->setObjectName(QStringLiteral("PicSound0"));
    m_soundOn->setGeometry(56, 39, 65, 17);
    connect(m_soundOn, &SwitchButton::clicked, this, [this] { emit soundSwitchChosen(true); });
    m_soundOff = new SwitchButton(artworkPixmap(QStringLiteral("switch_off_raised")),
                                  artworkPixmap(QStringLiteral("switch_off_pressed")),
                                  m_panelB);
    m_soundOff->setObjectName(QStringLiteral("PicSound1"));
    m_soundOff->setGeometry(56, 60, 65, 17);
    connect(m_soundOff, &SwitchButton::clicked, this, [this] { emit soundSwitchChosen(false); });
    // Joins the two switches under one spoken name.
    SwitchButton::pair(m_soundOn, m_soundOff, QStringLiteral("音センサー"));
    // Only the on switch's keyboardToggle is connected, matching tabOrder(), which lists the on
    // switches and neither off switch.
    connect(m_soundOn, &SwitchButton::keyboardToggle, this, &SensorControls::soundSwitchTurned);

    // Tall enough for the face's line, and still clear of the frame below.
    caption(m_panelB, QStringLiteral("感度"), QRect(163, 12, 28, 14));
    (new RoundedFrame(m_panelB))->setGeometry(159, 27, 133, 56);
    caption(m_panelB, QStringLiteral("-5"), QRect(179, 29, 16, 12), 8.25);
    caption(m_panelB, QStringLiteral("0"), QRect(224, 31, 10, 12), 8.25);
    caption(m_panelB, QStringLiteral("+5"), QRect(263, 30, 16, 12), 8.25);

    m_soundSlider = slider(m_panelB,
                           "cpvSlider1_0",
                           false,
                           kMinSoundSensitivity,
                           kMaxSoundSensitivity);
    // Set before the ValueChanged connection below is made, so this initial value sends no
    // soundSensitivityChanged.
    m_soundSlider->setValue(0);
    m_soundSlider->setGeometry(168, 43, 117, 36);
    connect(m_soundSlider, &cpvSlider::ValueChanged, this, [this](int value) {
        emit soundSensitivityChanged(value, !m_soundSlider->dragging());
    });
}

void SensorControls::buildPanelC(QWidget *client)
{
    m_panelC = new QWidget(client);
    m_panelC->setObjectName(QStringLiteral("picC"));
    m_panelC->setGeometry(324, 367, 307, 93);
    setBackground(m_panelC, kWindowBackground);

    caption(m_panelC, QStringLiteral("センサー制御 C"), QRect(16, 8, 102, 16));
    caption(m_panelC, QStringLiteral("赤外線センサースイッチ"), QRect(4, 45, 132, 20));
    (new RoundedFrame(m_panelC))->setGeometry(141, 26, 138, 58);
    m_infraredIndicator[0] = picture(m_panelC, {}, QRect(160, 41, 29, 19));
    m_infraredIndicator[0]->setObjectName(QStringLiteral("PicRayopt1"));
    m_infraredIndicator[1] = picture(m_panelC, {}, QRect(160, 60, 28, 19));
    m_infraredIndicator[1]->setObjectName(QStringLiteral("PicRayopt2"));

    m_infraredOn = new SwitchButton(artworkPixmap(QStringLiteral("switch_on_raised")),
                                    artworkPixmap(QStringLiteral("switch_on_pressed")),
                                    m_panelC);
    m_infraredOn->setObjectName(QStringLiteral("PicRay0"));
    m_infraredOn->setGeometry(192, 39, 65, 17);
    connect(m_infraredOn, &SwitchButton::clicked, this, [this] { emit infraredSwitchChosen(true); });
    m_infraredOff = new SwitchButton(artworkPixmap(QStringLiteral("switch_off_raised")),
                                     artworkPixmap(QStringLiteral("switch_off_pressed")),
                                     m_panelC);
    m_infraredOff->setObjectName(QStringLiteral("PicRay1"));
    m_infraredOff->setGeometry(192, 60, 65, 17);
    connect(m_infraredOff, &SwitchButton::clicked, this, [this] {
        emit infraredSwitchChosen(false);
    });
    // Same pairing and keyboard wiring as the sound switches in panel B.
    SwitchButton::pair(m_infraredOn, m_infraredOff, QStringLiteral("赤外線センサー"));
    connect(m_infraredOn,
            &SwitchButton::keyboardToggle,
            this,
            &SensorControls::infraredSwitchTurned);
}

// A light slot whose lightTileIndex is negative shows the empty picture that suits its cell, and
// any other slot shows that tile's picture. The indicator states are also stored in members, and
// each pair shows selected on exactly one side.
void SensorControls::showSensors(const SensorSettings &sensors)
{
    for (int c = 0; c < kLightSlotCount; ++c) {
        const int tile = lightTileIndex(sensors.lightSlots[c]);
        m_cells[c]->setPixmap(tile >= 0 ? tilePicture(kLightTileArtwork[tile])
                                        : emptyCellPicture(c));
    }
    m_lightSlider->setValue(sensors.lightSensitivity);
    m_soundSlider->setValue(sensors.soundSensitivity);

    const QPixmap selected = artworkPixmap(QStringLiteral("indicator_selected"));
    const QPixmap unselected = artworkPixmap(QStringLiteral("indicator_unselected"));
    m_soundIndicatorOn = sensors.soundOn;
    m_soundIndicator[0]->setPixmap(sensors.soundOn ? selected : unselected);
    m_soundIndicator[1]->setPixmap(sensors.soundOn ? unselected : selected);
    m_infraredIndicatorOn = sensors.infraredOn;
    m_infraredIndicator[0]->setPixmap(sensors.infraredOn ? selected : unselected);
    m_infraredIndicator[1]->setPixmap(sensors.infraredOn ? unselected : selected);
    m_soundOn->setSelected(sensors.soundOn);
    m_soundOff->setSelected(!sensors.soundOn);
    m_infraredOn->setSelected(sensors.infraredOn);
    m_infraredOff->setSelected(!sensors.infraredOn);
    nameSensors(sensors);
}

// Cell 1 holding tile 2 reads "条件 1 のＬＥＤ反応、点灯"; an empty slot uses "なし" in place of the tile word.
void SensorControls::nameSensors(const SensorSettings &sensors)
{
    for (int c = 0; c < kLightSlotCount; ++c) {
        const int tile = lightTileIndex(sensors.lightSlots[c]);
        m_cells[c]->setAccessibleName(
            QStringLiteral("%1、%2").arg(cellHeading(c),
                                         tile >= 0 ? lightTileWord(tile) : QStringLiteral("なし")));
    }
    m_lightSlider->setAccessibleName(
        QStringLiteral("明るさの感度 %1").arg(signedNumber(sensors.lightSensitivity)));
    m_soundSlider->setAccessibleName(
        QStringLiteral("音の感度 %1").arg(signedNumber(sensors.soundSensitivity)));
}

// Order: tiles 0 to 3, cells 0 to 3, the light slider, the sound on switch, the sound slider, then
// the infrared on switch.
QList<QWidget *> SensorControls::tabOrder() const
{
    QList<QWidget *> order;
    for (DragTile *tile : m_lightTiles)
        order << tile;
    for (DropPicture *cell : m_cells)
        order << cell;
    order << m_lightSlider << m_soundOn << m_soundSlider << m_infraredOn;
    return order;
}

// True while either slider's thumb is held, when the sensitivity signals send false as their
// second value.
bool SensorControls::sliderDragging() const
{
    return m_lightSlider->dragging() || m_soundSlider->dragging();
}

} // namespace lumora
