/*
 * Turns key presses into the editor's few gestures, writes tiles into drag data and reads them
 * back, and paints the small picture controls. A DragTile starts a drag on a left-button press and
 * carries its tile as "family:index" text. A DropPicture judges that same text with one rule on
 * enter, move and drop, so the cursor and the outcome agree. Keys on either picture go through
 * keyGestureOf and come out as a keyGesture signal, or go on to QLabel. SwitchButton halves must
 * be joined by pair, after which the on half holds the focus, the name and the checked state for
 * both.
 */
#include "editor/editor_controls.h"

#include "widgets/accessible_control.h"
#include "widgets/artwork.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>

namespace lumora {

namespace {

// Both the writer and the reader use this type, so a drag from any other source reads as no tile.
const QString kTileMimeType = QStringLiteral("application/x-lumora-tile");

} // namespace

std::optional<KeyGesture> keyGestureOf(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad flag is dropped so that keypad Enter and keypad arrows count as unmodified; for
    // example, Key_Enter with KeypadModifier gives Activate.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    // Shift+F10 is the only gesture with a modifier, so it is checked before the rule that sends
    // any held modifier away; Shift+Left gives nullopt.
    if (key == Qt::Key_F10 && held == Qt::ShiftModifier)
        return KeyGesture::Menu;
    if (held != Qt::NoModifier)
        return std::nullopt;
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return KeyGesture::Activate;
    case Qt::Key_Escape:
        return KeyGesture::Cancel;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        return KeyGesture::Clear;
    case Qt::Key_Menu:
        return KeyGesture::Menu;
    case Qt::Key_Left:
        return KeyGesture::Left;
    case Qt::Key_Right:
        return KeyGesture::Right;
    case Qt::Key_Up:
        return KeyGesture::Up;
    case Qt::Key_Down:
        return KeyGesture::Down;
    default:
        return std::nullopt;
    }
}

namespace {

// Hands a key to whoever listens for its gesture; a key no gesture means goes its usual way.
template<typename Control>
bool sendKeyGesture(Control *control, QKeyEvent *event)
{
    const std::optional<KeyGesture> gesture = keyGestureOf(event->key(), event->modifiers());
    if (!gesture)
        return false;
    // Accepting stops the key from travelling on to the parent widget once a gesture has claimed
    // it.
    event->accept();
    emit control->keyGesture(*gesture);
    return true;
}

} // namespace

QMimeData *tileMimeData(const TileRef &tile)
{
    auto *data = new QMimeData;
    const QString family = tile.family == TileRef::Family::Palette ? QStringLiteral("palette")
                                                                   : QStringLiteral("light");
    // For example, palette tile 3 becomes the UTF-8 bytes "palette:3".
    data->setData(kTileMimeType, QStringLiteral("%1:%2").arg(family).arg(tile.index).toUtf8());
    return data;
}

std::optional<TileRef> tileFromMimeData(const QMimeData *data)
{
    if (!data || !data->hasFormat(kTileMimeType))
        return std::nullopt;
    // Exactly one colon is allowed; "palette:3:x" splits into three parts and is refused.
    const QList<QByteArray> parts = data->data(kTileMimeType).split(':');
    if (parts.size() != 2)
        return std::nullopt;
    bool ok = false;
    // An empty or non-numeric index leaves ok false, and the data reads as no tile.
    const int index = parts[1].toInt(&ok);
    if (!ok)
        return std::nullopt;
    // Palette indices run from 0 to kRepeatEndTile inclusive, and light indices from 0 to 3;
    // anything outside these ranges is no tile.
    if (parts[0] == "palette" && index >= 0 && index <= kRepeatEndTile)
        return TileRef{TileRef::Family::Palette, index};
    if (parts[0] == "light" && index >= 0 && index < 4)
        return TileRef{TileRef::Family::Light, index};
    return std::nullopt;
}

DragTile::DragTile(const TileRef &tile, QWidget *parent)
    : QLabel(parent)
    , m_tile(tile)
    , m_focusCue(new FocusCue(this))
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleRole(this, QAccessible::Button);
}

