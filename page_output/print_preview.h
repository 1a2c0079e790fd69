#pragma once

#include "page_output/line_breaks.h"
#include "page_output/page_recording.h"
#include "page_output/page_source.h"
#include "page_output/page_units.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QPainter>
#include <QPicture>
#include <QPointF>
#include <QPolygonF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QPrinter;
class QTemporaryDir;
class QVBoxLayout;

namespace lumora {

class PrinterDialogs;

// A position or length handed to the component: a number in the current unit (`ScaleMode`),
// or a text that may carry a unit suffix ("2.5cm", "10 mm", "1in", "96px", "720tw", "12pt",
// "3ch") or be a percentage of the page width (horizontal) or height (vertical), "50%".
class Position
{
public:
    Position(double value)
        : m_number(value)
    {}
    Position(int value)
        : m_number(value)
    {}
    Position(const QString &text)
        : m_text(text)
        , m_isText(true)
    {}
    Position(const char *text)
        : m_text(QString::fromUtf8(text))
        , m_isText(true)
    {}

    bool isText() const { return m_isText; }
    double number() const { return m_number; }
    const QString &text() const { return m_text; }

private:
    double m_number = 0.0;
    QString m_text;
    bool m_isText = false;
};

// The paged-output component: a host starts a document, sets positions, fonts and colours,
// writes text and shapes, breaks pages and ends the document. Pages are drawn on off-screen
// page pictures kept as "PPView<n>.bmp" files in a private folder (preview mode) or sent to a
// QPrinter, of which only the pages in FromPage..ToPage reach paper (printer mode).
//
// Lengths are in the current unit (ScaleMode), measured from the page's top left corner. Text
// is measured at one fixed resolution whatever the target, so a document breaks its lines and
// pages alike in the preview and on paper.
class PrintPreview : public QWidget, public PageSource
{
    Q_OBJECT
    Q_PROPERTY(double CurrentX READ currentX WRITE setCurrentX)
    Q_PROPERTY(double CurrentY READ currentY WRITE setCurrentY)
    Q_PROPERTY(int DrawWidth READ drawWidth WRITE setDrawWidth)
    Q_PROPERTY(int DrawStyle READ drawStyle WRITE setDrawStyle)
    Q_PROPERTY(int DrawMode READ drawMode WRITE setDrawMode)
    Q_PROPERTY(int FillStyle READ fillStyle WRITE setFillStyle)
    Q_PROPERTY(QColor FillColor READ fillColor WRITE setFillColor)
    Q_PROPERTY(QColor ForeColor READ foreColor WRITE setForeColor)
    Q_PROPERTY(QString FontName READ fontName WRITE setFontName)
    Q_PROPERTY(int FontSize READ fontSize WRITE setFontSize)
    Q_PROPERTY(bool FontBold READ fontBold WRITE setFontBold)
    Q_PROPERTY(bool FontItalic READ fontItalic WRITE setFontItalic)
    Q_PROPERTY(bool FontUnderline READ fontUnderline WRITE setFontUnderline)
    Q_PROPERTY(bool FontStrikethru READ fontStrikethru WRITE setFontStrikethru)
    Q_PROPERTY(bool FontTransparent READ fontTransparent WRITE setFontTransparent)
    Q_PROPERTY(int FontCharSet READ fontCharSet WRITE setFontCharSet)
    Q_PROPERTY(QFont Font READ bodyFont WRITE setBodyFont)
    Q_PROPERTY(int Orientation READ orientation WRITE setOrientation)
    Q_PROPERTY(int PaperSize READ paperSize WRITE setPaperSize)
    Q_PROPERTY(int ScaleMode READ scaleMode WRITE setScaleMode)
    Q_PROPERTY(bool SendToPrinter READ sendToPrinter WRITE setSendToPrinter)
    Q_PROPERTY(int Zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    Q_PROPERTY(double MarginLeft READ marginLeft WRITE setMarginLeft)
    Q_PROPERTY(double MarginRight READ marginRight WRITE setMarginRight)
    Q_PROPERTY(double MarginTop READ marginTop WRITE setMarginTop)
    Q_PROPERTY(double MarginBottom READ marginBottom WRITE setMarginBottom)
    Q_PROPERTY(double MarginHeader READ marginHeader WRITE setMarginHeader)
    Q_PROPERTY(double MarginFooter READ marginFooter WRITE setMarginFooter)
    Q_PROPERTY(double IndentFirst READ indentFirst WRITE setIndentFirst)
    Q_PROPERTY(double IndentLeft READ indentLeft WRITE setIndentLeft)
    Q_PROPERTY(double IndentRight READ indentRight WRITE setIndentRight)
    Q_PROPERTY(int LineSpace READ lineSpace WRITE setLineSpace)
    Q_PROPERTY(int TextAlign READ textAlign WRITE setTextAlign)
    Q_PROPERTY(QString Header READ header WRITE setHeader)
    Q_PROPERTY(QString Footer READ footer WRITE setFooter)
    Q_PROPERTY(QString HdrFontName READ hdrFontName WRITE setHdrFontName)
    Q_PROPERTY(int HdrFontSize READ hdrFontSize WRITE setHdrFontSize)
    Q_PROPERTY(bool HdrFontBold READ hdrFontBold WRITE setHdrFontBold)
    Q_PROPERTY(bool HdrFontItalic READ hdrFontItalic WRITE setHdrFontItalic)
    Q_PROPERTY(bool HdrFontUnderline READ hdrFontUnderline WRITE setHdrFontUnderline)
    Q_PROPERTY(bool HdrFontStrikethru READ hdrFontStrikethru WRITE setHdrFontStrikethru)
    Q_PROPERTY(bool HdrFontTransparent READ hdrFontTransparent WRITE setHdrFontTransparent)
    Q_PROPERTY(QColor HdrColor READ hdrColor WRITE setHdrColor)
    Q_PROPERTY(QFont HdrFont READ hdrFont WRITE setHdrFont)
    Q_PROPERTY(int HdrDrawWidth READ hdrDrawWidth WRITE setHdrDrawWidth)
    Q_PROPERTY(int HdrDrawStyle READ hdrDrawStyle WRITE setHdrDrawStyle)
    Q_PROPERTY(int PageBorder READ pageBorder WRITE setPageBorder)
    Q_PROPERTY(int PageBorderWidth READ pageBorderWidth WRITE setPageBorderWidth)
    Q_PROPERTY(QColor PageBorderColor READ pageBorderColor WRITE setPageBorderColor)
    Q_PROPERTY(int TableBorder READ tableBorder WRITE setTableBorder)
    Q_PROPERTY(double X1 READ x1 WRITE setX1)
    Q_PROPERTY(double X2 READ x2 WRITE setX2)
    Q_PROPERTY(double Y1 READ y1 WRITE setY1)
    Q_PROPERTY(double Y2 READ y2 WRITE setY2)
    Q_PROPERTY(int FromPage READ fromPage WRITE setFromPage)
    Q_PROPERTY(int ToPage READ toPage WRITE setToPage)
    Q_PROPERTY(int PrinterColorMode READ printerColorMode WRITE setPrinterColorMode)
    Q_PROPERTY(QString DocName READ docName WRITE setDocName)
    Q_PROPERTY(QColor BackColor READ backColor WRITE setBackColor)
    Q_PROPERTY(QColor BackColorPage READ backColorPage WRITE setBackColorPage)
    Q_PROPERTY(QColor BackColorViewPort READ backColorViewPort WRITE setBackColorViewPort NOTIFY
                   backColorViewPortChanged)
    Q_PROPERTY(int NavBar READ navBar WRITE setNavBar NOTIFY navBarChanged)
    Q_PROPERTY(QString NavBarMenu READ navBarMenu WRITE setNavBarMenu NOTIFY navBarMenuChanged)
    Q_PROPERTY(
        QString NavBarLabels READ navBarLabels WRITE setNavBarLabels NOTIFY navBarLabelsChanged)
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(double PageWidth READ pageWidth)
    Q_PROPERTY(double PageHeight READ pageHeight)

public:
    // Defaults of the properties.
    static constexpr double kDefaultCurrentPosition = 1.0;
    static constexpr double kDefaultMarginSide = 2.0; // left, right, header, footer
    static constexpr double kDefaultMarginTopBottom = 2.2;
    static constexpr int kDefaultFontSizePt = 8;
    static constexpr int kDefaultHdrFontSizePt = 10;
    // Larger sizes are measured and drawn at this one (35 cm letters): beyond about 1000 pt the
    // font engine's metrics at kMeasureDpi overflow into negative line heights for some faces.
    static constexpr int kMaxFontSizePt = 1000;
    static constexpr int kDefaultDrawMode = 13;        // copy pen
    static constexpr int kDefaultPrinterColorMode = 2; // colour
    static constexpr int kDefaultZoom = 2;             // 100 %
    static constexpr int kInitialZoom = 5;             // whole page, set on creation
    static constexpr int kMaxZoom = 7;
    static inline const QColor kDefaultBackColorViewPort{128, 128, 128};
    static inline const QString kDefaultFontName = QStringLiteral("Arial");
    static inline const QString kDefaultHdrFontName = QStringLiteral("Times New Roman");
    static inline const QString kDefaultFooter = QStringLiteral("Page p$");
    static inline const QString kDefaultNavBarMenu = QStringLiteral(
        "Whole Page|Page Width|ThunbNail");
    static inline const QString kDefaultDocName = QStringLiteral("Document");
    // The component has no title of its own to put at the head of every page: documents get a
    // header only when the host asks for one.
    static inline const QString kDefaultHeader;

    // Text is measured and laid out as if printed at this resolution, whatever the target, so
    // that lines break and end alike wherever the page goes.
    static constexpr double kMeasureDpi = kLayoutDpi;

    // Page numbers are 16-bit: a runaway document stops adding pages at this one.
    static constexpr int kMaxPageNumber = 32767;

    // `DialogPrint` types.
    enum DialogType { kPrintSetupDialog = 0, kPageSetupDialog = 1, kPrintDialog = 2 };

    // `Error` numbers.
    static constexpr int kErrorDrawPolyline = 1001;
    static constexpr int kErrorDrawRectangle = 1002;
    static constexpr int kErrorDrawPolygon = 1002;

    // `DrawPicture` raster operations: the Windows codes of the picture's combination with the
    // page.
    static constexpr int kSourceCopy = 0xCC0020;

    explicit PrintPreview(QWidget *parent = nullptr);
    ~PrintPreview() override;

    // ---- Document ----
    void StartDoc();
    void NewPage();
    void EndDoc();
    // Deletes the page files there are and sets LineSpace to 0; the page count stays.
    void Clear();
    int PageCount() const { return m_maxPageNumber + 1; }
    int GetPage() const;
    int CurrentPage() const;
    // 0: print setup; 1: page setup; 2: print dialog with the page range 1..PageCount.
    // True on OK; false on Cancel (which changes nothing) or for another type.
    bool DialogPrint(int type);
    void GetMargins();
    void SetPrinterOrientation(int orientation);
    int GetPrinterOrientation() const;
    // `value` in unit `fromUnit` as a length in `toUnit` (ScaleMode values 1..7; any other
    // stands for the current unit), rounded to 3 decimals.
    double ScaleX(double value, int fromUnit, int toUnit) const;
    double ScaleY(double value, int fromUnit, int toUnit) const;
    // Sets ScaleMode, PageWidth and PageHeight from PaperSize and Orientation.
    void applyPaperSize();

    // Index (from 0) of the last page begun.
    int maxPageNumber() const { return m_maxPageNumber; }
    bool inDocument() const { return m_inDocument; }

    // ---- Text ----
    // Writes at the current position, which then stays on the line after the text. Every line
    // break in the text starts a new line at the left margin; text too wide for the rest of the
    // line wraps to the left margin.
    void Text(const QString &text);
    // Writes between the margins from the left margin on, wrapping, aligning by TextAlign and
    // breaking pages; the position ends at the start of the line after it.
    void Paragraph(const QString &text);
    bool EndOfPage() const;
    double TextWidth(const QString &text) const;
    double TextHeight(const QString &text) const;
    // `text` with a CR inserted wherever it must wrap to stay narrower than `width`.
    QString wrapText(const QString &text, double width) const;
    // Lays out one source line of a paragraph between MarginLeft and the right limit.
    void writeLines(const QString &line, bool pageTest = true);
    // Places `line` by TextAlign: sets CurrentX and returns the line as it is to be drawn
    // (trimmed, or widened for justification).
    QString alignLine(const QString &line, double indent);
    // CR LF and LF become CR, NUL characters go, each TAB becomes 5 spaces.
    static QString normaliseText(const QString &text);
    // The gap before each paragraph line for the current LineSpace and font.
    double lineGap() const;
    // PageHeight − MarginBottom and PageWidth − MarginRight.
    double bottomLimit() const;
    double rightLimit() const;

    // ---- Shapes and boxes ----
    // Without x2 and y2: from the current position to (x1, y1). A width of 0 stands for
    // DrawWidth, an invalid colour for ForeColor. The position ends at the line's end.
    void DrawLine(const Position &x1, const Position &y1);
    void DrawLine(const Position &x1,
                  const Position &y1,
                  const Position &x2,
                  const Position &y2,
                  int lineWidthPx = 0,
                  const QColor &colour = {});
    // Filled with `fillColour` (FillColor when invalid) when `filled`, else by FillStyle.
    void DrawRectangle(const Position &x,
                       const Position &y,
                       const Position &width,
                       const Position &height,
                       const Position &radiusX = 0.0,
                       const Position &radiusY = 0.0,
                       const QColor &lineColour = {},
                       const QColor &fillColour = {},
                       bool filled = false);
    // Angles in degrees, counter-clockwise from three o'clock. Equal angles draw the whole
    // circle; different ones an arc, or a pie when both are negative. A draw or fill style of
    // −1 stands for DrawStyle or FillStyle.
    void DrawCircle(const Position &centreX,
                    const Position &centreY,
                    const Position &radius,
                    double startAngle = 0.0,
                    double endAngle = 0.0,
                    const QColor &lineColour = {},
                    const QColor &fillColour = {},
                    int drawStyle = -1,
                    int fillStyle = -1);
    void DrawEllipse(const Position &left,
                     const Position &top,
                     const Position &width,
                     const Position &height,
                     double startAngle = 0.0,
                     double endAngle = 0.0,
                     const QColor &lineColour = {},
                     const QColor &fillColour = {},
                     int drawStyle = -1,
                     int fillStyle = -1);
    // Points as "x,y;x,y;…", each value a number or a text with a unit suffix.
    void DrawPolyline(const QString &points, int lineWidthPx = 0, const QColor &lineColour = {});
    // `fillMode` 0 alternate, 1 winding.
    void DrawPolygon(const QString &points,
                     const QColor &lineColour = {},
                     const QColor &fillColour = {},
                     int fillStyle = -1,
                     int fillMode = 0);
    // A width or height of 0 (or less) takes the picture's own size (from its resolution, 96
    // dots per inch when it has none); given only one of them, the other keeps the proportions.
    void DrawPicture(const QImage &picture,
                     const Position &left,
                     const Position &top,
                     const Position &width = 0.0,
                     const Position &height = 0.0,
                     int rasterOperation = kSourceCopy);
    // Text laid out inside a box and clipped to it. `alignment` as TextAlign; the shades are
    // percentages of black (0 draws no background and no frame).
    void TextBox(const QString &text,
                 const Position &x,
                 const Position &y,
                 const Position &width,
                 const Position &height,
                 int alignment = 0,
                 int backShade = 0,
                 int boxShade = 0);

    // ---- Tables ----
    // `format`: one entry per column, separated by "|": an alignment ("<" left, ">" right,
    // "^" centre, "=" justify), then the column width (a number or a text with a unit; empty
    // shares the width left between the margins), then optionally "+" (bold) and "_"
    // (underlined). `header`: header rows separated by ";", cells by "|". The shades are
    // percentages of black. TableBorder: 0 every cell framed, 1 only the frame and the rule
    // under the header, 2 no lines. A row that does not fit above the bottom limit goes to a
    // new page, under the header again.
    void StartTable(const QString &format,
                    const QString &header = {},
                    int headerShade = 0,
                    int bodyShade = 0,
                    const QColor &lineColour = {},
                    int lineWidthPx = 0,
                    bool wrap = true,
                    const Position &indent = 0.0);
    // Body rows separated by ";", cells by "|".
    void Table(const QString &body);
    void TableArray(const QList<QStringList> &rows);
    // The next cell; a row is drawn when its last column is filled.
    void TableCell(const QString &text);
    void EndTable();

    // Copy the last paragraph's, text box's, picture's or table's box into X1, Y1, X2, Y2.
    void CalcParagraph();
    void CalcTextBox();
    void CalcPicture();
    void CalcTable();

    // ---- Page files and printing ----
    // Where page `n` (from 0) is kept in preview mode: "PPView<n>.bmp" in the private folder.
    QString pageFile(int n) const;
    // Page `n`'s drawing commands, beside its bitmap, from which it is drawn at other sizes.
    QString pageRecordingFile(int n) const;
    // The private folder (mode 0700, under TEMP or the system's temporary folder); empty when it
    // could not be made, in which case no page files are written.
    QString pageFolder() const;
    // The printer of printer mode and of the dialogs. Hosts and tests may point it at a PDF file.
    QPrinter *printer() const { return m_printer.get(); }
    void setPrinterDialogs(std::unique_ptr<PrinterDialogs> dialogs);

    // ---- PageSource, for the preview view ----
    int pageCount() const override;
    QImage pageImage(int index) const override;
    QImage renderPage(int index, QSize size) const override;
    QString unitName() const override;
    double pixelsPerUnit() const override;

    // The preview view shown over the whole control, owned by it from now on (null removes it).
    void setPreviewView(QWidget *view);
    QWidget *previewView() const { return m_previewView; }

    // ---- Properties ----
    double currentX() const { return m_currentX; }
    void setCurrentX(const Position &x);
    double currentY() const { return m_currentY; }
    void setCurrentY(const Position &y);
    int drawWidth() const { return m_drawWidth; }
    void setDrawWidth(int widthPx) { m_drawWidth = widthPx; }
    int drawStyle() const { return m_drawStyle; }
    void setDrawStyle(int style) { m_drawStyle = style; }
    int drawMode() const { return m_drawMode; }
    void setDrawMode(int mode) { m_drawMode = mode; }
    int fillStyle() const { return m_fillStyle; }
    void setFillStyle(int style) { m_fillStyle = style; }
    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor &colour) { m_fillColor = colour; }
    QColor foreColor() const { return m_body.colour; }
    void setForeColor(const QColor &colour) { m_body.colour = colour; }

