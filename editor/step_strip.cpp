/*
 * Builds and runs the strip of program steps. Each step column gets a repeat-marker panel, a step
 * number, a picture that takes colour tiles and a time selector, all on a content widget wider
 * than the strip that the horizontal scroll bar slides sideways. Drops, presses and gesture keys
 * come out as signals tagged with the part and the step, except arrow moves, which move the focus
 * inside the strip. showSteps fills every column from a program and nameSteps sets the spoken
 * names. One event filter on the strip and all its children handles wheel scrolling, scrolling the
 * focused part into view, Left and Right on the times, and drags onto the markers.
 */
#include "editor/step_strip.h"

#include "editor/spoken_names.h"
#include "editor/window_parts.h"
#include "widgets/accessible_control.h"
#include "widgets/artwork.h"
#include "widgets/fonts.h"
#include "widgets/marker_panel.h"
#include "widgets/text_up_down.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lumora {

namespace {

const QColor kStripBackground(76, 134, 195);

// A 458-pixel viewport on 1344 pixels of step columns.
constexpr QRect kContentGeometry(1, 1, 1344, 119);
constexpr QRect kScrollGeometry(0, 120, 459, 19);
constexpr int kScrollArrowStep = 7;
constexpr int kScrollTrackStep = 33;
constexpr int kWheelNotch = 120;     // eighths of a degree, one notch of a mouse wheel
constexpr double kStepPitch = 53.33; // pixels between step columns
constexpr int kFirstStepX = 34;
constexpr int kStepPictureY = 40;
constexpr int kStepPictureSide = 45;
constexpr QSize kMarkerPanelSize(22, 21);
constexpr int kMarkerPanelY = 13;
constexpr int kMarkerPanelOffsetX = -14;
constexpr int kStepNumberY = 19;
// The bold step numbers take 18 pixels from top to bottom in the window's face.
constexpr int kStepNumberHeight = 18;
constexpr int kTimeSelectorY = 91;
constexpr QSize kTimeSelectorSize(44, 21);
constexpr QSize kMarkerPictureSize(20, 19);
// When the focus moves, a little of the neighbouring step shows too, so the pupil sees where the
// strip goes on.
constexpr int kScrollMargin = 8;

int stepPictureX(int step)
{
    // Columns fall on the nearest whole pixel of an uneven pitch: step 0 sits at 34 and step 1 at
    // lround(87.33) = 87, so the gaps are 53 or 54 pixels.
    const int x = static_cast<int>(std::lround(kFirstStepX + kStepPitch * step));
    // The last column sits one pixel further right, as the strip was drawn.
    return step == kStepCount - 1 ? x + 1 : x;
}

} // namespace

StepStrip::StepStrip(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("picHolder"));
    setGeometry(kGeometry);
    setBackground(this, Qt::white);
    build();
}

