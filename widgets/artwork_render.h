#pragma once

// Drawing the SVG artwork into images: one routine for the program and for the build step that
// draws the pictures ahead of time, so the two give the very same pixels.

#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>

namespace lumora {

// Where picture `name` lies in the resource: ":/lumora/<name>.svg".
QString svgArtworkPath(const QString &name);
// The size the SVG file at `path` gives itself; empty when it cannot be read.
QSize svgArtworkSize(const QString &path);

// The SVG file at `path` drawn at `size` (in 96-dpi pixels) times `devicePixelRatio`; the image
// carries the ratio. Null when the file cannot be read.
QImage renderSvgArtwork(const QString &path, QSize size, qreal devicePixelRatio);

// One picture drawn ahead of time: its premultiplied ARGB pixels (one 32-bit word each, in the
// machine's order, row after row) lie `offset` bytes into kPrerenderedPixels, so the program
// shows them where they are mapped, without decoding or copying them.
struct PrerenderedPicture
{
    const char *name;
    int width; // device-independent pixels; the pixels are `ratio` times as many each way
    int height;
    int ratio;
    bool naturalSize; // the size the SVG file gives itself
    std::size_t offset;
};

// Written at build time by lumora-prerender-artwork.
extern const PrerenderedPicture kPrerenderedPictures[];
extern const std::size_t kPrerenderedPictureCount;
extern const unsigned char *const kPrerenderedPixels;

} // namespace lumora