    QString fontName() const { return m_body.name; }
    void setFontName(const QString &name);
    int fontSize() const { return m_body.sizePt; }
    void setFontSize(int sizePt);
    bool fontBold() const { return m_body.bold; }
    void setFontBold(bool on);
    bool fontItalic() const { return m_body.italic; }
    void setFontItalic(bool on);
    bool fontUnderline() const { return m_body.underline; }
    void setFontUnderline(bool on);
    bool fontStrikethru() const { return m_body.strikethru; }
    void setFontStrikethru(bool on);
    bool fontTransparent() const { return m_body.transparent; }
    void setFontTransparent(bool on) { m_body.transparent = on; }
    // Kept for the host; Qt chooses glyphs by their Unicode script, so it does not change what
    // is drawn. Every document start takes it from localeCharSet().
    int fontCharSet() const { return m_fontCharSet; }
    void setFontCharSet(int charSet) { m_fontCharSet = charSet; }
    QFont bodyFont() const;
    void setBodyFont(const QFont &font);

    int orientation() const { return m_orientation; }
    void setOrientation(int orientation) { m_orientation = orientation; }
    int paperSize() const { return m_paperSize; }
    // 0 stands for A4 (9).
    void setPaperSize(int code);
    int scaleMode() const { return m_scaleMode; }
    // Units 1..7; another value is ignored. CurrentX and CurrentY keep their place on the page.
    void setScaleMode(int scaleMode);
    bool sendToPrinter() const { return m_sendToPrinter; }
    // Takes effect at the next StartDoc; EndDoc of a printed document switches it off.
    void setSendToPrinter(bool on) { m_sendToPrinter = on; }
    int zoom() const { return m_zoom; }
    // 0..7; other values are ignored. Raises BeforeUserZoom, zoomChanged (for the view to lay
    // the page out) and AfterUserZoom, also when the level stays the same.
    void setZoom(int zoom);

