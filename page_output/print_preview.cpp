/*
 * Lays out a document page by page and either records each page into a private temporary folder as
 * a bitmap plus replayable drawing commands (preview), or paints it straight onto a shared
 * QPrinter (print). StartDoc opens page one, NewPage closes the current page (footer, save or
 * advance the print job) and opens the next, and EndDoc finishes. Between those calls hosts draw
 * through painter(), which is null whenever the current page is dropped. Lengths are held in the
 * current scale mode and reach device pixels through inches, at kPixelsPerInch for preview pages
 * or the printer's logical dpi when printing. Text is measured on a small image at kMeasureDpi,
 * with the body font's metrics cached per font key. DialogPrint runs the printer dialogs on the
 * shared QPrinter and puts back its earlier state when one is cancelled.
 */
#include "page_output/print_preview.h"

#include "page_output/printer_dialogs.h"
#include "page_output/shaped_paragraph.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPalette>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTextOption>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace lumora {

namespace {

// Used by dotsPerMetre: 96 dpi / 0.0254 is about 3779.5, which rounds to 3780 dots per metre.
constexpr double kMetresPerInch = 0.0254;

// A preview page in a unit other than centimetres gets this much more width and height than the
// paper (StartDoc) or, for the pages after the first, the larger amount (NewPage).
constexpr double kFirstPageExtraInches = 0.2;
constexpr double kLaterPageExtraInches = 0.25;

// Orientation codes as stored in m_orientation; toPageOrientation maps any value but kLandscape to
// portrait, and setPrinterDefaults leaves the printer's orientation alone for 0.
constexpr int kPortrait = 1;
constexpr int kLandscape = 2;
// A colour mode equal to this prints in grayscale; any other value prints in colour.
constexpr int kMonochromePrinter = 1;

// Page n is stored as prefix + n + suffix inside the private folder, e.g. index 0 gives
// PPView0.bmp and PPView0.page.
const QString kPageFilePrefix = QStringLiteral("PPView");
const QString kPageFileSuffix = QStringLiteral(".bmp");
const QString kPageRecordingSuffix = QStringLiteral(".page");
const QString kPageFolderTemplate = QStringLiteral("lumora-pages-XXXXXX");

// Fonts whose characters' advances are kept for estimating widths; a document uses a handful.
constexpr qsizetype kEstimatedFonts = 16;

// QImage keeps resolution per metre, so dpi is divided by metres per inch and rounded to the
// nearest whole dot.
int dotsPerMetre(double dpi)
{
    return static_cast<int>(std::lround(dpi / kMetresPerInch));
}

// TEMP names the temporary folder as on the system the component comes from; where it is not
// set (as usual on Linux) the system's own temporary location is used.
QString temporaryBase()
{
    const QString temp = qEnvironmentVariable("TEMP");
    // A TEMP that names no existing folder is ignored.
    if (!temp.isEmpty() && QFileInfo(temp).isDir())
        return temp;
    return QDir::tempPath();
}

// The paper of `code` as a QPageSize; none for a paper without a size. `unit` is the document's
// unit, which the custom paper is measured in.
std::optional<QPageSize> pageSizeForPaper(int code, int unit)
{
    // A paper with a zero or negative side yields nothing, so callers leave the printer's page
    // size unchanged. Centimetre rows become millimetres (21 cm gives 210 mm) because QPageSize
    // has no centimetre unit; Unchanged rows are read in the document's unit and converted.
    const PaperRow row = paperRow(code);
    if (row.width <= 0.0 || row.height <= 0.0)
        return std::nullopt;
    switch (row.unit) {
    case PaperUnit::Inch:
        return QPageSize(QSizeF(row.width, row.height), QPageSize::Inch);
    case PaperUnit::Centimetre:
        return QPageSize(QSizeF(row.width * 10.0, row.height * 10.0), QPageSize::Millimeter);
    case PaperUnit::Unchanged:
        break;
    }
    const double widthMm = convertLength(row.width, unit, kScaleMillimetre, Axis::Horizontal);
    const double heightMm = convertLength(row.height, unit, kScaleMillimetre, Axis::Vertical);
    if (widthMm <= 0.0 || heightMm <= 0.0)
        return std::nullopt;
    return QPageSize(QSizeF(widthMm, heightMm), QPageSize::Millimeter);
}

// Everything a dialog may change on the printer, so that a cancelled dialog leaves no trace.
struct PrinterState
{
    QString printerName;
    // Decides which of printerName and outputFileName restorePrinterState puts back.
    QPrinter::OutputFormat outputFormat;
    QString outputFileName;
    QPageLayout pageLayout;
    QPrinter::PrintRange printRange;
    int fromPage;
    int toPage;
    int copyCount;
    QPrinter::ColorMode colorMode;
    QPrinter::DuplexMode duplex;
};

// Taken before a dialog opens; restorePrinterState replays it when the dialog is cancelled.
PrinterState keepPrinterState(const QPrinter &printer)
{
    return PrinterState{printer.printerName(),
                        printer.outputFormat(),
                        printer.outputFileName(),
                        printer.pageLayout(),
                        printer.printRange(),
                        printer.fromPage(),
                        printer.toPage(),
                        printer.copyCount(),
                        printer.colorMode(),
                        printer.duplex()};
}

void restorePrinterState(QPrinter &printer, const PrinterState &state)
{
    // Naming a printer or an output file switches the output format, so they go first.
    if (state.outputFormat == QPrinter::PdfFormat) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(state.outputFileName);
    } else {
        printer.setOutputFileName(QString());
        printer.setPrinterName(state.printerName);
    }
    printer.setPageLayout(state.pageLayout);
    printer.setPrintRange(state.printRange);
    printer.setFromTo(state.fromPage, state.toPage);
    printer.setCopyCount(state.copyCount);
    printer.setColorMode(state.colorMode);
    printer.setDuplex(state.duplex);
}

