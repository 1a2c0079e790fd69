#include "widgets/artwork_render.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace lumora {

QString svgArtworkPath(const QString &name)
{
    return QStringLiteral(":/lumora/") + name + QStringLiteral(".svg");
}

QSize svgArtworkSize(const QString &path)
{
    if (!QFile::exists(path))
        return {};
    const QSvgRenderer renderer(path);
    return renderer.isValid() ? renderer.defaultSize() : QSize();
}

QImage renderSvgArtwork(const QString &path, QSize size, qreal devicePixelRatio)
{
    if (size.isEmpty() || !(devicePixelRatio > 0))
        return {};
    if (!QFile::exists(path)) // checked first: QSvgRenderer would warn about a missing file
        return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};

    // Render at device resolution and only then declare the ratio, so the painter works in
    // plain device pixels.
    const QSize deviceSize = (QSizeF(size) * devicePixelRatio).toSize();
    QImage image(deviceSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform
                               | QPainter::TextAntialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(deviceSize)));
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

} // namespace lumora
