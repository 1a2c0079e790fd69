#include "editor/editor_controls.h"

#include "widgets/artwork.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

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
    drag->exec(Qt::CopyAction);
}

DropPicture::DropPicture(QWidget *parent)
    : QLabel(parent)
{
    setAcceptDrops(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void DropPicture::dragEnterEvent(QDragEnterEvent *event)
{
    event->acceptProposedAction();
}

void DropPicture::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void DropPicture::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    emit dropped(tileFromMimeData(event->mimeData()));
}

void DropPicture::mousePressEvent(QMouseEvent *event)
{
    emit pressed(event->button(), event->globalPosition().toPoint());
}

SwitchButton::SwitchButton(const QPixmap &raised, const QPixmap &pressed, QWidget *parent)
    : QLabel(parent)
    , m_raised(raised)
    , m_pressed(pressed)
{
    setPixmap(m_raised);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void SwitchButton::mousePressEvent(QMouseEvent *event)
{
    m_held = true;
    setPixmap(m_pressed);
    event->accept();
}

void SwitchButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_held)
        return;
    m_held = false;
    setPixmap(m_raised);
    if (rect().contains(event->position().toPoint()))
        emit clicked();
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