void StepStrip::build()
{
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("picContent"));
    m_content->setGeometry(kContentGeometry);
    setBackground(m_content, kStripBackground);

    for (int i = 0; i < kStepCount; ++i) {
        const int x = stepPictureX(i);

        auto *marker = new Panel(m_content);
        marker->setObjectName(QStringLiteral("pnlCycle%1").arg(i));
        marker->setGeometry(QRect(QPoint(x + kMarkerPanelOffsetX, kMarkerPanelY), kMarkerPanelSize));
        marker->setBackColor(kStripBackground);
        // The panel accepts drops here, but the drag and drop events themselves are taken by
        // markerEvent through the event filter.
        marker->setAcceptDrops(true);
        marker->setFocusPolicy(Qt::StrongFocus);
        setAccessibleRole(marker, QAccessible::Button);
        connect(marker, &Panel::DblClick, this, [this, i] { emit markerDoubleClicked(i); });
        connect(marker,
                &Panel::MouseDown,
                this,
                [this, i, marker](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint at) {
                    // The press point is offset by the panel's image area and then mapped to
                    // screen coordinates before the window hears it.
                    emit pressed(Part::Marker,
                                 i,
                                 button,
                                 marker->mapToGlobal(marker->imageArea().topLeft() + at));
                });
        connect(marker,
                &Panel::KeyDown,
                this,
                [this, i](int key, Qt::KeyboardModifiers modifiers, bool *taken) {
                    const std::optional<KeyGesture> gesture = keyGestureOf(key, modifiers);
                    // Keys that are no gesture stay untaken, so the panel's own handling still
                    // sees them; arrow gestures move the focus here, and only the other gestures
                    // go to the window.
                    if (!gesture)
                        return;
                    *taken = true;
                    if (!move(Part::Marker, i, *gesture))
                        emit keyGesture(Part::Marker, i, *gesture);
                });
        m_markers[i] = marker;

        const QString number = QString::number(i + 1);
        // Steps 1 to 9 have one digit and get an 11-pixel label, the rest 21 pixels; centred over
        // the 45-pixel picture, a one-digit label starts 17 pixels in and a two-digit one 12.
        const int numberWidth = i < 9 ? 11 : 21;
        auto *label = new QLabel(number, m_content);
        label->setObjectName(QStringLiteral("lblNumber%1").arg(i));
        label->setFont(japaneseFont(12, true));
        label->setAlignment(Qt::AlignCenter);
        QPalette colours = label->palette();
        // The numbers take the strip's highlighted-text colour so that they stand out against the
        // strip's own background colour.
        colours.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
        label->setPalette(colours);
        label->setGeometry(x + (kStepPictureSide - numberWidth) / 2,
                           kStepNumberY,
                           numberWidth,
                           kStepNumberHeight);

        auto *picture = new DropPicture(m_content);
        picture->setObjectName(QStringLiteral("picAction%1").arg(i));
        picture->setGeometry(x, kStepPictureY, kStepPictureSide, kStepPictureSide);
        // The rule is looked up when a drag arrives, not when the picture is built, so
        // setDropRules may come after construction; with no rule set, every tile is allowed.
        picture->setDropRule([this, i](const std::optional<TileRef> &tile) {
            return m_pictureRule ? m_pictureRule(i, tile) : QString();
        });
        connect(picture, &DropPicture::dragJudged, this, &StepStrip::dragJudged);
        connect(picture, &DropPicture::dropped, this, [this, i](std::optional<TileRef> tile) {
            emit dropped(Part::Picture, i, tile);
        });
        connect(picture, &DropPicture::pressed, this, [this, i](Qt::MouseButton button, QPoint at) {
            emit pressed(Part::Picture, i, button, at);
        });
        connect(picture, &DropPicture::keyGesture, this, [this, i](KeyGesture gesture) {
            if (!move(Part::Picture, i, gesture))
                emit keyGesture(Part::Picture, i, gesture);
        });
        m_pictures[i] = picture;

        JRTextUpDown *time = createTimeSelector(m_content);
        time->setObjectName(QStringLiteral("UpDown1_%1").arg(i));
        time->setGeometry(QRect(QPoint(x, kTimeSelectorY), kTimeSelectorSize));
        time->setAlignment(2);
        // A time stays disabled until showSteps finds a colour on its step.
        time->setEnabled(false);
        // m_showing silences the changes showSteps itself makes; a value reached while an arrow is
        // held is reported as not settled, and the MouseUp that ends the spin is passed on as
        // timeSpinEnded.
        connect(time, &TextUpDown::valueChanged, this, [this, i, time](int value) {
            // An arrow held down spins on; it is one step when it is let go.
            if (!m_showing)
                emit timeChanged(i, value, !time->udVertical()->isRepeating());
        });
        connect(time->udVertical(), &SpinControl::MouseUp, this, &StepStrip::timeSpinEnded);
        m_times[i] = time;
    }

    m_scroll = new QScrollBar(Qt::Horizontal, this);
    m_scroll->setObjectName(QStringLiteral("HScroll1"));
    m_scroll->setGeometry(kScrollGeometry);
    // The scroll runs from 0 up to the amount by which the content is wider than the strip.
    m_scroll->setRange(0, kContentGeometry.width() - kGeometry.width());
    m_scroll->setSingleStep(kScrollArrowStep);
    m_scroll->setPageStep(kScrollTrackStep);
    // With tracking on, the content follows the thumb while it is dragged, not only when it is let
    // go.
    m_scroll->setTracking(true);
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    m_scroll->setAccessibleName(QStringLiteral("制御プログラムのスクロール"));
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int position) {
        // The content keeps its 1-pixel inset and shifts left by the scroll position: at 100 its
        // left edge sits at x = -99.
        m_content->move(kContentGeometry.left() - position, kContentGeometry.top());
    });

    // The wheel over any part of the strip scrolls it, also over a time box, whose own wheel
    // handling would change a time the pupil never meant to touch; the strip also hears where
    // the keyboard's focus goes, and the markers' drags.
    installEventFilter(this);
    // findChildren searches the whole tree, so the time selectors' inner spin and text widgets are
    // watched too; only widgets that exist at this point are watched.
    const QList<QWidget *> parts = findChildren<QWidget *>();
    for (QWidget *part : parts)
        part->installEventFilter(this);
}

