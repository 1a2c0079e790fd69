#include "widgets/artwork_render.h"

#include <QDataStream>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace lumora {

namespace {

constexpr quint32 kPackMagic = 0x4c41'5231; // "LAR1"
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

} // namespace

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

QByteArray packPrerenderedArtwork(const QList<PrerenderedArtwork> &pictures)
{
    QByteArray packed;
    QDataStream out(&packed, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << kPackMagic << quint32(pictures.size());
    for (const PrerenderedArtwork &picture : pictures)
        out << picture.name << picture.size << double(picture.devicePixelRatio)
            << picture.naturalSize << picture.png;
    return packed;
}

QList<PrerenderedArtwork> unpackPrerenderedArtwork(const QByteArray &packed)
{
    QDataStream in(packed);
    in.setVersion(kStreamVersion);
    quint32 magic = 0;
    quint32 count = 0;
    in >> magic >> count;
    if (in.status() != QDataStream::Ok || magic != kPackMagic || count > 100'000)
        return {};
    QList<PrerenderedArtwork> pictures;
    pictures.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        PrerenderedArtwork picture;
        double ratio = 1.0;
        in >> picture.name >> picture.size >> ratio >> picture.naturalSize >> picture.png;
        picture.devicePixelRatio = ratio;
        if (in.status() != QDataStream::Ok)
            return {};
        pictures.append(picture);
    }
    return pictures;
}

} // namespace lumora