// Reduces the printer's Qt orientation to the 1/2 codes the document uses.
int orientationOf(const QPrinter &printer)
{
    return printer.pageLayout().orientation() == QPageLayout::Landscape ? kLandscape : kPortrait;
}

QPageLayout::Orientation toPageOrientation(int orientation)
{
    return orientation == kLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

} // namespace

PrintPreview::PrintPreview(QWidget *parent)
    : QWidget(parent)
    , m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
    , m_dialogs(createStandardPrinterDialogs())
    , m_measureDevice(1, 1, QImage::Format_RGB32)
{
    m_body.name = kDefaultFontName;
    m_headerFont.name = kDefaultHdrFontName;
    m_headerFont.sizePt = kDefaultHdrFontSizePt;
    // Must be set before fontChanged below, which builds its QFontMetricsF on this one-pixel
    // image, so every width is measured at kMeasureDpi.
    m_measureDevice.setDotsPerMeterX(dotsPerMetre(kMeasureDpi));
    m_measureDevice.setDotsPerMeterY(dotsPerMetre(kMeasureDpi));

    // Positions are measured from the paper's edge, not from the printable area.
    m_printer->setFullPage(true);
    m_printer->setDocName(m_docName);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setBackColor(m_backColor);

    // Page pictures go into a folder of our own (mkdtemp, mode 0700): fixed names in a shared
    // folder would let another user read a pupil's worksheet or plant files for us to load.
    auto directory = std::make_unique<QTemporaryDir>(temporaryBase() + QLatin1Char('/')
                                                     + kPageFolderTemplate);
    // Without a folder, page file names are empty: savePreviewPage writes nothing and pageImage
    // and renderPage return null images.
    if (directory->isValid())
        m_pageDirectory = std::move(directory);

    m_orientation = orientationOf(*m_printer);
    m_fontCharSet = localeCharSet();
    m_scaleMode = kScaleCentimetre;
    // Set before the StartDoc/EndDoc pair below so that pair builds a preview page instead of
    // opening a print job.
    m_sendToPrinter = false;
    fontChanged();

    // A fresh control holds one empty page.
    StartDoc();
    EndDoc();
    setZoom(kInitialZoom);
}

PrintPreview::~PrintPreview()
{
    // Ends any painter still writing to a page before Clear deletes that page's files.
    endPainting();
    Clear();
}

// ---- Units ----

double PrintPreview::resolve(const Position &position, Axis axis) const
{
    // A plain number is taken in the current unit. Text that does not parse gives 0. A percentage
    // is of the page's width or height, e.g. "50%" of a page 21 wide gives 10.5; text with its own
    // unit is converted into the current one and rounded to three decimals.
    if (!position.isText())
        return position.number();
    const LengthText length = parseLengthText(position.text());
    if (!length.valid)
        return 0.0;
    if (length.percent) {
        const double whole = axis == Axis::Horizontal ? pageWidth() : pageHeight();
        return roundTo3Decimals(length.number / 100.0 * whole);
    }
    if (length.scaleMode)
        return roundTo3Decimals(convertLength(length.number, *length.scaleMode, m_scaleMode, axis));
    return length.number;
}

// Goes through twips: the unit's twips per unit over twips per inch.
double PrintPreview::toInches(double value, Axis axis) const
{
    return value * twipsPerUnit(m_scaleMode, axis) / kTwipsPerInch;
}

double PrintPreview::fromInches(double inches, Axis axis) const
{
    const double twips = twipsPerUnit(m_scaleMode, axis);
    // A unit with no twip size gives 0 instead of dividing by zero.
    return twips > 0.0 ? inches * kTwipsPerInch / twips : 0.0;
}

double PrintPreview::toDeviceX(double x) const
{
    return toInches(x, Axis::Horizontal) * m_deviceDpiX;
}

double PrintPreview::toDeviceY(double y) const
{
    return toInches(y, Axis::Vertical) * m_deviceDpiY;
}

