#include "widgets/artwork.h"

#include "widgets/artwork_render.h"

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

// The picture drawn at build time at `size` and `ratio`, or none.
const PrerenderedPicture *prerendered(const QString &name, QSize size, qreal ratio)
{
    for (std::size_t i = 0; i < kPrerenderedPictureCount; ++i) {
        const PrerenderedPicture &picture = kPrerenderedPictures[i];
        if (picture.width == size.width() && picture.height == size.height()
            && qreal(picture.ratio) == ratio && name == QLatin1StringView(picture.name))
            return &picture;
    }
    return nullptr;
}

QSize prerenderedNaturalSize(const QString &name)
{
    for (std::size_t i = 0; i < kPrerenderedPictureCount; ++i) {
        const PrerenderedPicture &picture = kPrerenderedPictures[i];
        if (picture.naturalSize && name == QLatin1StringView(picture.name))
            return {picture.width, picture.height};
    }
    return {};
}

// The pixels where they lie in the program: read-only, never copied while only drawn from.
QImage prerenderedImage(const PrerenderedPicture &picture)
{
    const int width = picture.width * picture.ratio;
    const int height = picture.height * picture.ratio;
    return QImage(kPrerenderedPixels + picture.offset,
                  width,
                  height,
                  static_cast<qsizetype>(width) * 4,
                  QImage::Format_ARGB32_Premultiplied);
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

    QSize size = prerenderedNaturalSize(name);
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
    if (const PrerenderedPicture *drawn = prerendered(name, size, devicePixelRatio)) {
        image = prerenderedImage(*drawn);
        // At ratio 1 the image keeps pointing at the program's pixels; another ratio copies
        // them once, as QImage does for a ratio given to pixels it does not own.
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
    return prerendered(name, size, devicePixelRatio) != nullptr;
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
