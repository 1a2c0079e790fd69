#pragma once

// Drawing the SVG artwork into images: one routine for the program and for the build step that
// draws the pictures ahead of time, so the two give the very same pixels.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

namespace lumora {

// Where picture `name` lies in the resource: ":/lumora/<name>.svg".
QString svgArtworkPath(const QString &name);
// The size the SVG file at `path` gives itself; empty when it cannot be read.
QSize svgArtworkSize(const QString &path);

// The SVG file at `path` drawn at `size` (in 96-dpi pixels) times `devicePixelRatio`; the image
// carries the ratio. Null when the file cannot be read.
QImage renderSvgArtwork(const QString &path, QSize size, qreal devicePixelRatio);

// One picture drawn ahead of time, as PNG.
struct PrerenderedArtwork
{
    QString name;
    QSize size;
    qreal devicePixelRatio = 1.0;
    bool naturalSize = false; // the size the SVG file gives itself
    QByteArray png;
};

QByteArray packPrerenderedArtwork(const QList<PrerenderedArtwork> &pictures);
// Empty when `packed` is damaged.
QList<PrerenderedArtwork> unpackPrerenderedArtwork(const QByteArray &packed);

} // namespace lumora