    double marginLeft() const { return m_marginLeft; }
    void setMarginLeft(double margin) { m_marginLeft = margin; }
    double marginRight() const { return m_marginRight; }
    void setMarginRight(double margin) { m_marginRight = margin; }
    double marginTop() const { return m_marginTop; }
    void setMarginTop(double margin) { m_marginTop = margin; }
    double marginBottom() const { return m_marginBottom; }
    void setMarginBottom(double margin) { m_marginBottom = margin; }
    double marginHeader() const { return m_marginHeader; }
    void setMarginHeader(double margin) { m_marginHeader = margin; }
    double marginFooter() const { return m_marginFooter; }
    void setMarginFooter(double margin) { m_marginFooter = margin; }
    double indentFirst() const { return m_indentFirst; }
    void setIndentFirst(double indent) { m_indentFirst = indent; }
    double indentLeft() const { return m_indentLeft; }
    void setIndentLeft(double indent) { m_indentLeft = indent; }
    double indentRight() const { return m_indentRight; }
    void setIndentRight(double indent) { m_indentRight = indent; }
    int lineSpace() const { return m_lineSpace; }
    void setLineSpace(int lineSpace) { m_lineSpace = lineSpace; }
    int textAlign() const { return m_textAlign; }
    void setTextAlign(int align) { m_textAlign = align; }
    QString header() const { return m_header; }
    void setHeader(const QString &text) { m_header = text; }
    QString footer() const { return m_footer; }
    void setFooter(const QString &text) { m_footer = text; }