QPointF PrintPreview::toDevice(double x, double y) const
{
    return QPointF(toDeviceX(x), toDeviceY(y));
}

double PrintPreview::penWidthOnDevice(int widthPx) const
{
    // Pen widths are given in screen pixels; negatives count as 0. On a preview page the device
    // dpi equals kPixelsPerInch, so the width stays as given; on a printer it grows with the
    // printer's dpi.
    return std::max(widthPx, 0) * m_deviceDpiX / kPixelsPerInch;
}

double PrintPreview::ScaleX(double value, int fromUnit, int toUnit) const
{
    // A code that is not a scale mode stands for the current unit on either side, so ScaleX(v, -1,
    // kScaleInch) converts from the current unit into inches.
    const int from = isScaleMode(fromUnit) ? fromUnit : m_scaleMode;
    const int to = isScaleMode(toUnit) ? toUnit : m_scaleMode;
    return roundTo3Decimals(convertLength(value, from, to, Axis::Horizontal));
}

double PrintPreview::ScaleY(double value, int fromUnit, int toUnit) const
{
    const int from = isScaleMode(fromUnit) ? fromUnit : m_scaleMode;
    const int to = isScaleMode(toUnit) ? toUnit : m_scaleMode;
    return roundTo3Decimals(convertLength(value, from, to, Axis::Vertical));
}

void PrintPreview::setScaleMode(int scaleMode)
{
    // The page size is not touched here; it keeps its own unit in m_pageUnit and
    // pageWidth/pageHeight convert it on each read.
    if (!isScaleMode(scaleMode) || scaleMode == m_scaleMode)
        return;
    // The position belongs to the page, so it keeps its place in the new unit.
    m_currentX = convertLength(m_currentX, m_scaleMode, scaleMode, Axis::Horizontal);
    m_currentY = convertLength(m_currentY, m_scaleMode, scaleMode, Axis::Vertical);
    m_scaleMode = scaleMode;
}

void PrintPreview::setCurrentX(const Position &x)
{
    m_currentX = resolve(x, Axis::Horizontal);
}

void PrintPreview::setCurrentY(const Position &y)
{
    m_currentY = resolve(y, Axis::Vertical);
}

double PrintPreview::pageWidth() const
{
    // m_pageWidth is in m_pageUnit, the scale mode applyPaperSize last saw; a later scale change
    // is converted on each read.
    if (m_pageUnit == m_scaleMode)
        return m_pageWidth;
    return convertLength(m_pageWidth, m_pageUnit, m_scaleMode, Axis::Horizontal);
}

double PrintPreview::pageHeight() const
{
    if (m_pageUnit == m_scaleMode)
        return m_pageHeight;
    return convertLength(m_pageHeight, m_pageUnit, m_scaleMode, Axis::Vertical);
}

void PrintPreview::setPaperSize(int code)
{
    // Code 0 means A4. The change takes effect at the next applyPaperSize, i.e. at StartDoc,
    // NewPage or EndDoc.
    m_paperSize = code == 0 ? kPaperA4 : code;
}

void PrintPreview::applyPaperSize()
{
    // Inch and centimetre papers switch the scale mode, moving the current position with it; an
    // Unchanged paper keeps the current mode and its row is read in that mode. Landscape swaps
    // width and height, and a paper with no size gives zero sides, which startPreviewPage turns
    // into a page with nothing to draw on.
    const PaperRow row = paperRow(m_paperSize);
    if (row.unit == PaperUnit::Inch)
        setScaleMode(kScaleInch);
    else if (row.unit == PaperUnit::Centimetre)
        setScaleMode(kScaleCentimetre);
    const bool portrait = m_orientation == kPortrait;
    m_pageWidth = portrait ? row.width : row.height;
    m_pageHeight = portrait ? row.height : row.width;
    m_pageUnit = m_scaleMode;
}

// ---- Fonts ----