void StepStrip::setDropRules(DropRule onPicture, DropRule onMarker)
{
    m_pictureRule = std::move(onPicture);
    m_markerRule = std::move(onMarker);
}

void StepStrip::showSteps(const LightProgram &program)
{
    // m_showing stays set for the whole refill, so the setValue calls on the times emit no
    // timeChanged.
    m_showing = true;
    const QPixmap blank = artworkPixmap(QStringLiteral("step_blank"), kTileSize);
    const QPixmap start = artworkPixmap(QStringLiteral("marker_start"), kMarkerPictureSize);
    const QPixmap end = artworkPixmap(QStringLiteral("marker_end"), kMarkerPictureSize);
    for (int i = 0; i < kStepCount; ++i) {
        const Step &step = program.steps[i];
        if (step.hasColour()) {
            // The step's colour, taken as an index into kStepArtwork, picks its picture.
            m_pictures[i]->setPixmap(
                artworkPixmap(QString::fromLatin1(kStepArtwork[static_cast<int>(step.colour)]),
                              kTileSize));
            m_times[i]->setEnabled(true);
            m_times[i]->setValue(step.timeIndex);
        } else {
            m_pictures[i]->setPixmap(blank);
            // The time is reset to kNoTime before it is disabled, so a blank step shows no
            // leftover time.
            m_times[i]->setValue(kNoTime);
            m_times[i]->setEnabled(false);
        }
        Panel *marker = m_markers[i];
        // Every mark the program holds is shown, also one a file brought where the placement
        // rules would not have put it.
        if (step.repeatMark.isStart())
            marker->setPicture(start);
        else if (step.repeatMark.isEnd())
            marker->setPicture(end);
        else
            marker->setPicture(QPixmap());
        // The fill is reset on every refill, whatever colour a marker had before.
        marker->setFillColor(Panel::systemWindowColour());
    }
    // Spoken names are rebuilt from the same program while m_showing is still set.
    nameSteps(program);
    m_showing = false;
}

void StepStrip::nameSteps(const LightProgram &program)
{
    for (int i = 0; i < kStepCount; ++i) {
        const Step &step = program.steps[i];
        const QString number = QStringLiteral("ステップ %1").arg(i + 1);
        // For step 3 with a colour, this reads as ステップ 3, then the colour's name and its time;
        // without a colour it reads ステップ 3、色なし.
        m_pictures[i]->setAccessibleName(
            step.hasColour()
                ? QStringLiteral("%1、%2、%3")
                      .arg(number, spokenColour(step.colour), spokenTime(step.timeIndex))
                : number + QStringLiteral("、色なし"));
        m_markers[i]->setAccessibleName(
            QStringLiteral("%1 のリピート、%2").arg(number, spokenMark(step.repeatMark)));
        const QString time = QStringLiteral("%1 の時間").arg(number);
        // The spin control's name carries the time only when the step has a colour; the text box
        // gets the bare label.
        m_times[i]->udVertical()->setAccessibleName(
            step.hasColour() ? QStringLiteral("%1、%2").arg(time, spokenTime(step.timeIndex))
                             : time);
        m_times[i]->TxtInside()->setAccessibleName(time);
    }
}