    QString hdrFontName() const { return m_headerFont.name; }
    void setHdrFontName(const QString &name) { m_headerFont.name = name; }
    int hdrFontSize() const { return m_headerFont.sizePt; }
    void setHdrFontSize(int sizePt) { m_headerFont.sizePt = sizePt; }
    bool hdrFontBold() const { return m_headerFont.bold; }
    void setHdrFontBold(bool on) { m_headerFont.bold = on; }
    bool hdrFontItalic() const { return m_headerFont.italic; }
    void setHdrFontItalic(bool on) { m_headerFont.italic = on; }
    bool hdrFontUnderline() const { return m_headerFont.underline; }
    void setHdrFontUnderline(bool on) { m_headerFont.underline = on; }
    bool hdrFontStrikethru() const { return m_headerFont.strikethru; }
    void setHdrFontStrikethru(bool on) { m_headerFont.strikethru = on; }
    bool hdrFontTransparent() const { return m_headerFont.transparent; }
    void setHdrFontTransparent(bool on) { m_headerFont.transparent = on; }
    QColor hdrColor() const { return m_headerFont.colour; }
    void setHdrColor(const QColor &colour) { m_headerFont.colour = colour; }
    QFont hdrFont() const;
    void setHdrFont(const QFont &font);
    int hdrDrawWidth() const { return m_hdrDrawWidth; }
    void setHdrDrawWidth(int widthPx) { m_hdrDrawWidth = widthPx; }
    int hdrDrawStyle() const { return m_hdrDrawStyle; }
    void setHdrDrawStyle(int style) { m_hdrDrawStyle = style; }