QFont PrintPreview::makeFont(const FontSettings &settings)
{
    QFont font(settings.name);
    // Zero, negative or oversized point sizes are clamped, so a font is always built.
    font.setPointSize(std::clamp(settings.sizePt, 1, kMaxFontSizePt));
    font.setBold(settings.bold);
    font.setItalic(settings.italic);
    font.setUnderline(settings.underline);
    font.setStrikeOut(settings.strikethru);
    // Unhinted glyphs keep the advances the layout was measured with at every resolution.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void PrintPreview::fontChanged()
{
    m_drawFont = makeFont(m_body);
    m_drawFontKey = m_drawFont.key();
    auto known = m_fontMeasures.find(m_drawFontKey);
    if (known == m_fontMeasures.end()) {
        // A document of ever new sizes would otherwise keep them all.
        constexpr std::size_t kMostFontsKept = 64;
        if (m_fontMeasures.size() >= kMostFontsKept)
            m_fontMeasures.clear();
        QFontMetricsF metrics(m_drawFont, &m_measureDevice);
        const double space = metrics.horizontalAdvance(QStringLiteral(" "));
        known = m_fontMeasures.emplace(m_drawFontKey, FontMeasures{metrics, space}).first;
    }
    // Taken from the cache entry after any clear above, so it never refers to an entry that clear
    // dropped.
    m_metrics = &known->second.metrics;
    m_spaceAdvance = known->second.spaceAdvance;
}

QFont PrintPreview::bodyFont() const
{
    return makeFont(m_body);
}

void PrintPreview::setBodyFont(const QFont &font)
{
    m_body.name = font.family();
    // A font sized in pixels reports a point size of -1 and keeps the previous size.
    if (font.pointSizeF() > 0)
        m_body.sizePt = static_cast<int>(std::lround(font.pointSizeF()));
    m_body.bold = font.bold();
    m_body.italic = font.italic();
    m_body.underline = font.underline();
    m_body.strikethru = font.strikeOut();
    fontChanged();
}

QFont PrintPreview::hdrFont() const
{
    return makeFont(m_headerFont);
}

void PrintPreview::setHdrFont(const QFont &font)
{
    m_headerFont.name = font.family();
    if (font.pointSizeF() > 0)
        m_headerFont.sizePt = static_cast<int>(std::lround(font.pointSizeF()));
    m_headerFont.bold = font.bold();
    m_headerFont.italic = font.italic();
    m_headerFont.underline = font.underline();
    m_headerFont.strikethru = font.strikeOut();
}

void PrintPreview::setFontName(const QString &name)
{
    m_body.name = name;
    fontChanged();
}

void PrintPreview::setFontSize(int sizePt)
{
    m_body.sizePt = sizePt;
    fontChanged();
}

void PrintPreview::setFontBold(bool on)
{
    m_body.bold = on;
    fontChanged();
}

void PrintPreview::setFontItalic(bool on)
{
    m_body.italic = on;
    fontChanged();
}

void PrintPreview::setFontUnderline(bool on)
{
    m_body.underline = on;
    fontChanged();
}

void PrintPreview::setFontStrikethru(bool on)
{
    m_body.strikethru = on;
    fontChanged();
}

double PrintPreview::measure(const QString &text) const
{
    // The advance is in measuring-device pixels; dividing by kMeasureDpi gives inches, which
    // fromInches turns into the current unit.
    return fromInches(m_metrics->horizontalAdvance(text) / kMeasureDpi, Axis::Horizontal);
}

double PrintPreview::spaceWidth() const
{
    return fromInches(m_spaceAdvance / kMeasureDpi, Axis::Horizontal);
}

PrintPreview::Ruler PrintPreview::rulerFor(const QString &text) const
{
    const double unitsPerPixel = fromInches(1.0 / kMeasureDpi, Axis::Horizontal);
    auto shaped = std::make_shared<ShapedParagraph>(text, m_drawFont, &m_measureDevice);
    Ruler ruler;
    ruler.measure = [shaped, unitsPerPixel](qsizetype from, qsizetype to) {
        // When the shaping produced no line, every range measures 0.
        if (!shaped->hasLine())
            return 0.0;
        return (shaped->penX(to) - shaped->penX(from)) * unitsPerPixel;
    };
    // As measure() has it: the same pixels, turned into the unit the same way. A host may change
    // the font between lines (on PageNew); the paragraph's shaping then tells nothing.
    ruler.widthAlone = [this, shaped, text, font = m_drawFont](qsizetype from, qsizetype to) {
        // Compares the font at call time with the one the paragraph was shaped in.
        if (m_drawFont != font)
            return measure(text.mid(from, to - from));
        return fromInches(shaped->advanceAlone(from, to, *m_metrics) / kMeasureDpi,
                          Axis::Horizontal);
    };
    // A text that runs right to left in part is placed in its visual order, so its widths may
    // shrink as characters are added, and only the plain search finds what it always found.
    if (!shaped->runsLeftToRight())
        return ruler;

    // The sum of the characters' own advances comes close to the shaped width. They are kept
    // per font, as page furniture and table cells switch fonts back and forth; being estimates,
    // they may outlive a change of the installed fonts.
    if (m_advanceEstimates.size() > kEstimatedFonts)
        m_advanceEstimates.clear();
    std::unordered_map<char16_t, double> &known = m_advanceEstimates[m_drawFontKey];
    auto advances = std::make_shared<std::vector<double>>();
    // advances[i] is the sum of the first i characters' advances, with advances[0] = 0. For "ab"
    // with advances 7 and 8 this gives {0, 7, 15}.
    advances->reserve(static_cast<std::size_t>(text.size()) + 1);
    advances->push_back(0.0);
    double sum = 0.0;
    for (const QChar c : text) {
        auto advance = known.find(c.unicode());
        if (advance == known.end())
            advance = known.emplace(c.unicode(), m_metrics->horizontalAdvance(c)).first;
        sum += advance->second;
        advances->push_back(sum);
    }
    ruler.estimate = [advances, unitsPerPixel](qsizetype from, qsizetype to) {
        const auto last = static_cast<qsizetype>(advances->size()) - 1;
        // Indices outside the text are clamped, so on "ab" estimate(1, 2) is 8 pixels and
        // estimate(0, 99) is 15, each times unitsPerPixel.
        const auto at = [&](qsizetype i) {
            return (*advances)[static_cast<std::size_t>(std::clamp<qsizetype>(i, 0, last))];
        };
        return (at(to) - at(from)) * unitsPerPixel;
    };
    return ruler;
}

double PrintPreview::singleLineHeight() const
{
    // The font's height (ascent plus descent plus one) in measuring pixels, turned into the
    // current vertical unit.
    return fromInches(m_metrics->height() / kMeasureDpi, Axis::Vertical);
}

// ---- Other properties ----

void PrintPreview::setZoom(int zoom)
{
    // Values outside 0..kMaxZoom are ignored without any signal. A valid value emits all three
    // signals in this order even when the zoom is unchanged.
    if (zoom < 0 || zoom > kMaxZoom)
        return;
    emit BeforeUserZoom();
    m_zoom = zoom;
    emit zoomChanged(zoom);
    emit AfterUserZoom();
}

void PrintPreview::setBackColor(const QColor &colour)
{
    m_backColor = colour;
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colour);
    setPalette(colours);
    setAutoFillBackground(true);
}