void StepStrip::focusPart(Part part, int step)
{
    // Out-of-range steps are ignored, so Left on the first step and Right on the last leave the
    // focus where it is.
    if (step < 0 || step >= kStepCount)
        return;
    // A disabled time cannot take focus, so the step's picture takes it instead; Down from a blank
    // picture therefore stays on that picture.
    if (part == Part::Time && !m_times[step]->isEnabled())
        part = Part::Picture;
    QWidget *target = part == Part::Marker    ? static_cast<QWidget *>(m_markers[step])
                      : part == Part::Picture ? static_cast<QWidget *>(m_pictures[step])
                                              : m_times[step]->udVertical();
    target->setFocus(Qt::OtherFocusReason);
}

QList<QWidget *> StepStrip::tabOrder() const
{
    QList<QWidget *> order;
    // For each step the order is marker, picture, time arrows; the scroll bar comes last.
    for (int i = 0; i < kStepCount; ++i)
        order << m_markers[i] << m_pictures[i] << m_times[i]->udVertical();
    order << m_scroll;
    return order;
}

bool StepStrip::timeSpinning() const
{
    // True while any time's arrow is held and repeating; null entries count as not spinning.
    return std::any_of(m_times.begin(), m_times.end(), [](const JRTextUpDown *time) {
        return time && time->udVertical()->isRepeating();
    });
}

// Handles only the arrow gestures and returns true for them even when the focus cannot go further,
// so an arrow at the strip's end, or Up on a marker or a time, is swallowed; any other gesture
// returns false for the caller to pass on.
bool StepStrip::move(Part part, int step, KeyGesture gesture)
{
    switch (gesture) {
    case KeyGesture::Left:
    case KeyGesture::Right:
        focusPart(part, step + (gesture == KeyGesture::Left ? -1 : 1));
        return true;
    case KeyGesture::Up:
        if (part == Part::Picture)
            focusPart(Part::Marker, step);
        return true;
    case KeyGesture::Down:
        if (part == Part::Marker)
            focusPart(Part::Picture, step);
        else if (part == Part::Picture)
            focusPart(Part::Time, step);
        return true;
    default:
        return false;
    }
}

void StepStrip::scrollByWheel(const QWheelEvent &wheel)
{
    // A touch pad reports the distance in pixels, a wheel in eighths of a degree; a notch of the
    // wheel moves as many single steps as the system's wheel setting says, as in any other
    // scrolled view. Either way the strip moves by whole single steps and keeps the rest.
    const bool pixels = !wheel.pixelDelta().isNull();
    const QPoint delta = pixels ? wheel.pixelDelta() : wheel.angleDelta();
    const int along = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    // Example: one wheel notch towards the pupil gives angleDelta y = -120, so with 3 scroll lines
    // that is 120 × 3/120 = 3 single steps to the right; a touch-pad pixel delta of -10 gives 10/7
    // ≈ 1.43 steps.
    const double stepsPerUnit = pixels ? 1.0 / m_scroll->singleStep()
                                       : std::max(1, QApplication::wheelScrollLines())
                                             / double(kWheelNotch);
    // Turning away from the pupil, or swiping towards the right, goes back towards step 1.
    const double steps = -along * stepsPerUnit;
    // A turn against the pending remainder drops that remainder, so a change of direction moves at
    // once instead of first paying back the old fraction.
    if (m_wheelStepsPending * steps < 0)
        m_wheelStepsPending = 0;
    m_wheelStepsPending += steps;
    // The cast truncates towards zero, so the remainder keeps the sign of the turn: 1.43 gives one
    // step now and keeps 0.43, and -1.43 gives one step back and keeps -0.43.
    const int whole = static_cast<int>(m_wheelStepsPending);
    m_wheelStepsPending -= whole;
    for (int i = 0; i < std::abs(whole); ++i)
        m_scroll->triggerAction(whole > 0 ? QAbstractSlider::SliderSingleStepAdd
                                          : QAbstractSlider::SliderSingleStepSub);
}

