/*
 * Checks the artwork catalogue against the resource and against the pictures themselves.
 * kArtworkTable must name each SVG in the :/lumora resource exactly once and give its true size,
 * and each file must parse as SVG that Qt SVG draws in full and that shows against the window
 * blue. artworkPixmap is checked for null results on missing names or empty sizes, stretching,
 * caching per size, drawing at the device pixel ratio, and agreement of its prerendered pictures
 * with a fresh renderSvgArtwork render. The last group checks that registerFontSubstitutions maps
 * the Japanese and Latin face names onto installed faces, and that a second call changes nothing.
 */
#include "widgets/artwork.h"
#include "widgets/artwork_render.h"
#include "widgets/fonts.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <QTest>
#include <QXmlStreamReader>

using namespace lumora;

namespace {

// The main window's background, which most pictures are drawn against.
const QColor kWindowBlue(17, 62, 140);

// Reads a picture's SVG source from the path artworkPath gives. A file that cannot be opened gives
// an empty string, which the text tests below then reject.
QString svgText(const QString &name)
{
    QFile file(artworkPath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Collects the table's names into a set, so a repeated name collapses to one entry;
// tableNamesAreUnique relies on this to find duplicates.
QSet<QString> tableNames()
{
    QSet<QString> names;
    for (const ArtworkEntry &entry : kArtworkTable)
        names.insert(QString::fromUtf8(entry.name));
    return names;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. Each slot ending in _data fills
// the rows that its namesake then runs once per row.
class ArtworkTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void tableNamesAreUnique();
    void everyPictureInTheResourceIsListed();
    void paletteOrderNamesAreListedAtTileSize();

    void pictureIsAValidSvgOfItsSize_data();
    void pictureIsAValidSvgOfItsSize();
    void pictureRendersVisibly_data();
    void pictureRendersVisibly();
    void pictureUsesOnlyWhatQtSvgDraws_data();
    void pictureUsesOnlyWhatQtSvgDraws();
    void textInPicturesUsesInstalledFaces_data();
    void textInPicturesUsesInstalledFaces();

    void missingPictureGivesNullPixmap();
    void emptySizeGivesNullPixmap();
    void pixmapIsStretchedToTheAskedSize();
    void pixmapIsCached();
    void prerenderedPicturesMatchTheirSvg_data();
    void prerenderedPicturesMatchTheirSvg();
    void pixmapFollowsTheDevicePixelRatio();
    void ownSizeOverloadUsesTheSvgSize();

    void japaneseNamesResolveToAJapaneseFace_data();
    void japaneseNamesResolveToAJapaneseFace();
    void fixedPitchNamesPreferAFixedPitchFace();
    void latinNamesResolveToTheInstalledSans_data();
    void latinNamesResolveToTheInstalledSans();
    void registeringTwiceChangesNothing();
};

void ArtworkTest::initTestCase()
{
    // Touching any picture brings the resource in; the listing test below reads the folder.
    QVERIFY(artworkSize(QString::fromUtf8(kArtworkTable.front().name)).isValid());
    // Registered once here, before any test runs, so the font-resolution tests see the
    // substitutions; registeringTwiceChangesNothing later calls it a second time.
    registerFontSubstitutions();
}

// Runs before each test function, so the warning filter below is in force for every test, not only
// the first.
void ArtworkTest::init()
{
    // Qt SVG warns about every element or attribute it cannot draw; none may slip in.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void ArtworkTest::tableNamesAreUnique()
{
    // The set's size equals the table's length only when no name repeats. For example, a 40-entry
    // table with one name listed twice gives a set of 39, and the test fails.
    QCOMPARE(qsizetype(tableNames().size()), qsizetype(kArtworkTable.size()));
}

// The comparison runs both ways: a resource file missing from the table fails the test, and so
// does a table name with no file behind it.
void ArtworkTest::everyPictureInTheResourceIsListed()
{
    QSet<QString> inResource;
    const QStringList files = QDir(QStringLiteral(":/lumora"))
                                  .entryList({QStringLiteral("*.svg")}, QDir::Files);
    for (const QString &file : files)
        inResource.insert(file.chopped(4));
    QCOMPARE(inResource, tableNames());
}

void ArtworkTest::paletteOrderNamesAreListedAtTileSize()
{
    const QSet<QString> names = tableNames();
    // Every name in the palette-order lists must also be in the table, at the 46 × 46 tile size.
    // On failure, QVERIFY2 prints the offending name.
    for (const auto *list : {&kColourTileArtwork, &kStepArtwork}) {
        for (const char *name : *list) {
            QVERIFY2(names.contains(QString::fromUtf8(name)), name);
            QCOMPARE(artworkSize(QString::fromUtf8(name)), QSize(46, 46));
        }
    }
}

void ArtworkTest::pictureIsAValidSvgOfItsSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    // One row per table entry, named after the picture and carrying the size the table claims. The
    // three data functions that follow reuse these same rows.
    for (const ArtworkEntry &entry : kArtworkTable)
        QTest::newRow(entry.name) << QString::fromUtf8(entry.name)
                                  << QSize(entry.width, entry.height);
}

void ArtworkTest::pictureIsAValidSvgOfItsSize()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);

    // Checks that the file exists first, so a missing file fails here and not later as an invalid
    // renderer.
    QVERIFY(QFile::exists(artworkPath(name)));
    QSvgRenderer renderer(artworkPath(name));
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.defaultSize(), size);
    // A view box of the same size keeps one SVG unit one pixel.
    QCOMPARE(renderer.viewBoxF(), QRectF(QPointF(0, 0), QSizeF(size)));
    // artworkSize must agree with both the table and the SVG's own declared size.
    QCOMPARE(artworkSize(name), size);
}