void DragTile::setCarried(bool carried)
{
    m_carried = carried;
    // Repainting makes the lifted-out overlay appear or vanish at once.
    update();
}

void DragTile::keyPressEvent(QKeyEvent *event)
{
    if (!sendKeyGesture(this, event))
        QLabel::keyPressEvent(event);
}

void DragTile::paintEvent(QPaintEvent *event)
{
    // The label's picture is drawn first, then the overlay, and the focus frame goes last so that
    // it stays visible over the pale fill.
    QLabel::paintEvent(event);
    QPainter painter(this);
    if (m_carried) {
        // Lifted out: the place it left is pale, edged with the dashes of a cut-out.
        painter.fillRect(rect(), QColor(255, 255, 255, 150));
        painter.setPen(QPen(Qt::white, 2, Qt::DashLine));
        // Insetting by one pixel keeps the whole 2-pixel dashed pen inside the widget.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    if (m_focusCue->shown())
        drawFocusFrame(painter, QRectF(rect()));
}

QPixmap DragTile::dragImage() const
{
    // With no artwork name the pixmap is null, and the drag then goes without an image or a hot
    // spot.
    return m_dragArtwork.isEmpty() ? QPixmap() : artworkPixmap(m_dragArtwork, m_dragSize);
}

void DragTile::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    // The drag begins with the press, as the pupil expects from a tile to pick up.
    auto *drag = new QDrag(this);
    drag->setMimeData(tileMimeData(m_tile));
    if (const QPixmap image = dragImage(); !image.isNull()) {
        drag->setPixmap(image);
        const QSizeF size = image.deviceIndependentSize();
        // The hot spot is in device-independent pixels, so a 64x48 image is held at (32,24) at any
        // screen scale.
        drag->setHotSpot(QPoint(int(size.width() / 2), int(size.height() / 2)));
    }
    // The drag runs an event loop of its own until the drop; meanwhile the window must not
    // take another program in under the tile.
    ++s_dragsUnderway;
    // The guard lowers the count on every way out of this function, so isDragging cannot stay true
    // after exec returns.
    const auto dragEnded = qScopeGuard([] { --s_dragsUnderway; });
    // Only a copy is offered, and DropPicture takes it with acceptProposedAction.
    drag->exec(Qt::CopyAction);
}