void PrintPreview::setBackColorPage(const QColor &colour)
{
    // Black is replaced by white; any other colour is kept.
    m_backColorPage = colour.rgb() == qRgb(0, 0, 0) ? QColor(Qt::white) : colour;
}

void PrintPreview::setBackColorViewPort(const QColor &colour)
{
    if (colour == m_backColorViewPort)
        return;
    m_backColorViewPort = colour;
    emit backColorViewPortChanged(colour);
}

void PrintPreview::setNavBar(int navBar)
{
    if (navBar == m_navBar)
        return;
    m_navBar = navBar;
    emit navBarChanged(navBar);
}

void PrintPreview::setNavBarMenu(const QString &captions)
{
    if (captions == m_navBarMenu)
        return;
    m_navBarMenu = captions;
    emit navBarMenuChanged(captions);
}

void PrintPreview::setNavBarLabels(const QString &text)
{
    if (text == m_navBarLabels)
        return;
    m_navBarLabels = text;
    emit navBarLabelsChanged(text);
}

void PrintPreview::setShownPage(int index)
{
    // Clamped to the pages of the last document, 0-based.
    m_shownPage = std::clamp(index, 0, m_maxPageNumber);
}

void PrintPreview::setPreviewView(QWidget *view)
{
    if (view == m_previewView)
        return;
    // The widget owns its preview view: the old one is deleted. The equality check above keeps a
    // view set twice from being deleted, and null just removes the current view.
    delete m_previewView;
    m_previewView = view;
    if (view) {
        view->setParent(this);
        m_layout->addWidget(view);
        view->show();
    }
}

void PrintPreview::setPrinterDialogs(std::unique_ptr<PrinterDialogs> dialogs)
{
    m_dialogs = std::move(dialogs);
}

// ---- Page files ----

QString PrintPreview::pageFolder() const
{
    return m_pageDirectory ? m_pageDirectory->path() : QString();
}

QString PrintPreview::pageFile(int n) const
{
    if (!m_pageDirectory)
        return QString();
    return m_pageDirectory->filePath(kPageFilePrefix + QString::number(n) + kPageFileSuffix);
}

int PrintPreview::pageCount() const
{
    return PageCount();
}

QString PrintPreview::pageRecordingFile(int n) const
{
    if (!m_pageDirectory)
        return QString();
    return m_pageDirectory->filePath(kPageFilePrefix + QString::number(n) + kPageRecordingSuffix);
}

QImage PrintPreview::pageImage(int index) const
{
    if (index < 0 || index > m_maxPageNumber || !m_pageDirectory)
        return QImage();
    // Reads the bitmap savePreviewPage wrote; an index outside the document gives a null image.
    return QImage(pageFile(index), "BMP");
}

QImage PrintPreview::renderPage(int index, QSize size) const
{
    if (index < 0 || index > m_maxPageNumber || !m_pageDirectory || size.isEmpty())
        return QImage();
    // The bitmap decides whether the page exists; without its commands it is stretched.
    if (!QFile::exists(pageFile(index)))
        return QImage();
    // The recorded commands are drawn at the requested size; when they are missing or draw
    // nothing, the base class renders the page instead.
    if (const auto recording = PageRecording::load(pageRecordingFile(index))) {
        QImage image = recording->render(size);
        if (!image.isNull())
            return image;
    }
    return PageSource::renderPage(index, size);
}

QString PrintPreview::unitName() const
{
    // m_documentUnit is set at the end of a preview document, so this names that document's unit,
    // not the current scale mode.
    return m_documentUnit == kScaleCentimetre ? QStringLiteral("cm") : QStringLiteral("in");
}

