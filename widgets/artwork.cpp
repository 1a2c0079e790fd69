#include "widgets/artwork.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

// The resource lives in the static library lumora_assets; a static library's resource is only
// linked in when something references its initialiser, and Q_INIT_RESOURCE must be called
// outside any namespace.
static void initialiseArtworkResource()
{
    Q_INIT_RESOURCE(lumora_assets);
}

namespace lumora {

namespace {

void ensureArtworkResource()
{
    static const bool initialised = (initialiseArtworkResource(), true);
    Q_UNUSED(initialised);
}

qreal applicationDevicePixelRatio()
{
    return qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
}

} // namespace

QString artworkPath(const QString &name)
{
    return QStringLiteral(":/lumora/") + name + QStringLiteral(".svg");
}

QSize artworkSize(const QString &name)
{
    // Sizes never change while the program runs; parse each file once.
    static QHash<QString, QSize> knownSizes;
    const auto known = knownSizes.constFind(name);
    if (known != knownSizes.constEnd())
        return *known;

    ensureArtworkResource();
    const QString path = artworkPath(name);
    QSize size;
    if (QFile::exists(path)) {
        const QSvgRenderer renderer(path);
        if (renderer.isValid())
            size = renderer.defaultSize();
    }
    knownSizes.insert(name, size);
    return size;
}

QPixmap artworkPixmap(const QString &name, const QSize &size, qreal devicePixelRatio)
{
    if (size.isEmpty() || !(devicePixelRatio > 0))
        return {};

    const QString key = QStringLiteral("lumora-artwork/%1/%2x%3@%4")
                            .arg(name)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;

    ensureArtworkResource();
    const QString path = artworkPath(name);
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

    pixmap = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QPixmap artworkPixmap(const QString &name, const QSize &size)
{
    return artworkPixmap(name, size, applicationDevicePixelRatio());
}

QPixmap artworkPixmap(const QString &name)
{
    return artworkPixmap(name, artworkSize(name));
}

} // namespace lumora