    int pageBorder() const { return m_pageBorder; }
    void setPageBorder(int style) { m_pageBorder = style; }
    int pageBorderWidth() const { return m_pageBorderWidth; }
    void setPageBorderWidth(int widthPx) { m_pageBorderWidth = widthPx; }
    QColor pageBorderColor() const { return m_pageBorderColor; }
    void setPageBorderColor(const QColor &colour) { m_pageBorderColor = colour; }
    int tableBorder() const { return m_tableBorder; }
    void setTableBorder(int style) { m_tableBorder = style; }

    double x1() const { return m_x1; }
    void setX1(double value) { m_x1 = value; }
    double x2() const { return m_x2; }
    void setX2(double value) { m_x2 = value; }
    double y1() const { return m_y1; }
    void setY1(double value) { m_y1 = value; }
    double y2() const { return m_y2; }
    void setY2(double value) { m_y2 = value; }

    int fromPage() const { return m_fromPage; }
    void setFromPage(int page) { m_fromPage = page; }
    int toPage() const { return m_toPage; }
    void setToPage(int page) { m_toPage = page; }
    int printerColorMode() const { return m_printerColorMode; }
    void setPrinterColorMode(int mode) { m_printerColorMode = mode; }
    QString docName() const { return m_docName; }
    void setDocName(const QString &name) { m_docName = name; }