double PrintPreview::pixelsPerUnit() const
{
    // Page pictures are drawn at 96 dots per inch.
    return m_documentUnit == kScaleCentimetre ? kPixelsPerInch / kCentimetresPerInch
                                              : kPixelsPerInch;
}

// ---- Targets ----

QPainter *PrintPreview::painter()
{
    // Null while the page is dropped or no painter is active, so hosts must check the result
    // before each drawing.
    if (m_discardPage || !m_painter.isActive())
        return nullptr;
    return &m_painter;
}

bool PrintPreview::drawingRefused() const
{
    // True only when drawing was wanted but no painter could begin, as opposed to a page left out
    // of the print range.
    return !m_discardPage && !m_painter.isActive();
}

void PrintPreview::endPainting()
{
    // While recording, the open piece is appended to the page recording before the painter ends.
    if (recordingPage())
        endRecordingPiece();
    else if (m_painter.isActive())
        m_painter.end();
}

void PrintPreview::beginRecordingPiece()
{
    m_recordingPiece = QPicture();
    // If begin fails the painter stays inactive, painter() returns null, and endRecordingPiece
    // appends nothing.
    if (m_painter.begin(&m_recordingPiece))
        m_painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                                 | QPainter::SmoothPixmapTransform);
}

void PrintPreview::endRecordingPiece()
{
    if (!m_painter.isActive())
        return;
    m_painter.end();
    m_recording->addPicture(m_recordingPiece);
    m_recordingPiece = QPicture();
}

void PrintPreview::startPreviewPage(double extraInches)
{
    endPainting();
    m_recording.reset();
    // Centimetre pages get no extra. An 8.5 by 11 inch page with 0.2 extra becomes 8.7 by 11.2
    // inches, 835 by 1075 pixels at 96 per inch.
    const double extra = m_scaleMode == kScaleCentimetre ? 0.0 : extraInches;
    const double widthInches = toInches(pageWidth(), Axis::Horizontal) + extra;
    const double heightInches = toInches(pageHeight(), Axis::Vertical) + extra;
    const QSize size(static_cast<int>(std::lround(widthInches * kPixelsPerInch)),
                     static_cast<int>(std::lround(heightInches * kPixelsPerInch)));
    // Equal to the recording's own resolution, so toDevice coordinates land on recording pixels.
    m_deviceDpiX = kPixelsPerInch;
    m_deviceDpiY = kPixelsPerInch;
    m_discardPage = false;
    // A paper without a size: the page is laid out, but there is nothing to draw on.
    if (size.width() <= 0 || size.height() <= 0)
        return;
    m_recording = std::make_unique<PageRecording>(size, kPixelsPerInch);
    beginRecordingPiece();
}

void PrintPreview::savePreviewPage()
{
    endPainting();
    // Moved out so the recording is freed on every return path below.
    const std::unique_ptr<PageRecording> recording = std::move(m_recording);
    if (!m_pageDirectory)
        return;
    // A page that cannot be written is skipped and the document goes on, but the files an
    // earlier document left under its names must not stand in for it.
    const QString file = pageFile(m_maxPageNumber);
    const QString recordingFile = pageRecordingFile(m_maxPageNumber);
    const QImage picture = recording ? recording->render(recording->pageSize()) : QImage();
    if (picture.isNull() || !picture.save(file, "BMP")) {
        QFile::remove(file);
        QFile::remove(recordingFile);
        return;
    }
    // If only the commands fail, the bitmap stays and renderPage falls back to the base class for
    // this page.
    if (!recording->save(recordingFile))
        QFile::remove(recordingFile);
}

bool PrintPreview::pageInRange(int page) const
{
    // Pages are 1-based here; with the range 2 to 3 only pages 2 and 3 print.
    return page >= m_fromPage && page <= m_toPage && page >= 1;
}

void PrintPreview::beginPrinterPage(int page)
{
    // Each page starts dropped and becomes drawable only once the job accepts it.
    m_discardPage = true;
    if (!pageInRange(page))
        return;
    // Set before begin or newPage, so each printed page takes the document's current orientation.
    m_printer->setPageOrientation(toPageOrientation(m_orientation));
    if (m_printJob == PrintJob::NotStarted) {
        m_printer->setDocName(m_docName);
        m_printer->setColorMode(m_printerColorMode == kMonochromePrinter ? QPrinter::GrayScale
                                                                         : QPrinter::Color);
        // The first page in range opens the job by beginning the painter on the printer; a failure
        // marks the job Failed and every later page is dropped.
        if (!m_painter.begin(m_printer.get())) {
            m_printJob = PrintJob::Failed;
            return;
        }
        m_printJob = PrintJob::Open;
        m_painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                                 | QPainter::SmoothPixmapTransform);
    } else if (m_printJob == PrintJob::Open) {
        if (!m_printer->newPage())
            return;
    } else {
        // A job that failed or already ended takes no further pages.
        return;
    }
    m_deviceDpiX = m_printer->logicalDpiX();
    m_deviceDpiY = m_printer->logicalDpiY();
    m_discardPage = false;
}

