/*
 * Records a printed page as an ordered list of pieces, QPicture drawings or PlacedText runs, that
 * can be replayed onto any painter, rendered to a bitmap of any size, or saved and loaded as a
 * versioned QDataStream file. Text is laid out against a fixed 1×1 image set to kLayoutDpi, so
 * glyph positions do not depend on the output device, and drawPlacedText scales them by the device
 * DPI over kLayoutDpi. Pieces replay in the order they were added.
 */
#include "page_output/page_recording.h"

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace lumora {

namespace {

constexpr double kMetresPerInch = 0.0254;

// The file beside each page bitmap: a tag, the format's version, then the pieces.
constexpr quint32 kRecordingMagic = 0x4c50'5231; // "LPR1"
constexpr quint32 kRecordingVersion = 1;
// Fixing the stream version keeps the encoding of QFont, QRectF, QColor and the others the same
// whichever Qt version writes or reads the file.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;
enum PieceKind : quint8 { kPicturePiece = 1, kTextPiece = 2 };
// Far more than any page holds; a damaged count must not make us reserve gigabytes.
constexpr quint32 kMaxPieces = 10'000'000;

QImage makeLayoutDevice()
{
    QImage device(1, 1, QImage::Format_RGB32);
    // QImage keeps its resolution in whole dots per metre, so the value is rounded: for instance
    // 600 dpi gives 600 / 0.0254 ≈ 23622.
    const int dotsPerMetre = static_cast<int>(std::lround(kLayoutDpi / kMetresPerInch));
    device.setDotsPerMeterX(dotsPerMetre);
    device.setDotsPerMeterY(dotsPerMetre);
    return device;
}

} // namespace

const QImage &layoutDevice()
{
    // Built once, on the first call, and shared by every later layout and metrics query.
    static const QImage device = makeLayoutDevice();
    return device;
}

void drawPlacedText(QPainter &painter, const PlacedText &text, double deviceDpiX, double deviceDpiY)
{
    if (text.text.isEmpty())
        return;
    // QTextLayout and QFontMetricsF take a non-const paint device pointer; the device supplies the
    // resolution fonts are measured at.
    QTextLayout layout(text.text, text.font, const_cast<QImage *>(&layoutDevice()));
    QTextOption option;
    // Exactly one unwrapped line is laid out; where a line breaks is decided before a PlacedText
    // is made.
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return;
    }
    line.setPosition(QPointF(0.0, 0.0));
    layout.endLayout();

    // The baseline hangs one ascent of the body face below the top, even where a fallback face
    // for some characters is taller.
    const QFontMetricsF metrics(text.font, const_cast<QImage *>(&layoutDevice()));
    painter.save();
    if (!text.clip.isEmpty())
        painter.setClipRect(text.clip, Qt::IntersectClip);
    painter.translate(text.topLeft);
    // Layout coordinates are in kLayoutDpi units; the clip and topLeft above are applied before
    // this scale, so they stay in the painter's own units. For example, a 300 dpi device against a
    // 600 dpi layout scales by 0.5.
    painter.scale(deviceDpiX / kLayoutDpi, deviceDpiY / kLayoutDpi);
    // Drawn before the baseline shift, so the background starts at the top and is one body-face
    // height tall.
    if (text.opaque)
        painter.fillRect(QRectF(0.0, 0.0, line.naturalTextWidth(), metrics.height()),
                         text.background);
    // For example, a body ascent of 10 and a line ascent of 12 move the glyphs up by 2, so the
    // baseline lands 10 below the top.
    painter.translate(0.0, metrics.ascent() - line.ascent());
    painter.setPen(text.colour);
    const QList<QGlyphRun> runs = line.glyphRuns();
    for (const QGlyphRun &run : runs)
        painter.drawGlyphRun(QPointF(0.0, 0.0), run);
    painter.restore();
}

PageRecording::PageRecording(QSize pageSize, double dpi)
    : m_pageSize(pageSize)
    , m_dpi(dpi)
{}

void PageRecording::addPicture(const QPicture &picture)
{
    // An empty picture adds no piece, so it is neither replayed nor saved.
    if (picture.size() > 0)
        m_pieces.emplace_back(picture);
}

void PageRecording::addText(const PlacedText &text)
{
    m_pieces.emplace_back(text);
}

void PageRecording::replay(QPainter &painter) const
{
    for (const Piece &piece : m_pieces) {
        if (const auto *picture = std::get_if<QPicture>(&piece)) {
            painter.drawPicture(0, 0, *picture);
        } else {
            drawPlacedText(painter, std::get<PlacedText>(piece), m_dpi, m_dpi);
        }
    }
}

QImage PageRecording::render(QSize size) const
{
    if (size.isEmpty() || m_pageSize.isEmpty())
        return QImage();
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                           | QPainter::SmoothPixmapTransform);
    // Maps page units to output pixels per axis: a 1000×1414 page rendered at 500×707 scales by
    // 0.5 both ways; a size of another shape stretches it.
    painter.scale(double(size.width()) / m_pageSize.width(),
                  double(size.height()) / m_pageSize.height());
    replay(painter);
    return image;
}

bool PageRecording::save(const QString &path) const
{
    // QSaveFile writes to a temporary file and only replaces `path` on commit, so a failed save
    // leaves the previous file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setVersion(kStreamVersion);
    // load reads the header in this same order: tag, version, page size, resolution, piece count.
    out << kRecordingMagic << kRecordingVersion << m_pageSize << m_dpi << quint32(m_pieces.size());
    for (const Piece &piece : m_pieces) {
        if (const auto *picture = std::get_if<QPicture>(&piece)) {
            out << quint8(kPicturePiece)
                << QByteArray(picture->data(), static_cast<qsizetype>(picture->size()));
        } else {
            const auto &text = std::get<PlacedText>(piece);
            out << quint8(kTextPiece) << text.text << text.font << text.topLeft << text.colour
                << text.opaque << text.background << text.clip;
        }
    }
    // Without a commit, QSaveFile discards the temporary file, so a stream error writes nothing at
    // `path`.
    return out.status() == QDataStream::Ok && file.commit();
}

std::optional<PageRecording> PageRecording::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QDataStream in(&file);
    in.setVersion(kStreamVersion);
    quint32 magic = 0;
    quint32 version = 0;
    quint32 count = 0;
    PageRecording recording;
    in >> magic >> version >> recording.m_pageSize >> recording.m_dpi >> count;
    // A zero or negative resolution is refused, since replay scales text by it.
    if (in.status() != QDataStream::Ok || magic != kRecordingMagic || version != kRecordingVersion
        || count > kMaxPieces || recording.m_dpi <= 0.0)
        return std::nullopt;
    for (quint32 i = 0; i < count; ++i) {
        quint8 kind = 0;
        in >> kind;
        if (kind == kPicturePiece) {
            QByteArray data;
            in >> data;
            QPicture picture;
            if (!data.isEmpty())
                picture.setData(data.constData(), quint32(data.size()));
            recording.m_pieces.emplace_back(picture);
        } else if (kind == kTextPiece) {
            PlacedText text;
            in >> text.text >> text.font >> text.topLeft >> text.colour >> text.opaque
                >> text.background >> text.clip;
            text.font.setHintingPreference(QFont::PreferNoHinting);
            recording.m_pieces.emplace_back(text);
        } else {
            // An unknown kind byte leaves no way to find where the next piece begins, so the whole
            // load fails.
            return std::nullopt;
        }
        // Checked after every piece, so a truncated file returns nothing instead of a recording
        // padded with default pieces.
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
    }
    return recording;
}

} // namespace lumora