    QColor backColor() const { return m_backColor; }
    void setBackColor(const QColor &colour);
    QColor backColorPage() const { return m_backColorPage; }
    // Black (0) stands for white.
    void setBackColorPage(const QColor &colour);
    QColor backColorViewPort() const { return m_backColorViewPort; }
    void setBackColorViewPort(const QColor &colour);
    int navBar() const { return m_navBar; }
    void setNavBar(int navBar);
    QString navBarMenu() const { return m_navBarMenu; }
    void setNavBarMenu(const QString &captions);
    QString navBarLabels() const { return m_navBarLabels; }
    void setNavBarLabels(const QString &text);

    double pageWidth() const;
    double pageHeight() const;

public slots:
    // The preview view tells which page (from 0) it shows, for CurrentPage.
    void setShownPage(int index);

signals:
    void PageNew();
    void PageEnd();
    void PageEndDoc();
    void AfterEndDoc();
    void BeforeHeader();
    void AfterHeader();
    void BeforeFooter();
    void AfterFooter();
    void BeforeUserZoom();
    void AfterUserZoom();
    void PageView();
    void PagePrint();
    void AfterUserScroll();
    void BeforeTableCell();
    void AfterTableCell();
    void AfterTableEnd();
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPointF position);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, QPointF position);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPointF position);
    void Error(const QString &description, int number);

    // A preview document has ended: its pages are in the page files, for the view to reload.
    void documentFinished();
    void zoomChanged(int zoom);
    void navBarChanged(int navBar);
    void navBarMenuChanged(const QString &captions);
    void navBarLabelsChanged(const QString &text);
    void backColorViewPortChanged(const QColor &colour);