void PrintPreview::finishPrinterJob()
{
    // Ending the painter closes the job; from then on beginPrinterPage drops every page.
    if (m_printJob == PrintJob::Open) {
        endPainting();
        m_printJob = PrintJob::Ended;
    }
    m_discardPage = true;
}

void PrintPreview::setPrinterDefaults()
{
    // Only the job's own page layout changes; the printer's stored defaults stay as the user
    // set them, and the layout the printer had comes back at the document's end.
    m_savedPrinterLayout = m_printer->pageLayout();
    if (const auto size = pageSizeForPaper(m_paperSize, m_scaleMode))
        m_printer->setPageSize(*size);
    if (m_orientation != 0)
        m_printer->setPageOrientation(toPageOrientation(m_orientation));
}

void PrintPreview::restorePrinterDefaults()
{
    if (m_savedPrinterLayout)
        m_printer->setPageLayout(*m_savedPrinterLayout);
    // Cleared so a second call changes nothing.
    m_savedPrinterLayout.reset();
}

void PrintPreview::fillPage()
{
    // A preview page is filled over its whole recording, extra margin included; a printed page
    // over the paper's size converted to device pixels.
    QPainter *target = painter();
    if (!target)
        return;
    // A preview page in inches is a little larger than its paper; all of it is paper.
    if (recordingPage())
        target->fillRect(QRect(QPoint(0, 0), m_recording->pageSize()), m_backColorPage);
    else
        target->fillRect(QRectF(0.0, 0.0, toDeviceX(pageWidth()), toDeviceY(pageHeight())),
                         m_backColorPage);
}

void PrintPreview::beginPageContent()
{
    // The fill goes first so the border and header are drawn above it; drawing then starts at the
    // top margin.
    fillPage();
    drawPageBorder();
    drawHeader();
    m_currentY = m_marginTop;
}

// ---- Document ----

void PrintPreview::StartDoc()
{
    if (m_inDocument) {
        // A document begun over one in progress drops the unfinished one.
        endPainting();
        // A printed document left unfinished has its printer layout put back before the new
        // document saves it again.
        if (m_documentPrinted)
            restorePrinterDefaults();
    }
    m_maxPageNumber = 0;
    m_inDocument = true;
    // m_sendToPrinter is read only here; changing it during a document has no effect until the
    // next StartDoc.
    m_documentPrinted = m_sendToPrinter;
    m_fontCharSet = localeCharSet();
    applyPaperSize();
    fontChanged();

    if (m_documentPrinted) {
        setPrinterDefaults();
        m_printJob = PrintJob::NotStarted;
        beginPrinterPage(1);
        // The printed first page starts at X 0; beginPageContent below then moves Y to the top
        // margin.
        m_currentX = 0.0;
        m_currentY = 0.0;
    } else {
        // The page picture's text is always drawn transparently.
        m_body.transparent = true;
        startPreviewPage(kFirstPageExtraInches);
    }
    beginPageContent();
    setNavBarLabels(QStringLiteral("Page 1"));
    emit PageNew();
}

void PrintPreview::NewPage()
{
    // Outside a document, or once kMaxPageNumber pages have been started, the call does nothing
    // and the current page stays open.
    if (!m_inDocument || m_maxPageNumber >= kMaxPageNumber)
        return;
    // PageEnd comes first so the host can still draw on the page before its footer is drawn.
    emit PageEnd();
    // Re-applied so a paper or orientation change made during the page reaches the footer and the
    // next page.
    applyPaperSize();
    drawFooter();
    // The 1-based number of the page being closed. With the range 2 to 3, closing page 3 ends the
    // job and pages 4 onward are laid out but dropped.
    const int finished = m_maxPageNumber + 1;
    if (m_documentPrinted) {
        // The job ends with the range's last page; later pages are laid out and dropped.
        if (pageInRange(finished) && finished == m_toPage)
            finishPrinterJob();
        m_maxPageNumber += 1;
        beginPrinterPage(m_maxPageNumber + 1);
    } else {
        // Saved under the old index before the count advances.
        savePreviewPage();
        m_maxPageNumber += 1;
        startPreviewPage(kLaterPageExtraInches);
    }
    beginPageContent();
    setNavBarLabels(QStringLiteral("Pages ") + QString::number(PageCount()));
    m_currentX = m_marginLeft;
    m_currentY = m_marginTop;
    emit PageNew();
}