void ArtworkTest::pictureRendersVisibly_data()
{
    pictureIsAValidSvgOfItsSize_data();
}

void ArtworkTest::pictureRendersVisibly()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);

    // Renders at ratio 1 and looks at every pixel three ways: whether it is not fully transparent,
    // whether it changes the window blue once drawn over it, and which ARGB values occur.
    const QPixmap pixmap = artworkPixmap(name, size, 1.0);
    QVERIFY(!pixmap.isNull());
    QCOMPARE(pixmap.size(), size);

    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QImage onWindow(size, QImage::Format_RGB32);
    onWindow.fill(kWindowBlue);
    {
        QPainter painter(&onWindow);
        painter.drawImage(0, 0, image);
    }

    qsizetype covered = 0;
    qsizetype changed = 0;
    QSet<QRgb> colours;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) > 0)
                ++covered;
            colours.insert(pixel);
            if (onWindow.pixelColor(x, y) != kWindowBlue)
                ++changed;
        }
    }
    // Widened to qsizetype before multiplying. For a 46 × 46 tile the area is 2116, so covered and
    // changed each need at least 212 pixels, since 212 × 10 ≥ 2116.
    const qsizetype area = qsizetype(size.width()) * size.height();
    // Every picture covers a fair part of its box, shows on the window colour and is more
    // than a flat patch. (The slider rails are the thinnest, at about a sixth.)
    QVERIFY2(covered * 10 >= area,
             qPrintable(QStringLiteral("covers %1 of %2").arg(covered).arg(area)));
    QVERIFY2(changed * 10 >= area,
             qPrintable(QStringLiteral("changes %1 of %2").arg(changed).arg(area)));
    // At least three distinct values rules out a picture that is only one flat colour plus
    // transparent background.
    QVERIFY2(colours.size() >= 3, qPrintable(QStringLiteral("%1 colours").arg(colours.size())));
}

void ArtworkTest::pictureUsesOnlyWhatQtSvgDraws_data()
{
    pictureIsAValidSvgOfItsSize_data();
}

void ArtworkTest::pictureUsesOnlyWhatQtSvgDraws()
{
    QFETCH(QString, name);

    // Qt SVG draws SVG Tiny 1.2 and skips the rest without a word: a mask or a filter would
    // simply be missing from the picture.
    static const QSet<QString> drawnElements{QStringLiteral("svg"),
                                             QStringLiteral("title"),
                                             QStringLiteral("desc"),
                                             QStringLiteral("defs"),
                                             QStringLiteral("g"),
                                             QStringLiteral("rect"),
                                             QStringLiteral("circle"),
                                             QStringLiteral("ellipse"),
                                             QStringLiteral("line"),
                                             QStringLiteral("path"),
                                             QStringLiteral("polyline"),
                                             QStringLiteral("polygon"),
                                             QStringLiteral("text"),
                                             QStringLiteral("tspan"),
                                             QStringLiteral("use"),
                                             QStringLiteral("stop"),
                                             QStringLiteral("linearGradient"),
                                             QStringLiteral("radialGradient")};
    // Any of these attributes on any element fails the test. The failure message gives the element
    // and the attribute together.
    static const QSet<QString> ignoredAttributes{QStringLiteral("filter"),
                                                 QStringLiteral("mask"),
                                                 QStringLiteral("clip-path"),
                                                 QStringLiteral("class"),
                                                 QStringLiteral("style")};

    QXmlStreamReader xml(svgText(name));
    while (!xml.atEnd()) {
        // Only opening tags are checked; text, comments and end tags pass through untouched.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString element = xml.name().toString();
        QVERIFY2(drawnElements.contains(element), qPrintable(element));
        for (const QXmlStreamAttribute &attribute : xml.attributes())
            QVERIFY2(!ignoredAttributes.contains(attribute.name().toString()),
                     qPrintable(element + QLatin1Char(' ') + attribute.name().toString()));
    }
    // A parse error ends the loop early without failing it, so broken XML is caught here, after
    // the loop.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
}

