#include "widgets/artwork.h"

#include "widgets/artwork_render.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmapCache>

// The resource lives in the static library lumora_assets; a static library's resource is only
// linked in when something references its initialiser, and Q_INIT_RESOURCE must be called
// outside any namespace.
static void initialiseArtworkResource()
{
    Q_INIT_RESOURCE(lumora_assets);
}

namespace lumora {

// Written at build time by lumora-prerender-artwork.
extern const unsigned char kPrerenderedArtwork[];
extern const std::size_t kPrerenderedArtworkSize;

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

QString prerenderedKey(const QString &name, QSize size, qreal ratio)
{
    return QStringLiteral("%1/%2x%3@%4").arg(name).arg(size.width()).arg(size.height()).arg(ratio);
}

// The pictures drawn at build time, by name, size and ratio, and the files' own sizes: the
// editor starts without parsing or drawing an SVG file for what was drawn ahead.
struct Prerendered
{
    QHash<QString, QByteArray> pngs;
    QHash<QString, QSize> naturalSizes;
};

const Prerendered &prerendered()
{
    static const Prerendered pictures = [] {
        Prerendered found;
        const QByteArray packed
            = QByteArray::fromRawData(reinterpret_cast<const char *>(kPrerenderedArtwork),
                                      static_cast<qsizetype>(kPrerenderedArtworkSize));
        for (const PrerenderedArtwork &picture : unpackPrerenderedArtwork(packed)) {
            found.pngs.insert(prerenderedKey(picture.name, picture.size, picture.devicePixelRatio),
                              picture.png);
            if (picture.naturalSize)
                found.naturalSizes.insert(picture.name, picture.size);
        }
        return found;
    }();
    return pictures;
}

} // namespace

QString artworkPath(const QString &name)
{
    return svgArtworkPath(name);
}

QSize artworkSize(const QString &name)
{
    // Sizes never change while the program runs; parse each file once.
    static QHash<QString, QSize> knownSizes;
    const auto known = knownSizes.constFind(name);
    if (known != knownSizes.constEnd())
        return *known;

    QSize size = prerendered().naturalSizes.value(name);
    if (size.isEmpty()) {
        ensureArtworkResource();
        size = svgArtworkSize(artworkPath(name));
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

    QImage image;
    const auto drawn = prerendered().pngs.constFind(prerenderedKey(name, size, devicePixelRatio));
    if (drawn != prerendered().pngs.constEnd() && image.loadFromData(*drawn, "PNG")) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(devicePixelRatio);
    } else {
        ensureArtworkResource();
        image = renderSvgArtwork(artworkPath(name), size, devicePixelRatio);
        if (image.isNull())
            return {};
    }

    pixmap = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

bool artworkPrerendered(const QString &name, const QSize &size, qreal devicePixelRatio)
{
    return prerendered().pngs.contains(prerenderedKey(name, size, devicePixelRatio));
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