void PrintPreview::EndDoc()
{
    if (!m_inDocument)
        return;
    emit PageEnd();
    if (m_documentPrinted) {
        drawFooter();
        drawPageBorder();
        finishPrinterJob();
        m_printJob = PrintJob::NotStarted;
        // The next document goes to preview unless printing is requested again.
        m_sendToPrinter = false;
        restorePrinterDefaults();
    } else {
        applyPaperSize();
        drawFooter();
        drawPageBorder();
        savePreviewPage();
        // A later print run covers the whole document unless a dialog narrows the range.
        m_toPage = PageCount();
        m_shownPage = 0;
        // Kept for unitName and pixelsPerUnit once the scale mode changes again.
        m_documentUnit = m_scaleMode;
    }
    m_inDocument = false;
    m_discardPage = false;
    setNavBarLabels(QString());
    if (!m_documentPrinted)
        emit documentFinished();
    emit PageEndDoc();
    emit AfterEndDoc();
}

void PrintPreview::Clear()
{
    if (m_pageDirectory) {
        // Only indices up to the last document's page count are removed; files written past it by
        // an earlier, longer document remain.
        for (int n = 0; n <= m_maxPageNumber; ++n) {
            for (const QString &file : {pageFile(n), pageRecordingFile(n)}) {
                if (QFile::exists(file))
                    QFile::remove(file);
            }
        }
    }
    m_lineSpace = 0;
}

int PrintPreview::GetPage() const
{
    // The 1-based number of the page being laid out.
    return m_maxPageNumber + 1;
}

int PrintPreview::CurrentPage() const
{
    // While printing, the page being laid out; otherwise the shown page 1-based if its bitmap
    // exists, else 0.
    if (m_inDocument && m_documentPrinted)
        return m_maxPageNumber + 1;
    return QFile::exists(pageFile(m_shownPage)) ? m_shownPage + 1 : 0;
}

void PrintPreview::GetMargins()
{
    m_x1 = m_marginLeft;
    m_x2 = m_marginRight;
    m_y1 = m_marginTop;
    m_y2 = m_marginBottom;
}

void PrintPreview::SetPrinterOrientation(int orientation)
{
    // Other values are ignored. This sets only the printer, not the document's orientation.
    if (orientation == kPortrait || orientation == kLandscape)
        m_printer->setPageOrientation(toPageOrientation(orientation));
}

int PrintPreview::GetPrinterOrientation() const
{
    return orientationOf(*m_printer);
}

// ---- Dialogs ----

bool PrintPreview::DialogPrint(int type)
{
    // No dialogs or an unknown type gives false without touching the printer.
    if (!m_dialogs
        || (type != kPrintSetupDialog && type != kPageSetupDialog && type != kPrintDialog))
        return false;
    QPrinter &printer = *m_printer;
    const PrinterState before = keepPrinterState(printer);
    QWidget *owner = window();

    if (type == kPageSetupDialog) {
        // Margins travel in millimetres for a centimetre document, in inches otherwise.
        const bool metric = m_scaleMode == kScaleCentimetre;
        const QPageLayout::Unit unit = metric ? QPageLayout::Millimeter : QPageLayout::Inch;
        // Document margins are converted for the dialog, e.g. 2.5 cm becomes 25 mm on the way in
        // and 2.5 again on the way out.
        const double perMargin = metric ? 10.0 : 1.0;
        printer.setPageOrientation(toPageOrientation(m_orientation));
        printer.setPageMargins(QMarginsF(m_marginLeft * perMargin,
                                         m_marginTop * perMargin,
                                         m_marginRight * perMargin,
                                         m_marginBottom * perMargin),
                               unit);
        if (!m_dialogs->pageSetup(printer, owner)) {
            restorePrinterState(printer, before);
            return false;
        }
        const QMarginsF margins = printer.pageLayout().margins(unit);
        m_marginLeft = margins.left() / perMargin;
        m_marginTop = margins.top() / perMargin;
        m_marginRight = margins.right() / perMargin;
        m_marginBottom = margins.bottom() / perMargin;
        // Only margins and orientation are read back; a paper chosen here is not applied to the
        // document.
        m_orientation = orientationOf(printer);
        return true;
    }

    const int lastPage = PageCount();
    printer.setPageOrientation(toPageOrientation(m_orientation));
    // The dialog starts from one copy, the document's paper and orientation, and the range 1 to
    // the page count.
    printer.setCopyCount(1);
    if (const auto size = pageSizeForPaper(m_paperSize, m_scaleMode))
        printer.setPageSize(*size);
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(1, lastPage);

    const bool accepted = type == kPrintDialog ? m_dialogs->print(printer, 1, lastPage, owner)
                                               : m_dialogs->printSetup(printer, owner);
    if (!accepted) {
        restorePrinterState(printer, before);
        return false;
    }
    // Qt reports fromPage 0 when no range was given, so that case counts as all pages.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        m_fromPage = printer.fromPage();
        m_toPage = printer.toPage();
    } else {
        // "All pages" is the whole proposed range.
        m_fromPage = 1;
        m_toPage = lastPage;
    }
    m_orientation = orientationOf(printer);
    // A paper code of 0 is taken as A4 by setPaperSize.
    setPaperSize(printer.pageLayout().pageSize().windowsId());
    return true;
}

} // namespace lumora