void ArtworkTest::textInPicturesUsesInstalledFaces_data()
{
    QTest::addColumn<QString>("name");
    for (const ArtworkEntry &entry : kArtworkTable) {
        const QString name = QString::fromUtf8(entry.name);
        // Only pictures whose source contains "<text" get a row; a picture without any text is not
        // run by this test at all.
        if (svgText(name).contains(QStringLiteral("<text")))
            QTest::newRow(entry.name) << name;
    }
}

void ArtworkTest::textInPicturesUsesInstalledFaces()
{
    QFETCH(QString, name);

    const QString svg = svgText(name);
    QVERIFY(!svg.isEmpty());
    // Matches each whole opening text tag. The \b keeps it from matching a tag whose name merely
    // begins with "text".
    static const QRegularExpression textElement(QStringLiteral("<text\\b[^>]*>"));
    // The family must be written on the text tag itself, in double quotes; capture 1 is the family
    // name.
    static const QRegularExpression fontFamily(QStringLiteral("font-family=\"([^\"]*)\""));
    // Matches kana, the common CJK ideographs, and the half- and full-width forms. One such
    // character anywhere in the file means every face used in that file must support Japanese.
    static const QRegularExpression japanese(
        QStringLiteral("[\\x{3040}-\\x{30ff}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    const bool hasJapanese = svg.contains(japanese);
    auto elements = textElement.globalMatch(svg);
    // The data function picked this picture because it contains "<text", so at least one whole tag
    // must match.
    QVERIFY(elements.hasNext());
    while (elements.hasNext()) {
        const QString element = elements.next().captured(0);
        // Text without a family of its own would fall back to whatever face is the default.
        const QRegularExpressionMatch family = fontFamily.match(element);
        QVERIFY2(family.hasMatch(), qPrintable(element));
        const QString face = family.captured(1);
        QVERIFY2(QFontDatabase::hasFamily(face), qPrintable(face));
        if (hasJapanese)
            QVERIFY2(QFontDatabase::writingSystems(face).contains(QFontDatabase::Japanese),
                     qPrintable(face));
    }
}

void ArtworkTest::missingPictureGivesNullPixmap()
{
    const QString missing = QStringLiteral("no_such_picture");
    // A name not in the table gives a null pixmap from both overloads, and an invalid size from
    // artworkSize.
    QVERIFY(artworkPixmap(missing, QSize(20, 20)).isNull());
    QVERIFY(artworkPixmap(missing).isNull());
    QVERIFY(!artworkSize(missing).isValid());
}

void ArtworkTest::emptySizeGivesNullPixmap()
{
    // A zero width, a default-constructed (invalid) size, and a pixel ratio of 0 each give a null
    // pixmap.
    QVERIFY(artworkPixmap(QStringLiteral("tile_red"), QSize(0, 46)).isNull());
    QVERIFY(artworkPixmap(QStringLiteral("tile_red"), QSize()).isNull());
    QVERIFY(artworkPixmap(QStringLiteral("tile_red"), QSize(46, 46), 0.0).isNull());
}

void ArtworkTest::pixmapIsStretchedToTheAskedSize()
{
    // The repeat marker panels show the 20 × 20 markers at 20 × 19.
    const QPixmap marker = artworkPixmap(QStringLiteral("marker_start"), QSize(20, 19), 1.0);
    QCOMPARE(marker.size(), QSize(20, 19));
    // The tiles are dragged with a 32 × 32 image.
    const QPixmap dragImage = artworkPixmap(QStringLiteral("tile_green"), QSize(32, 32), 1.0);
    QCOMPARE(dragImage.size(), QSize(32, 32));
}

void ArtworkTest::prerenderedPicturesMatchTheirSvg_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("ratio");
    // Each entry is checked at ratios 1 and 2, with rows named like "tile_red@2x". The two extra
    // rows cover the stretched sizes the panels and drags ask for.
    for (const ArtworkEntry &entry : kArtworkTable) {
        for (const qreal ratio : {1.0, 2.0})
            QTest::addRow("%s@%gx", entry.name, ratio)
                << QString::fromLatin1(entry.name) << QSize(entry.width, entry.height) << ratio;
    }
    QTest::newRow("marker in its panel") << QStringLiteral("marker_start") << QSize(20, 19) << 1.0;
    QTest::newRow("drag picture") << QStringLiteral("tile_green") << QSize(32, 32) << 1.0;
}

// Every picture the main window shows at start-up was drawn at build time, and drawn as the
// SVG file draws now: a stale or misnamed picture would show the wrong thing.
void ArtworkTest::prerenderedPicturesMatchTheirSvg()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(qreal, ratio);
    // A build-time image must exist for exactly this name, size and ratio before the comparison
    // means anything.
    QVERIFY(artworkPrerendered(name, size, ratio));
    // Clears the cache so the pixmap compared is the one artworkPixmap produces now, not one an
    // earlier test left behind.
    QPixmapCache::clear();
    const QImage shown = artworkPixmap(name, size, ratio)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The reference image: the SVG rendered now, at the same size and ratio.
    const QImage drawn = renderSvgArtwork(artworkPath(name), size, ratio);
    QCOMPARE(shown.size(), drawn.size());
    // The shown image must keep its ratio, so it lays out at its device-independent size.
    QCOMPARE(shown.devicePixelRatio(), ratio);
    // PNG keeps colours unpremultiplied: faint edge pixels may come back a step or two off.
    int worst = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = drawn.pixel(x, y);
            worst = std::max({worst,
                              std::abs(qRed(a) - qRed(b)),
                              std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)),
                              std::abs(qAlpha(a) - qAlpha(b))});
        }
    }
    // worst is the largest single-channel difference over all pixels. A difference of 3 passes; 4
    // fails.
    QVERIFY2(worst <= 3, qPrintable(QString::number(worst)));
}