void StepStrip::scrollIntoView(QWidget *part)
{
    // The part's left edge in content coordinates, the same measure as the scroll value.
    const int left = part->mapTo(m_content, QPoint(0, 0)).x();
    const int right = left + part->width();
    // The visible width is the strip's width less its two 1-pixel borders.
    const int shown = kGeometry.width() - 2;
    int position = m_scroll->value();
    // Example: a part at 100 with the scroll at 120 moves the scroll to 92, which leaves 8 pixels
    // of the step before it in view; a part that already fits with its margins leaves the scroll
    // alone.
    if (left - kScrollMargin < position)
        position = left - kScrollMargin;
    else if (right + kScrollMargin > position + shown)
        position = right + kScrollMargin - shown;
    // Clamped, so that for parts at the first or last step, whose margin reaches past the content,
    // the scroll stops at its ends.
    m_scroll->setValue(std::clamp(position, m_scroll->minimum(), m_scroll->maximum()));
}

bool StepStrip::markerEvent(int step, QEvent *event)
{
    // The marker panels take the repeat tiles like the pictures take colours.
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *move = static_cast<QDragMoveEvent *>(event);
        // Both a drag entering and a drag moving over a marker ask the marker rule about the tile
        // in the mime data; answerDrag accepts or refuses from that answer, and dragJudged carries
        // the refusal, empty when the tile is allowed.
        const QString refusal = m_markerRule
                                    ? m_markerRule(step, tileFromMimeData(move->mimeData()))
                                    : QString();
        answerDrag(move, refusal);
        emit dragJudged(refusal);
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const std::optional<TileRef> tile = tileFromMimeData(drop->mimeData());
        // The drop is accepted only when no rule is set or the rule gives no refusal; dropped is
        // emitted either way.
        if (!m_markerRule || m_markerRule(step, tile).isEmpty())
            drop->acceptProposedAction();
        else
            drop->ignore();
        // The window asks the rule again, and says why where it refuses.
        emit dropped(Part::Marker, step, tile);
        return true;
    }
    // Returning true keeps the panel from also handling the drag or drop; any other event goes on
    // to the panel.
    default:
        return false;
    }
}

bool StepStrip::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel:
        // Every wheel event over the strip or any watched child is taken here and never reaches
        // that child.
        scrollByWheel(*static_cast<QWheelEvent *>(event));
        event->accept();
        return true;
    case QEvent::FocusIn:
        // Focus on the scroll bar, which is outside the content, neither scrolls the strip nor
        // moves the cursor.
        if (m_content->isAncestorOf(widget)) {
            scrollIntoView(widget);
            // m_cursor becomes the step that owns the focused part; a time's inner widgets count
            // through isAncestorOf.
            for (int i = 0; i < kStepCount; ++i) {
                if (widget == m_pictures[i] || widget == m_markers[i]
                    || m_times[i]->isAncestorOf(widget))
                    m_cursor = i;
            }
        }
        break;
    case QEvent::KeyPress: {
        // The time's arrows take Up and Down; Left and Right move along the strip, as they do
        // on the pictures, instead of changing a time the pupil is only passing.
        const auto *key = static_cast<QKeyEvent *>(event);
        const std::optional<KeyGesture> gesture = keyGestureOf(key->key(), key->modifiers());
        // A key that is no gesture also compares unequal to both, so every key other than Left and
        // Right goes on as usual.
        if (gesture != KeyGesture::Left && gesture != KeyGesture::Right)
            break;
        for (int i = 0; i < kStepCount; ++i) {
            // Only the time's arrow widget is redirected: Left or Right moves to the neighbouring
            // step's time, or to its picture when that time is disabled.
            if (watched == m_times[i]->udVertical()) {
                focusPart(Part::Time, i + (gesture == KeyGesture::Left ? -1 : 1));
                return true;
            }
        }
        break;
    }
    default:
        break;
    }
    // Markers get their drag and drop events from markerEvent; any other event on a marker,
    // including a focus or key event that broke out above, returns false there and reaches the
    // panel.
    for (int i = 0; i < kStepCount; ++i) {
        if (watched == m_markers[i])
            return markerEvent(i, event);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lumora