void answerDrag(QDragMoveEvent *event, const QString &refusal)
{
    if (refusal.isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

DropPicture::DropPicture(QWidget *parent)
    : QLabel(parent)
    , m_focusCue(new FocusCue(this))
{
    // Without this, none of the drag events below reach the widget.
    setAcceptDrops(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleRole(this, QAccessible::Button);
}

void DropPicture::keyPressEvent(QKeyEvent *event)
{
    if (!sendKeyGesture(this, event))
        QLabel::keyPressEvent(event);
}

void DropPicture::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (m_focusCue->shown()) {
        QPainter painter(this);
        drawFocusFrame(painter, QRectF(rect()));
    }
}

QString DropPicture::refusalFor(const QMimeData *data) const
{
    // With no rule the refusal is empty, so even a drag of no tile is taken; a rule receives
    // nullopt for such drags.
    return m_rule ? m_rule(tileFromMimeData(data)) : QString();
}

void DropPicture::dragEnterEvent(QDragEnterEvent *event)
{
    // QDragEnterEvent is a QDragMoveEvent, so entering is judged exactly as moving is, and the
    // first cursor is already right.
    dragMoveEvent(event);
}

void DropPicture::dragMoveEvent(QDragMoveEvent *event)
{
    const QString refusal = refusalFor(event->mimeData());
    answerDrag(event, refusal);
    // This is emitted on every move, even when the answer has not changed.
    emit dragJudged(refusal);
}

void DropPicture::dropEvent(QDropEvent *event)
{
    // A drop normally never follows a refused move; one that does anyway is refused alike.
    const QString refusal = refusalFor(event->mimeData());
    if (!refusal.isEmpty()) {
        event->ignore();
        emit dragJudged(refusal);
        return;
    }
    event->acceptProposedAction();
    // The data is parsed again here and may be nullopt when the rule, or the lack of one, took a
    // drag that is not a tile.
    emit dropped(tileFromMimeData(event->mimeData()));
}

void DropPicture::mousePressEvent(QMouseEvent *event)
{
    // Every mouse button is reported, and the press is not passed on to QLabel.
    emit pressed(event->button(), event->globalPosition().toPoint());
}

SwitchButton::SwitchButton(const QPixmap &dark, const QPixmap &lit, QWidget *parent)
    : QAbstractButton(parent)
    , m_dark(dark)
    , m_lit(lit)
    , m_focusCue(new FocusCue(this))
{
    setFocusPolicy(Qt::StrongFocus);
}

void SwitchButton::pair(SwitchButton *on, SwitchButton *off, const QString &sensor)
{
    on->m_sensor = sensor;
    on->m_other = off;
    on->m_isOnHalf = true;
    // The "off" half is ringed with the "on" half, which holds the focus for both.
    connect(on->m_focusCue, &FocusCue::changed, off, qOverload<>(&QWidget::update));
    off->m_sensor = sensor;
    off->m_other = on;
    setAccessibleRole(on, QAccessible::CheckBox);
    setAccessibleRole(off, QAccessible::Button);
    // The keyboard reaches "off" through the "on" half's Space: one Tab stop for one switch.
    off->setFocusPolicy(Qt::NoFocus);
    on->nameSwitch();
    off->nameSwitch();
}

void SwitchButton::nameSwitch()
{
    // A button never passed to pair has neither flag set, so it gets no name.
    if (m_isOnHalf) {
        const bool on = m_selected;
        setText(m_sensor + (on ? QStringLiteral("、オン") : QStringLiteral("、オフ")));
        setAccessibleName(text());
        setAccessibleChecked(this, on);
    } else if (m_other) {
        setText(m_sensor + QStringLiteral("をオフにする"));
        setAccessibleName(text());
    }
}

void SwitchButton::setSelected(bool selected)
{
    m_selected = selected;
    nameSwitch();
    update();
}

QSize SwitchButton::sizeHint() const
{
    // Only the dark picture sets the size; the lit one is drawn at the same origin.
    return m_dark.deviceIndependentSize().toSize();
}

void SwitchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPixmap &shown = pixmap();
    painter.drawPixmap(0, 0, shown);
    // The switch has the focus on its "on" half, and both halves are ringed: one switch. White,
    // as the lit half is itself yellow.
    const SwitchButton *focused = m_isOnHalf ? this : m_other;
    if (focused && focused->m_focusCue->shown()) {
        const QSizeF size = shown.deviceIndependentSize();
        const QRectF around = QRectF(QPointF(0, 0), size);
        // A radius of half the height makes the ends fully round.
        drawFocusFrame(painter, around, around.height() / 2, Qt::white);
    }
}

void SwitchButton::mousePressEvent(QMouseEvent *event)
{
    m_held = true;
    update();
    event->accept();
}

void SwitchButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A release that follows no press on this button is ignored.
    if (!m_held)
        return;
    m_held = false;
    update();
    // Letting go outside the button unlights it without a click, so sliding off cancels the press.
    if (rect().contains(event->position().toPoint()))
        click();
}

void SwitchButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter as well as Space: a pupil tries Enter first.
        event->accept();
        // The on half leaves the turning over to whoever listens for keyboardToggle, instead of
        // clicking itself.
        if (m_isOnHalf)
            emit keyboardToggle();
        else
            click();
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

void RoundedFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
    constexpr qreal kCornerRadius = 8.0;
    // Insetting by half a pixel puts the 1-pixel line on pixel centres, so antialiasing keeps it
    // sharp.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                            kCornerRadius,
                            kCornerRadius);
}

void RuleLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
}

} // namespace lumora