void ArtworkTest::pixmapIsCached()
{
    QPixmapCache::clear();
    const QPixmap first = artworkPixmap(QStringLiteral("step_blank"), QSize(46, 46), 1.0);
    const QPixmap second = artworkPixmap(QStringLiteral("step_blank"), QSize(46, 46), 1.0);
    // The same name, size and ratio hand back the same cached pixmap, so the cacheKey values are
    // equal.
    QCOMPARE(first.cacheKey(), second.cacheKey());
    // A different size is a separate cache entry, drawn at its own 45 × 45.
    const QPixmap otherSize = artworkPixmap(QStringLiteral("step_blank"), QSize(45, 45), 1.0);
    QVERIFY(otherSize.cacheKey() != first.cacheKey());
    QCOMPARE(otherSize.size(), QSize(45, 45));
}

void ArtworkTest::pixmapFollowsTheDevicePixelRatio()
{
    const QPixmap sharp = artworkPixmap(QStringLiteral("warning"), QSize(30, 25), 2.0);
    // At ratio 2, a 30 × 25 request gives 60 × 50 device pixels tagged with ratio 2, so it still
    // lays out as 30 × 25.
    QCOMPARE(sharp.size(), QSize(60, 50));
    QCOMPARE(sharp.devicePixelRatio(), 2.0);
    QCOMPARE(sharp.deviceIndependentSize(), QSizeF(30, 25));

    // Drawn at 2×, not scaled up from 1×: the doubled picture has detail the plain one lacks.
    const QImage plain
        = artworkPixmap(QStringLiteral("warning"), QSize(30, 25), 1.0).toImage().scaled(60, 50);
    QVERIFY(sharp.toImage().convertToFormat(plain.format()) != plain);
}

void ArtworkTest::ownSizeOverloadUsesTheSvgSize()
{
    // The overload without a size uses the size the SVG declares: 86 × 103 for the logo.
    const QPixmap logo = artworkPixmap(QStringLiteral("logo"));
    QVERIFY(!logo.isNull());
    QCOMPARE(logo.deviceIndependentSize(), QSizeF(86, 103));
}

void ArtworkTest::japaneseNamesResolveToAJapaneseFace_data()
{
    QTest::addColumn<QString>("face");
    // One row per name in kJapaneseFaceNames.
    for (const char *face : kJapaneseFaceNames)
        QTest::newRow(face) << QString::fromUtf8(face);
}

