#include "editor/editor_controls.h"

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

const QString kTileMimeType = QStringLiteral("application/x-lumora-tile");

} // namespace

QMimeData *tileMimeData(const TileRef &tile)
{
    auto *data = new QMimeData;
    const QString family = tile.family == TileRef::Family::Palette ? QStringLiteral("palette")
                                                                   : QStringLiteral("light");
    data->setData(kTileMimeType, QStringLiteral("%1:%2").arg(family).arg(tile.index).toUtf8());
    return data;
}

std::optional<TileRef> tileFromMimeData(const QMimeData *data)
{
    if (!data || !data->hasFormat(kTileMimeType))
        return std::nullopt;
    const QList<QByteArray> parts = data->data(kTileMimeType).split(':');
    if (parts.size() != 2)
        return std::nullopt;
    bool ok = false;
    const int index = parts[1].toInt(&ok);
    if (!ok)
        return std::nullopt;
    if (parts[0] == "palette" && index >= 0 && index <= kRepeatEndTile)
        return TileRef{TileRef::Family::Palette, index};
    if (parts[0] == "light" && index >= 0 && index < 4)
        return TileRef{TileRef::Family::Light, index};
    return std::nullopt;
}

DragTile::DragTile(const TileRef &tile, QWidget *parent)
    : QLabel(parent)
    , m_tile(tile)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QPixmap DragTile::dragImage() const
{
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
        drag->setHotSpot(QPoint(int(size.width() / 2), int(size.height() / 2)));
    }
    // The drag runs an event loop of its own until the drop; meanwhile the window must not
    // take another program in under the tile.
    ++s_dragsUnderway;
    const auto dragEnded = qScopeGuard([] { --s_dragsUnderway; });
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
{
    setAcceptDrops(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QString DropPicture::refusalFor(const QMimeData *data) const
{
    return m_rule ? m_rule(tileFromMimeData(data)) : QString();
}

void DropPicture::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void DropPicture::dragMoveEvent(QDragMoveEvent *event)
{
    const QString refusal = refusalFor(event->mimeData());
    answerDrag(event, refusal);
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
    emit dropped(tileFromMimeData(event->mimeData()));
}

void DropPicture::mousePressEvent(QMouseEvent *event)
{
    emit pressed(event->button(), event->globalPosition().toPoint());
}

SwitchButton::SwitchButton(const QString &name,
                           const QPixmap &dark,
                           const QPixmap &lit,
                           QWidget *parent)
    : QAbstractButton(parent)
    , m_name(name)
    , m_dark(dark)
    , m_lit(lit)
{
    setFocusPolicy(Qt::StrongFocus);
    setText(name);
    setAccessibleName(name);
}

void SwitchButton::setSelected(bool selected)
{
    m_selected = selected;
    // A screen reader says which half is chosen, as the light does for the eye.
    setAccessibleName(selected ? m_name + QStringLiteral("（選択中）") : m_name);
    update();
}

QSize SwitchButton::sizeHint() const
{
    return m_dark.deviceIndependentSize().toSize();
}

void SwitchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPixmap &shown = pixmap();
    painter.drawPixmap(0, 0, shown);
    if (hasFocus()) {
        // The keyboard's place, in white dots on the window's dark blue.
        const QSizeF size = shown.deviceIndependentSize();
        const QRectF around = QRectF(QPointF(0, 0), size).adjusted(1.5, 1.5, -1.5, -1.5);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(around, around.height() / 2, around.height() / 2);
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
    if (!m_held)
        return;
    m_held = false;
    update();
    if (rect().contains(event->position().toPoint()))
        click();
}

void SwitchButton::keyPressEvent(QKeyEvent *event)
{
    // Space is the button's own key; Enter chooses the half as well, as a pupil tries first.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void RoundedFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
    constexpr qreal kCornerRadius = 8.0;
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