private:
    struct FontSettings
    {
        QString name;
        int sizePt = kDefaultFontSizePt;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool strikethru = false;
        bool transparent = true;
        QColor colour{0, 0, 0};
    };

    // What a page-furniture drawing keeps of the body settings and gives back afterwards.
    struct BodyState
    {
        FontSettings font;
        int lineSpace;
        double indentFirst;
        double indentLeft;
        double indentRight;
        double currentX;
        double currentY;
        int drawWidth;
        int drawStyle;
    };

    struct TableColumn
    {
        int align = 0;
        double width = 0.0;
        bool bold = false;
        bool underline = false;
    };

    struct Box
    {
        double left = 0.0;
        double top = 0.0;
        double right = 0.0;
        double bottom = 0.0;
    };

    // The Calc* operations hand a box's corners to the host through X1, Y1, X2, Y2.
    void copyBoxToMargins(const Box &box)
    {
        m_x1 = box.left;
        m_y1 = box.top;
        m_x2 = box.right;
        m_y2 = box.bottom;
    }

    // Printer job of a printed document.
    enum class PrintJob { NotStarted, Open, Ended, Failed };

    // ---- Units ----
    double resolve(const Position &position, Axis axis) const;
    double toInches(double value, Axis axis) const;
    double fromInches(double inches, Axis axis) const;
    double toDeviceX(double x) const;
    double toDeviceY(double y) const;
    QPointF toDevice(double x, double y) const;
    double penWidthOnDevice(int widthPx) const;
    std::optional<std::vector<QPointF>> parsePoints(const QString &points) const;
    // Points in document units, on the drawing target.
    QPolygonF toDevicePolygon(const std::vector<QPointF> &points) const;

    // ---- Fonts and measuring ----
    static QFont makeFont(const FontSettings &settings);
    void fontChanged();
    double measure(const QString &text) const;
    // measure(" "), kept with the font.
    double spaceWidth() const;
    // Widths of stretches of one text in the current unit and font: `measure` as the text
    // shaped as a whole has them; `widthAlone` as measure() gives them for the stretch on its
    // own (a line drawn by itself); `estimate` (none for text that runs right to left in part,
    // whose widths need not grow with its length) from the characters' own advances, to steer
    // the line cutter's search.
    struct Ruler
    {
        MeasureRange measure;
        MeasureRange widthAlone;
        MeasureRange estimate;
    };
    Ruler rulerFor(const QString &text) const;
    double singleLineHeight() const;
    double lineHeightOf(const QString &text) const;

    // ---- Targets ----
    QPainter *painter();
    bool drawingRefused() const;
    void startPreviewPage(double extraInches);
    void savePreviewPage();
    bool pageInRange(int page) const;
    void beginPrinterPage(int page);
    void finishPrinterJob();
    void setPrinterDefaults();
    void restorePrinterDefaults();
    void fillPage();
    void beginPageContent();
    void endPainting();
    // Preview pages are recorded as drawing commands: the painter draws into the piece in
    // progress, which joins the recording at every text and at the page's end.
    bool recordingPage() const { return m_recording != nullptr; }
    void beginRecordingPiece();
    void endRecordingPiece();

    // ---- Drawing ----
    // `clip`, in device units, limits where the text shows; none when empty.
    void drawTextAt(const QString &text, double x, double y, const QRectF &clip = {});
    void drawLineRaw(double x1, double y1, double x2, double y2, int widthPx, const QColor &colour);
    void applyPen(QPainter &painter, const QColor &colour, int widthPx, int style) const;
    void applyBrush(QPainter &painter, const QColor &colour, int style) const;
    void applyDrawMode(QPainter &painter) const;
    QColor orCurrent(const QColor &colour) const;

    // ---- Text layout ----
    void pageBreak();
    void moveToNextLine();
    void writeWrapped(const QString &text);
    // `widthAlone` gives what measure() gives for stretches of `line`.
    void writeCutLine(const QString &line,
                      bool firstLine,
                      bool pageTest,
                      const MeasureRange &widthAlone);
    // alignLine, with `widthAlone` (when set) giving what measure() gives for stretches of `line`.
    QString placeLine(const QString &line, double indent, const MeasureRange &widthAlone);
    // `lineWidth` is measure(line).
    QString widenLine(const QString &line, double lineWidth, double availableWidth) const;
    QString fitToWidth(const QString &line, double width, int align, double *offset) const;
    QStringList boxLines(const QString &text, double width) const;

    // ---- Page furniture ----
    void drawHeader();
    void drawFooter();
    void drawPageBorder();
    BodyState keepBody() const;
    void restoreBody(const BodyState &state);
    void useHeaderFont();
    QString withPageNumber(const QString &text) const;
    void drawColumnBoxes(const QStringList &columns, double top, double minHeight);

    // ---- Tables ----
    QStringList splitCells(const QString &row) const;
    void drawTableRow(const QStringList &cells, bool isHeader);
    void drawTableHeaderRows();
    void closeTableFrame();

    // ---- Document state ----
    int m_maxPageNumber = 0;
    bool m_inDocument = false;
    bool m_documentPrinted = false; // the document in progress goes to the printer
    int m_shownPage = 0;
    int m_documentUnit = kScaleCentimetre; // the unit of the last finished document

    // ---- Targets ----
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<PrinterDialogs> m_dialogs;
    std::unique_ptr<QTemporaryDir> m_pageDirectory;
    std::unique_ptr<PageRecording> m_recording; // the preview page in progress
    QPicture m_recordingPiece;
    QPainter m_painter;
    double m_deviceDpiX = kPixelsPerInch;
    double m_deviceDpiY = kPixelsPerInch;
    PrintJob m_printJob = PrintJob::NotStarted;
    // A printed page outside FromPage..ToPage: laid out like any other, drawn nowhere.
    bool m_discardPage = false;
    std::optional<QPageLayout> m_savedPrinterLayout;
    QImage m_measureDevice;
    QFont m_drawFont;
    // The measures of each font used so far, by font key: every page's header and footer switch
    // the font and back, and a font's first measure (its engine found, a space shaped) costs
    // more than many lines.
    struct FontMeasures
    {
        QFontMetricsF metrics;
        double spaceAdvance; // at kMeasureDpi, in pixels
    };
    std::unordered_map<QString, FontMeasures> m_fontMeasures;
    const QFontMetricsF *m_metrics = nullptr; // the current font's, in m_fontMeasures
    // The advance of a space in the current font at kMeasureDpi, in pixels.
    double m_spaceAdvance = 0.0;
    // By font key, the advances of single UTF-16 code units met so far (for estimates only).
    QString m_drawFontKey;
    mutable QHash<QString, std::unordered_map<char16_t, double>> m_advanceEstimates;

    QWidget *m_previewView = nullptr;
    QVBoxLayout *m_layout = nullptr;

    // ---- Properties ----
    double m_currentX = kDefaultCurrentPosition;
    double m_currentY = kDefaultCurrentPosition;
    int m_drawWidth = 1;
    int m_drawStyle = 0;
    int m_drawMode = kDefaultDrawMode;
    int m_fillStyle = 1;
    QColor m_fillColor{0, 0, 0};
    FontSettings m_body;
    FontSettings m_headerFont;
    int m_fontCharSet = 0;
    int m_orientation = 1;
    int m_paperSize = kPaperA4;
    int m_scaleMode = kScaleCentimetre;
    bool m_sendToPrinter = false;
    int m_zoom = kDefaultZoom;
    double m_marginLeft = kDefaultMarginSide;
    double m_marginRight = kDefaultMarginSide;
    double m_marginTop = kDefaultMarginTopBottom;
    double m_marginBottom = kDefaultMarginTopBottom;
    double m_marginHeader = kDefaultMarginSide;
    double m_marginFooter = kDefaultMarginSide;
    double m_indentFirst = 0.0;
    double m_indentLeft = 0.0;
    double m_indentRight = 0.0;
    int m_lineSpace = 0;
    int m_textAlign = 0;
    QString m_header = kDefaultHeader;
    QString m_footer = kDefaultFooter;
    int m_hdrDrawWidth = 1;
    int m_hdrDrawStyle = 0;
    int m_pageBorder = 0;
    int m_pageBorderWidth = 1;
    QColor m_pageBorderColor{0, 0, 0};
    int m_tableBorder = 0;
    double m_x1 = 0.0;
    double m_x2 = 0.0;
    double m_y1 = 0.0;
    double m_y2 = 0.0;
    int m_fromPage = 0;
    int m_toPage = 0;
    int m_printerColorMode = kDefaultPrinterColorMode;
    QString m_docName = kDefaultDocName;
    QColor m_backColor{255, 255, 255};
    QColor m_backColorPage{255, 255, 255};
    QColor m_backColorViewPort = kDefaultBackColorViewPort;
    int m_navBar = 0;
    QString m_navBarMenu = kDefaultNavBarMenu;
    QString m_navBarLabels;
    // The page size in the unit it was set in, so that A4 stays exactly 21 × 29.7 cm.
    double m_pageWidth = 0.0;
    double m_pageHeight = 0.0;
    int m_pageUnit = kScaleCentimetre;

    // ---- Bookkeeping of the last paragraph, text box, picture and table ----
    Box m_paragraphBox;
    Box m_textBoxBox;
    Box m_pictureBox;
    Box m_tableBox;

    // ---- The table in progress ----
    bool m_inTable = false;
    std::vector<TableColumn> m_tableColumns;
    std::vector<QStringList> m_tableHeaderRows;
    QStringList m_pendingCells;
    double m_tableLeft = 0.0;
    int m_tableHeaderShade = 0;
    int m_tableBodyShade = 0;
    QColor m_tableLineColour;
    int m_tableLineWidth = 0;
    bool m_tableWrap = true;
    bool m_tableRowOnPage = false; // a row has been drawn on this page since the table began
};

} // namespace lumora