void ArtworkTest::japaneseNamesResolveToAJapaneseFace()
{
    QFETCH(QString, face);
    // Only names that are not installed are tested; an installed face is used directly and needs
    // no substitution.
    if (QFontDatabase::hasFamily(face))
        QSKIP("the face itself is installed");
    // japaneseFontFamily must find some installed face with Japanese glyphs, or there is nothing
    // for the names to resolve to.
    QVERIFY2(!japaneseFontFamily().isEmpty(), "no installed face has Japanese glyphs");

    QFont font(face);
    font.setPointSizeF(9.75);
    const QString resolved = QFontInfo(font).family();
    QVERIFY2(QFontDatabase::writingSystems(resolved).contains(QFontDatabase::Japanese),
             qPrintable(resolved));
    // The face that draws the text must hold the glyphs itself, not borrow them.
    const QRawFont raw = QRawFont::fromFont(font);
    QVERIFY(raw.isValid());
    // Samples two ideographs, a hiragana, a katakana, a half-width katakana and a full-width Latin
    // letter. The failure message gives the first missing code point in hex.
    for (const char32_t character : {U'消', U'灯', U'あ', U'ア', U'ｺ', U'Ａ'})
        QVERIFY2(raw.supportsCharacter(character),
                 qPrintable(resolved + QStringLiteral(" lacks U+")
                            + QString::number(uint(character), 16)));
}

void ArtworkTest::fixedPitchNamesPreferAFixedPitchFace()
{
    // Skips unless the fixed-pitch CJK face that these names should reach is installed.
    if (!QFontDatabase::hasFamily(QStringLiteral("Noto Sans Mono CJK JP")))
        QSKIP("no fixed-pitch Japanese face installed");
    // Text laid out in columns of spaces needs every Latin character equally wide.
    for (const char *face : {"ＭＳ ゴシック", "MS Gothic"}) {
        // For both spellings of the fixed-pitch name, 'i', 'W' and the space must all have the
        // same advance.
        const QFontMetricsF metrics{QFont(QString::fromUtf8(face))};
        QVERIFY2(metrics.horizontalAdvance(QLatin1Char('i'))
                     == metrics.horizontalAdvance(QLatin1Char('W')),
                 face);
        QCOMPARE(metrics.horizontalAdvance(QLatin1Char(' ')),
                 metrics.horizontalAdvance(QLatin1Char('W')));
    }
    // ... while the proportional names keep the proportional face.
    const QFontMetricsF proportional{QFont(QStringLiteral("ＭＳ Ｐゴシック"))};
    QVERIFY(proportional.horizontalAdvance(QLatin1Char('i'))
            < proportional.horizontalAdvance(QLatin1Char('W')));
}

void ArtworkTest::latinNamesResolveToTheInstalledSans_data()
{
    QTest::addColumn<QString>("face");
    for (const char *face : kLatinFaceNames)
        QTest::newRow(face) << QString::fromUtf8(face);
}

void ArtworkTest::latinNamesResolveToTheInstalledSans()
{
    QFETCH(QString, face);
    if (QFontDatabase::hasFamily(face))
        QSKIP("the face itself is installed");

    // The family QFont actually chose must be installed and must be among the substitutes
    // registered for the asked name; the comparison is done in lower case.
    const QString resolved = QFontInfo(QFont(face)).family();
    QVERIFY2(QFontDatabase::hasFamily(resolved), qPrintable(resolved));
    QVERIFY2(QFont::substitutes(face).contains(resolved.toLower()), qPrintable(resolved));
    // Arial is exempt from both checks below; every other Latin name must resolve to
    // sansFontFamily.
    if (face != QStringLiteral("Arial"))
        QCOMPARE(resolved, sansFontFamily());
    // Where DejaVu Sans is installed, the other names must land on it exactly.
    if (QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans")) && face != QStringLiteral("Arial"))
        QCOMPARE(resolved, QStringLiteral("DejaVu Sans"));
}

void ArtworkTest::registeringTwiceChangesNothing()
{
    // Snapshots the substitution list of every Japanese and Latin name before the second
    // registration.
    QMap<QString, QStringList> before;
    for (const char *name : kJapaneseFaceNames)
        before.insert(QString::fromUtf8(name), QFont::substitutes(QString::fromUtf8(name)));
    for (const char *name : kLatinFaceNames)
        before.insert(QString::fromUtf8(name), QFont::substitutes(QString::fromUtf8(name)));

    registerFontSubstitutions();

    // Each list must be non-empty and unchanged, so a repeat call neither drops substitutes nor
    // appends them a second time.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));
        QCOMPARE(QFont::substitutes(it.key()), it.value());
    }
}

// QTEST_MAIN supplies main, which creates the application object and runs the slots above.
QTEST_MAIN(ArtworkTest)
#include "artwork_test.moc"
