/*
 * A preview widget with a navigation bar of seven tool buttons and two labels, above a view port
 * that shows one page of a PageSource at a fixed or fitted zoom, or a grid of thumbnails of all
 * pages. The scroll bars are placed by hand, not by a scroll area. The view keeps all the state,
 * and PreviewViewPort only forwards its painting and mouse events to it. Each change runs through
 * layoutPreview, which places the parts and then lays out the page or the thumbnails, sizing the
 * bars and rendering pixmaps before the view port repaints. m_settingScrollBars marks scroll
 * changes made by the code, so that only the user's scrolling emits AfterUserScroll, and
 * attachPreviewView ties the view to a PrintPreview document with signals in both directions.
 */
#include "page_output/preview_view.h"

#include "page_output/page_source.h"
#include "page_output/print_preview.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStringList>
#include <QStyle>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace lumora {

namespace {

// The scale of each fixed zoom level (Zoom 0..4), of the page's full size.
constexpr std::array<double, 5> kFixedZoomScales{0.5, 0.75, 1.0, 1.5, 2.0};
// These are the menu captions of the fixed levels, index for index with kFixedZoomScales; the
// fitted levels take their captions from m_navBarMenu in updateZoomMenu.
constexpr std::array<const char *, 5> kFixedZoomCaptions{"50 %", "75 %", "100 %", "150 %", "200 %"};

// Small and large scroll steps, as fractions of the scroll maximum.
constexpr double kSmallScrollStepFraction = 0.10;
// Example: a scroll maximum of 500 gives single steps of 50 and page steps of 100.
constexpr double kLargeScrollStepFraction = 0.20;

// Whole page and page width leave this much backdrop around the page, in pixels, so that its
// edges stay visible.
constexpr int kFitMarginPx = 10;
// Height of the navigation bar, in pixels.
constexpr int kNavBarHeightPx = 32;
// A button is 26 pixels square around a 16-pixel icon, which leaves 5 pixels on each side.
constexpr int kNavButtonSidePx = 26;
constexpr int kNavIconSidePx = 16;
// Room for a whole A4 page at about half size beside the bar, in pixels.
constexpr QSize kPreferredSize{640, 720};
// The page label needs room for "Pages 999" and the like, in pixels.
constexpr int kPageLabelMinWidthPx = 80;
// The thumbnail picture keeps this far from its cell's edge, in pixels, so that the frame of
// the page shown can be seen around it.
constexpr int kThumbnailPaddingPx = 6;
// One turn of the mouse wheel, in Qt's eighths of a degree.
constexpr int kWheelNotch = 120;
// The page's drop shadow is offset this far, in pixels.
constexpr int kShadowOffsetPx = 3;
constexpr int kThumbnailShadowOffsetPx = 2;

const QColor kPageFrameColour{64, 64, 64};
const QColor kShadowColour{0, 0, 0, 80};
const QColor kThumbnailHighlightFill{255, 255, 255, 70};
const QColor kThumbnailHighlightFrame{255, 255, 255, 200};
const QColor kIconColour{52, 60, 72};

// The default filter of ShowSaveFile, in the description|pattern form.
const QString kDefaultSaveFilter = QStringLiteral("BMP File (*.bmp)|*.bmp|All Files (*.*)|*.*");
// ShowSaveFile uses these when the title or filter it gets is empty.
const QString kDefaultSaveTitle = QStringLiteral("Save File");
const QString kDefaultSaveSuffix = QStringLiteral("bmp");
const QString kPageNumberPrompt = QStringLiteral("Page No");

// Tooltips of CmdNav(0..6).
constexpr std::array<const char *, PreviewView::kNavButtonCount> kNavToolTips{
    "最初のページ",
    "前のページ",
    "次のページ",
    "最後のページ",
    "100 % / ページ全体",
    "表示倍率",
    "印刷",
};

// The navigation button pictures, drawn on a 16 × 16 grid.
void drawNavIcon(QPainter &painter, int button)
{
    // Shapes are filled with kIconColour and have no outline unless a case sets a pen.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kIconColour);
    // Fills a triangle whose base runs from y 3 to 13 at baseX and whose tip is at tipX,
    // mid-height 8; a tip left of the base points left.
    const auto triangle = [&painter](double tipX, double baseX) {
        const QPointF points[3] = {{tipX, 8.0}, {baseX, 3.0}, {baseX, 13.0}};
        painter.drawPolygon(points, 3);
    };
    switch (button) {
    // A bar at the left edge followed by a left-pointing triangle.
    case PreviewView::kNavFirst:
        painter.drawRect(QRectF(3.0, 3.0, 2.0, 10.0));
        triangle(5.5, 12.5);
        break;
    case PreviewView::kNavPrevious:
        triangle(4.5, 11.5);
        break;
    case PreviewView::kNavNext:
        triangle(11.5, 4.5);
        break;
    case PreviewView::kNavLast:
        triangle(10.5, 3.5);
        painter.drawRect(QRectF(11.0, 3.0, 2.0, 10.0));
        break;
    case PreviewView::kNavToggleZoom: {
        // A sheet with its corner turned down, and the arrows of "fit" inside.
        QPainterPath sheet;
        sheet.moveTo(3.5, 1.5);
        sheet.lineTo(9.5, 1.5);
        sheet.lineTo(12.5, 4.5);
        sheet.lineTo(12.5, 14.5);
        sheet.lineTo(3.5, 14.5);
        sheet.closeSubpath();
        painter.setBrush(Qt::white);
        painter.setPen(QPen(kIconColour, 1.2));
        painter.drawPath(sheet);
        painter.drawLine(QPointF(9.5, 1.5), QPointF(9.5, 4.5));
        painter.drawLine(QPointF(9.5, 4.5), QPointF(12.5, 4.5));
        painter.setPen(QPen(kIconColour, 1.4));
        painter.drawLine(QPointF(6.0, 7.0), QPointF(10.0, 12.0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(kIconColour);
        const QPointF upperHead[3] = {{5.5, 6.3}, {8.3, 6.9}, {6.0, 9.0}};
        const QPointF lowerHead[3] = {{10.5, 12.7}, {7.7, 12.1}, {10.0, 10.0}};
        painter.drawPolygon(upperHead, 3);
        painter.drawPolygon(lowerHead, 3);
        break;
    }
    case PreviewView::kNavZoomMenu: {
        // A magnifying glass and the small arrow of a menu.
        painter.setBrush(Qt::white);
        painter.setPen(QPen(kIconColour, 1.6));
        painter.drawEllipse(QPointF(6.5, 6.5), 4.0, 4.0);
        painter.setPen(QPen(kIconColour, 2.4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(9.6, 9.6), QPointF(12.0, 12.0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(kIconColour);
        const QPointF arrow[3] = {{11.0, 13.0}, {16.0, 13.0}, {13.5, 15.8}};
        painter.drawPolygon(arrow, 3);
        break;
    }
    // Any index past the known buttons gets the printer picture as well.
    case PreviewView::kNavPrint:
    default: {
        // A printer: paper in, the body, paper out.
        painter.setBrush(Qt::white);
        painter.setPen(QPen(kIconColour, 1.0));
        painter.drawRect(QRectF(4.5, 1.5, 7.0, 5.0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(kIconColour);
        painter.drawRoundedRect(QRectF(1.0, 6.0, 14.0, 6.5), 1.5, 1.5);
        painter.setBrush(Qt::white);
        painter.setPen(QPen(kIconColour, 1.0));
        painter.drawRect(QRectF(4.5, 9.5, 7.0, 5.0));
        painter.setPen(QPen(kIconColour, 0.8));
        painter.drawLine(QPointF(6.0, 11.5), QPointF(10.0, 11.5));
        painter.drawLine(QPointF(6.0, 13.0), QPointF(9.0, 13.0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(120, 220, 120));
        painter.drawEllipse(QPointF(12.8, 8.0), 0.8, 0.8);
        break;
    }
    }
}

QIcon navIcon(int button)
{
    QIcon icon;
    // Drawn twice as fine as needed too, for screens with a higher pixel ratio.
    for (const int ratio : {1, 2}) {
        QPixmap pixmap(kNavIconSidePx * ratio, kNavIconSidePx * ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        // The painter is scaled so that drawNavIcon keeps using its 16-unit grid at either size.
        painter.scale(ratio, ratio);
        drawNavIcon(painter, button);
        painter.end();
        // The ratio makes the 32-pixel pixmap count as 16 logical pixels, so the icon holds both
        // and Qt picks one by the screen's density.
        pixmap.setDevicePixelRatio(ratio);
        icon.addPixmap(pixmap);
    }
    return icon;
}

QRect centredIn(const QRect &cell, QSize size)
{
    // Uses integer halves, so an odd leftover pixel goes to the right or bottom (a 61-wide picture
    // in a 100-wide cell leaves 19 and 20). A size larger than the cell gives a negative offset.
    return QRect(cell.x() + (cell.width() - size.width()) / 2,
                 cell.y() + (cell.height() - size.height()) / 2,
                 size.width(),
                 size.height());
}

} // namespace

// The navigation bar's surface: the window colour with a rule along its foot.
class PreviewNavBar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Fills with the window colour, then draws a rule on the bottom pixel row.
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    }
};

// The view port: paints and takes the mouse on behalf of the view, which keeps all the state.
class PreviewViewPort : public QWidget
{
public:
    explicit PreviewViewPort(PreviewView *view)
        : QWidget(view)
        , m_view(view)
    {
        // paintViewPort fills the whole area with the backdrop first, so Qt need not clear it.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Moves without a pressed button still arrive, which keeps the position label and the hand
        // cursor up to date.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_view->paintViewPort(painter);
    }
    void mousePressEvent(QMouseEvent *event) override { m_view->viewPortPress(event); }
    void mouseMoveEvent(QMouseEvent *event) override { m_view->viewPortMove(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { m_view->viewPortRelease(event); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { m_view->viewPortDoubleClick(event); }
    void wheelEvent(QWheelEvent *event) override { m_view->viewPortWheel(event); }
    void leaveEvent(QEvent *) override { m_view->viewPortLeave(); }

private:
    PreviewView *m_view;
};

PreviewView::PreviewView(QWidget *parent)
    : QWidget(parent)
{
    // Strong focus lets the view take the arrow, page, Home and End keys handled in keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);

    m_navBarWidget = new PreviewNavBar(this);
    auto *barLayout = new QHBoxLayout(m_navBarWidget);
    barLayout->setContentsMargins(4, 2, 6, 3);
    barLayout->setSpacing(1);
    // Buttons are made in the order of the kNav indices, which also index m_navButtons, the icons
    // and the tooltips.
    for (int index = 0; index < kNavButtonCount; ++index) {
        auto *button = new QToolButton(m_navBarWidget);
        // The names CmdNav0 to CmdNav6 carry the same numbers that CmdNav(index) takes.
        button->setObjectName(QStringLiteral("CmdNav%1").arg(index));
        button->setAutoRaise(true);
        // A click on a button leaves the keyboard focus with the view.
        button->setFocusPolicy(Qt::NoFocus);
        button->setIcon(navIcon(index));
        button->setIconSize(QSize(kNavIconSidePx, kNavIconSidePx));
        button->setFixedSize(kNavButtonSidePx, kNavButtonSidePx);
        button->setToolTip(QString::fromUtf8(kNavToolTips[size_t(index)]));
        barLayout->addWidget(button);
        // A 6-pixel gap after the last page button and after the zoom menu button splits the bar
        // into three groups.
        if (index == kNavLast || index == kNavZoomMenu)
            barLayout->addSpacing(6);
        m_navButtons[size_t(index)] = button;
    }
    m_pageLabel = new QLabel(m_navBarWidget);
    m_pageLabel->setMinimumWidth(kPageLabelMinWidthPx);
    m_pageLabel->setContentsMargins(8, 0, 0, 0);
    barLayout->addWidget(m_pageLabel);
    barLayout->addStretch(1);
    m_positionLabel = new QLabel(m_navBarWidget);
    m_positionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label is sized to a sample text, so the bar's layout does not shift as the pointer
    // moves.
    m_positionLabel->setMinimumWidth(
        m_positionLabel->fontMetrics().horizontalAdvance(QStringLiteral("X:00.00cm Y:00.00cm ")));
    barLayout->addWidget(m_positionLabel);
    // The bar stays hidden until placeParts shows it for a nonzero m_navBar.
    m_navBarWidget->hide();

    connect(m_navButtons[kNavFirst], &QToolButton::clicked, this, &PreviewView::PageFirst);
    connect(m_navButtons[kNavPrevious], &QToolButton::clicked, this, &PreviewView::PagePreview);
    connect(m_navButtons[kNavNext], &QToolButton::clicked, this, &PreviewView::PageNext);
    connect(m_navButtons[kNavLast], &QToolButton::clicked, this, &PreviewView::PageLast);
    // Toggles between 100 % and the whole page; from any other level it goes to 100 %.
    connect(m_navButtons[kNavToggleZoom], &QToolButton::clicked, this, [this] {
        setZoom(m_zoom == kZoom100 ? kZoomWholePage : kZoom100);
    });
    connect(m_navButtons[kNavZoomMenu], &QToolButton::clicked, this, [this] {
        QToolButton *button = m_navButtons[kNavZoomMenu];
        // Pops the zoom menu up just below the button, at its left edge.
        m_zoomMenu->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    connect(m_navButtons[kNavPrint], &QToolButton::clicked, this, &PreviewView::PagePrint);

    m_zoomMenu = new QMenu(this);
    auto *zoomGroup = new QActionGroup(m_zoomMenu);
    // Adds one checkable action per level, fixed levels first, and the exclusive action group
    // keeps a single one checked. The fitted levels get empty text here until updateZoomMenu fills
    // them.
    for (int level = 0; level <= kZoomThumbnails; ++level) {
        // A separator parts the fitted levels and the thumbnails from the fixed ones.
        if (level == kZoomWholePage)
            m_zoomMenu->addSeparator();
        QAction *action = m_zoomMenu->addAction(
            level < kZoomWholePage ? QString::fromUtf8(kFixedZoomCaptions[size_t(level)])
                                   : QString());
        action->setCheckable(true);
        zoomGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, level] { setZoom(level); });
        m_zoomActions[size_t(level)] = action;
    }

    m_viewPort = new PreviewViewPort(this);
    // The bars are children of the view port and are placed by layoutPage and layoutThumbnails.
    m_horizontalBar = new QScrollBar(Qt::Horizontal, m_viewPort);
    m_verticalBar = new QScrollBar(Qt::Vertical, m_viewPort);
    m_horizontalBar->setFocusPolicy(Qt::NoFocus);
    m_verticalBar->setFocusPolicy(Qt::NoFocus);
    m_horizontalBar->hide();
    m_verticalBar->hide();
    // A moved bar only triggers a repaint, because pageTopLeft and thumbnailCell read the offset
    // from the bar values.
    connect(m_horizontalBar, &QScrollBar::valueChanged, this, &PreviewView::scrollBarMoved);
    connect(m_verticalBar, &QScrollBar::valueChanged, this, &PreviewView::scrollBarMoved);

    // The menu's check mark and the button states must match the starting zoom and the empty
    // source.
    updateZoomMenu();
    updateNavButtons();
    setMinimumSize(kMinWidthPx, kMinHeightPx);
}

PreviewView::~PreviewView() = default;

QSize PreviewView::sizeHint() const
{
    return kPreferredSize;
}

// Starts on the first page with fresh thumbnails. The scroll values are reset after layoutPreview
// so they fall inside the new ranges, and the flag keeps the reset from being reported as a user
// scroll.
void PreviewView::setSource(const PageSource *source)
{
    m_source = source;
    m_shownPage = 0;
    m_thumbnails.clear();
    loadShownPage();
    if (m_zoom == kZoomThumbnails)
        rebuildThumbnails();
    layoutPreview();
    m_settingScrollBars = true;
    m_horizontalBar->setValue(m_horizontalBar->minimum());
    m_verticalBar->setValue(m_verticalBar->minimum());
    m_settingScrollBars = false;
    updateNavButtons();
}

void PreviewView::refresh()
{
    // Keeps the shown page but clamps it to the new count: page index 7 becomes 4 in a 5-page
    // document, and 0 when there are no pages. Scroll positions are kept.
    m_shownPage = std::clamp(m_shownPage, 0, std::max(0, pageCount() - 1));
    loadShownPage();
    if (m_zoom == kZoomThumbnails)
        rebuildThumbnails();
    layoutPreview();
    updateNavButtons();
}

int PreviewView::pageCount() const
{
    return m_source ? std::max(0, m_source->pageCount()) : 0;
}

void PreviewView::showPage(int index)
{
    // Out-of-range indices go to the nearest page: -1 gives 0, and 20 gives 11 in a 12-page
    // document.
    const int clamped = std::clamp(index, 0, std::max(0, pageCount() - 1));
    const bool changed = clamped != m_shownPage;
    m_shownPage = clamped;
    loadShownPage();
    layoutPreview();
    m_settingScrollBars = true;
    if (m_zoom == kZoomThumbnails) {
        // Bring the page's thumbnail into sight.
        const QRect cell = thumbnailCell(m_shownPage);
        const int visibleHeight = m_viewPort->height();
        if (cell.top() < 0 || cell.bottom() >= visibleHeight)
            m_verticalBar->setValue(m_verticalBar->value() + cell.top() - kThumbnailGapPx);
    } else if (changed) {
        // A new page is read from its top.
        m_verticalBar->setValue(m_verticalBar->minimum());
    }
    m_settingScrollBars = false;
    updateNavButtons();
    m_viewPort->update();
}

void PreviewView::setZoom(int zoom)
{
    // An unknown level is ignored and emits nothing. A valid level emits both zoom signals even
    // when it equals the current one.
    if (zoom < kZoom50 || zoom > kZoomThumbnails)
        return;
    emit BeforeUserZoom();
    m_zoom = zoom;
    // The thumbnails are dropped on every change; CreateThumbNail builds them again when
    // thumbnails are chosen.
    m_thumbnails.clear();
    if (m_zoom == kZoomThumbnails) {
        CreateThumbNail();
    } else {
        layoutPreview();
        m_settingScrollBars = true;
        // At a new level the page is shown from its top left.
        m_horizontalBar->setValue(m_horizontalBar->minimum());
        m_verticalBar->setValue(m_verticalBar->minimum());
        m_settingScrollBars = false;
    }
    updateZoomMenu();
    m_viewPort->update();
    emit AfterUserZoom();
}

void PreviewView::setNavBar(int navBar)
{
    // Any nonzero value shows the bar, and layoutPreview fits the view port below it.
    m_navBar = navBar;
    layoutPreview();
}

void PreviewView::setNavBarMenu(const QString &captions)
{
    // The captions are separated by "|", one for each fitted level.
    m_navBarMenu = captions;
    updateZoomMenu();
}

void PreviewView::setNavBarLabels(const QString &text)
{
    m_navBarLabels = text;
    m_pageLabel->setText(text);
}

void PreviewView::setBackColorViewPort(const QColor &colour)
{
    m_backColorViewPort = colour;
    m_viewPort->update();
}

void PreviewView::PageFirst()
{
    navigateTo(0);
}

void PreviewView::PagePreview()
{
    // On the first page, showPage clamps -1 to 0.
    navigateTo(m_shownPage - 1);
}

void PreviewView::PageNext()
{
    navigateTo(m_shownPage + 1);
}

void PreviewView::PageLast()
{
    navigateTo(pageCount() - 1);
}

void PreviewView::PageGoTo()
{
    // With no pages, no dialog is opened.
    if (pageCount() == 0)
        return;
    // A cancelled dialog gives an empty string, which toInt rejects.
    bool isNumber = false;
    // Compatibility folding turns full-width digits typed through the input method into ASCII.
    const int number = askPageNumber(kPageNumberPrompt)
                           .normalized(QString::NormalizationForm_KC)
                           .trimmed()
                           .toInt(&isNumber);
    // No number, 0 (and anything below, which names no page either) leave the page as it is.
    if (!isNumber || number <= 0)
        return;
    // A number past the end goes to the last page: 99 in a 12-page document shows index 11.
    navigateTo(std::min(number, pageCount()) - 1);
}

void PreviewView::navigateTo(int index)
{
    // PageView is emitted after every call made while there are pages, even when the page stays
    // the same.
    if (pageCount() == 0)
        return;
    showPage(index);
    emit PageView();
}

void PreviewView::CreateThumbNail()
{
    // Switches to thumbnails without emitting BeforeUserZoom or AfterUserZoom; when setZoom calls
    // it, setZoom emits them around the call.
    m_zoom = kZoomThumbnails;
    rebuildThumbnails();
    layoutPreview();
    m_settingScrollBars = true;
    m_verticalBar->setValue(m_verticalBar->minimum());
    m_settingScrollBars = false;
    updateZoomMenu();
    m_viewPort->update();
}

void PreviewView::rebuildThumbnails()
{
    m_thumbnails.clear();
    // The picture fits a square inside the cell's padding and keeps the page's proportions.
    const int inner = kThumbnailCellPx - 2 * kThumbnailPaddingPx;
    const double ratio = devicePixelRatioF();
    // Each page is read and rendered again, so a rebuild costs one pageImage and one renderPage
    // call per page.
    for (int index = 0; index < pageCount(); ++index) {
        const QImage page = m_source->pageImage(index);
        // A page that cannot be read keeps its slot as a null pixmap, so thumbnail indices stay
        // equal to page indices. Painting skips it, but its cell can still be clicked.
        if (page.isNull()) {
            m_thumbnails.push_back(QPixmap());
            continue;
        }
        const QSize shown = page.size().scaled(inner, inner, Qt::KeepAspectRatio);
        // Renders in device pixels and tags the pixmap with the ratio: on a ratio-2 screen, a
        // thumbnail shown at 100 × 141 is drawn at 200 × 282.
        const QSize pixels(int(std::lround(shown.width() * ratio)),
                           int(std::lround(shown.height() * ratio)));
        QPixmap thumbnail = QPixmap::fromImage(m_source->renderPage(index, pixels));
        thumbnail.setDevicePixelRatio(ratio);
        m_thumbnails.push_back(thumbnail);
    }
}

QString PreviewView::ShowSaveFile(const QString &title,
                                  const QString &filter,
                                  const QString &pathName,
                                  const QString &fileName)
{
    SaveFileRequest request;
    request.title = title.isEmpty() ? kDefaultSaveTitle : title;
    const QString pipeFilter = filter.isEmpty() ? kDefaultSaveFilter : filter;
    // A filter with "|" is in the description|pattern form and gets converted; a filter without
    // one is passed on as it is.
    request.filter = pipeFilter.contains(QLatin1Char('|')) ? toQtFileFilter(pipeFilter)
                                                           : pipeFilter;
    // Without a path, the dialog opens in the application's directory.
    request.directory = pathName.isEmpty() ? QCoreApplication::applicationDirPath() : pathName;
    request.fileName = fileName;
    // The dialog appends .bmp to a name typed without a suffix, whatever filter is chosen.
    request.defaultSuffix = kDefaultSaveSuffix;
    return runSaveDialog(request);
}

QString PreviewView::toQtFileFilter(const QString &filter)
{
    // The parts alternate between description and patterns, so they are read in pairs.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype at = 0; at < parts.size(); at += 2) {
        const QString description = parts[at];
        // An odd last part is a description with no patterns.
        QString patterns = at + 1 < parts.size() ? parts[at + 1].trimmed() : QString();
        // Several patterns are separated by ";" in this form and by spaces in Qt's.
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        if (description.isEmpty() && patterns.isEmpty())
            continue;
        // A description that has no patterns, or already shows them in brackets, stands alone;
        // otherwise the patterns are added. "BMP File (*.bmp)|*.bmp|All Files (*.*)|*.*" gives
        // "BMP File (*.bmp);;All Files (*.*)", and "Images|*.png;*.jpg" gives "Images (*.png
        // *.jpg)".
        if (patterns.isEmpty()
            || description.contains(QLatin1Char('(') + patterns + QLatin1Char(')'))) {
            entries << description;
        } else {
            entries << QStringLiteral("%1 (%2)").arg(description, patterns);
        }
    }
    return entries.join(QStringLiteral(";;"));
}

QString PreviewView::runSaveDialog(const SaveFileRequest &request)
{
    QFileDialog dialog(this, request.title, request.directory, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    // Cancelling, or accepting with no file, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString PreviewView::askPageNumber(const QString &prompt)
{
    bool accepted = false;
    const QString answer = QInputDialog::getText(this,
                                                 QGuiApplication::applicationDisplayName(),
                                                 prompt,
                                                 QLineEdit::Normal,
                                                 QString(),
                                                 &accepted);
    // A cancelled dialog gives an empty string, not the text that was typed.
    return accepted ? answer : QString();
}

bool PreviewView::SetDataClipboard(int page)
{
    // page counts from 1, unlike the 0-based indices elsewhere in the view; 0 or a number past the
    // end gives false.
    if (page < 1 || page > pageCount())
        return false;
    const QImage image = m_source->pageImage(page - 1);
    if (image.isNull())
        return false;
    QGuiApplication::clipboard()->setImage(image);
    return true;
}

QToolButton *PreviewView::CmdNav(int index) const
{
    // An index outside 0..6 gives nullptr.
    if (index < 0 || index >= kNavButtonCount)
        return nullptr;
    return m_navButtons[size_t(index)];
}

void PreviewView::loadShownPage()
{
    // Drops the cached pixmap so the next layoutPage renders the new page. With no pages the image
    // is null and no page is drawn.
    m_pageImage = pageCount() > 0 ? m_source->pageImage(m_shownPage) : QImage();
    m_shownPixmap = QPixmap();
}

void PreviewView::updateNavButtons()
{
    const bool hasPages = pageCount() > 0;
    const int last = pageCount() - 1;
    // First and Previous need a page before the shown one, Next and Last a page after it; the zoom
    // and print buttons are not touched.
    m_navButtons[kNavFirst]->setEnabled(hasPages && m_shownPage > 0);
    m_navButtons[kNavPrevious]->setEnabled(hasPages && m_shownPage > 0);
    m_navButtons[kNavNext]->setEnabled(hasPages && m_shownPage < last);
    m_navButtons[kNavLast]->setEnabled(hasPages && m_shownPage < last);
}

void PreviewView::updateZoomMenu()
{
    QString captions = m_navBarMenu;
    // Captions without any "|" get two empty ones appended, so "Whole page" becomes "Whole
    // page||": the first fitted level gets the text and the rest stay blank.
    if (!captions.contains(QLatin1Char('|')))
        captions += QStringLiteral("||");
    const QStringList parts = captions.split(QLatin1Char('|'));
    // Part 0 goes to kZoomWholePage and the following parts to the levels above it. A level
    // without a part gets empty text, and surplus parts are ignored.
    for (int level = kZoomWholePage; level <= kZoomThumbnails; ++level) {
        const qsizetype part = level - kZoomWholePage;
        m_zoomActions[size_t(level)]->setText(part < parts.size() ? parts[part] : QString());
    }
    // Checking the current level's action unchecks the others through the exclusive group.
    m_zoomActions[size_t(m_zoom)]->setChecked(true);
}

void PreviewView::placeParts()
{
    // A nonzero m_navBar shows the bar at the top, 32 pixels high; the view port takes the height
    // below it, never less than 0.
    const bool barShown = m_navBar != 0;
    const int barHeight = barShown ? kNavBarHeightPx : 0;
    m_navBarWidget->setVisible(barShown);
    m_navBarWidget->setGeometry(0, 0, width(), barHeight);
    m_viewPort->setGeometry(0, barHeight, width(), std::max(0, height() - barHeight));
    // A wider minimum applies while the bar is shown.
    setMinimumSize(barShown ? kMinWidthWithNavBarPx : kMinWidthPx, kMinHeightPx);
}

void PreviewView::layoutPreview()
{
    // placeParts runs first because both layouts read the view port's new size.
    placeParts();
    if (m_zoom == kZoomThumbnails)
        layoutThumbnails();
    else
        layoutPage();
    m_viewPort->update();
}

void PreviewView::setScrollRange(QScrollBar *bar, int minimum, int maximum, int single, int page)
{
    // setRange may move the value into the new range and emit valueChanged; the flag keeps that
    // from counting as a user scroll.
    m_settingScrollBars = true;
    bar->setRange(minimum, maximum);
    bar->setSingleStep(single);
    bar->setPageStep(page);
    m_settingScrollBars = false;
}

void PreviewView::layoutPage()
{
    const int viewWidth = m_viewPort->width();
    const int viewHeight = m_viewPort->height();
    // The bar's thickness, taken from the view wherever a bar would show.
    const int barExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_verticalBar);
    const QSize full = m_pageImage.size();

    QSize size;
    if (!full.isEmpty()) {
        // Example: a 794 × 1123 page at 75 % becomes lround(595.5) × lround(842.25) = 596 × 842.
        if (m_zoom <= kZoom200) {
            const double scale = kFixedZoomScales[size_t(m_zoom)];
            size = QSize(int(std::lround(full.width() * scale)),
                         int(std::lround(full.height() * scale)));
        } else if (m_zoom == kZoomWholePage) {
            // The page fits inside the view minus the margin on every side and keeps its
            // proportions. The 1-pixel floor keeps a tiny view from giving an empty bound.
            size = full.scaled(std::max(1, viewWidth - 2 * kFitMarginPx),
                               std::max(1, viewHeight - 2 * kFitMarginPx),
                               Qt::KeepAspectRatio);
        } else {
            // Room for a vertical bar is always set aside. A 640-wide view with a 16-pixel bar
            // gives 640 − 16 − 20 = 604, and a 794 × 1123 page then becomes 604 × lround(854.27) =
            // 604 × 854.
            const int width = std::max(1, viewWidth - barExtent - 2 * kFitMarginPx);
            size = QSize(width,
                         std::max(1,
                                  int(std::lround(double(full.height()) * width / full.width()))));
        }
    }
    // m_pageSize is the page's size in logical pixels, which pageRect and shownScale use.
    m_pageSize = size;

    // A bar is needed where the page does not fit, counting the room the other bar takes.
    bool vertical = size.height() > viewHeight;
    const bool horizontal = size.width() > viewWidth - (vertical ? barExtent : 0);
    // The vertical bar narrows the width and the horizontal one lowers the height, so each test
    // counts the other bar. A 604 × 854 page in a 640 × 688 view with 16-pixel bars needs only the
    // vertical bar, since 604 ≤ 624.
    if (horizontal && !vertical)
        vertical = size.height() > viewHeight - barExtent;
    m_scrollsHorizontally = horizontal;
    m_scrollsVertically = vertical;

    // Each maximum is the page's overhang past the view plus the extra constant, taken as a
    // magnitude; the steps are a tenth and a fifth of it.
    const int horizontalMax = std::abs(size.width() - viewWidth + kHorizontalScrollExtraPx);
    const int verticalMax = std::abs(size.height() - viewHeight + kVerticalScrollExtraPx);
    setScrollRange(m_horizontalBar,
                   kHorizontalScrollMinPx,
                   horizontalMax,
                   int(std::lround(horizontalMax * kSmallScrollStepFraction)),
                   int(std::lround(horizontalMax * kLargeScrollStepFraction)));
    setScrollRange(m_verticalBar,
                   kVerticalScrollMinPx,
                   verticalMax,
                   int(std::lround(verticalMax * kSmallScrollStepFraction)),
                   int(std::lround(verticalMax * kLargeScrollStepFraction)));

    // A page smaller than the visible area is centred in it. On an axis that scrolls, pageTopLeft
    // uses the scroll value instead.
    const int visibleWidth = viewWidth - (vertical ? barExtent : 0);
    const int visibleHeight = viewHeight - (horizontal ? barExtent : 0);
    m_centredTopLeft = QPoint((visibleWidth - size.width()) / 2,
                              (visibleHeight - size.height()) / 2);
    // The bars run along the bottom and right edges and stop short of each other, leaving the
    // corner that paintViewPort fills.
    m_horizontalBar->setGeometry(0, viewHeight - barExtent, visibleWidth, barExtent);
    m_verticalBar->setGeometry(viewWidth - barExtent, 0, barExtent, visibleHeight);
    m_horizontalBar->setVisible(horizontal);
    m_verticalBar->setVisible(vertical);

    // The page is drawn afresh for the size it is shown at (and the screen's pixel density),
    // so text stays sharp when zoomed in and keeps its place when zoomed out.
    const double ratio = devicePixelRatioF();
    const QSize pixels(int(std::lround(size.width() * ratio)),
                       int(std::lround(size.height() * ratio)));
    // Renders only when the size in device pixels changes, so scrolling and repeated layouts reuse
    // the pixmap; loadShownPage clears it for a new page.
    if (!m_pageImage.isNull() && !size.isEmpty()
        && (m_shownPixmap.isNull() || m_shownPixmap.size() != pixels)) {
        // At the page's own size, for example 100 % on a ratio-1 screen, the stored image is used
        // as it is. A null rendering falls back to stretching the bitmap.
        const QImage drawn = pixels == full ? m_pageImage
                                            : m_source->renderPage(m_shownPage, pixels);
        m_shownPixmap = QPixmap::fromImage(
            drawn.isNull()
                ? m_pageImage.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                : drawn);
        m_shownPixmap.setDevicePixelRatio(ratio);
    }
}

void PreviewView::layoutThumbnails()
{
    const int viewWidth = m_viewPort->width();
    const int viewHeight = m_viewPort->height();
    const int barExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_verticalBar);
    // Cells sit on a grid of cellStep, with a gap before the first cell and after each cell.
    const int cellStep = kThumbnailCellPx + kThumbnailGapPx;
    const int count = int(m_thumbnails.size());

    // Counts how many cells fit across a width, at least 1.
    const auto columnsIn = [cellStep](int width) {
        return std::max(1, (width - kThumbnailGapPx) / cellStep);
    };
    // Counts rows by rounding up, so 9 pages in 4 columns make (9 + 3) / 4 = 3 rows.
    const auto heightOf = [cellStep, count](int columns) {
        const int rows = (count + columns - 1) / columns;
        return kThumbnailGapPx + rows * cellStep;
    };
    int columns = columnsIn(viewWidth);
    // Columns are first counted with no bar. If the grid is taller than the view, they are counted
    // again for the width left beside the bar; fewer columns can only add rows, so the bar stays
    // needed.
    bool vertical = heightOf(columns) > viewHeight;
    if (vertical)
        columns = columnsIn(viewWidth - barExtent);
    const int contentHeight = heightOf(columns);
    m_thumbnailColumns = columns;
    // Thumbnails never scroll sideways.
    m_scrollsHorizontally = false;
    m_scrollsVertically = vertical;

    const int visibleWidth = viewWidth - (vertical ? barExtent : 0);
    // A short document's single row stands in the middle, not at the left of an empty grid.
    const int usedColumns = std::clamp(count, 1, columns);
    const int gridWidth = usedColumns * cellStep - kThumbnailGapPx;
    // The grid is centred but never starts closer than one gap to the left edge.
    m_thumbnailOrigin = QPoint(std::max(kThumbnailGapPx, (visibleWidth - gridWidth) / 2),
                               kThumbnailGapPx);

    // The range runs from 0 to the overflow; a single step moves a quarter cell and a page step
    // one view height.
    setScrollRange(m_verticalBar,
                   0,
                   std::max(0, contentHeight - viewHeight),
                   cellStep / 4,
                   std::max(1, viewHeight));
    m_verticalBar->setGeometry(viewWidth - barExtent, 0, barExtent, viewHeight);
    m_verticalBar->setVisible(vertical);
    m_horizontalBar->setVisible(false);
}

QRect PreviewView::thumbnailCell(int index) const
{
    if (m_zoom != kZoomThumbnails || index < 0 || index >= int(m_thumbnails.size()))
        return QRect();
    const int cellStep = kThumbnailCellPx + kThumbnailGapPx;
    // Scrolling moves the grid up by the bar's value; m_thumbnailOrigin itself does not change.
    const int scrolled = m_scrollsVertically ? m_verticalBar->value() : 0;
    // Cells fill rows from left to right: index 5 in 4 columns is row 1, column 1.
    return QRect(m_thumbnailOrigin.x() + (index % m_thumbnailColumns) * cellStep,
                 m_thumbnailOrigin.y() + (index / m_thumbnailColumns) * cellStep - scrolled,
                 kThumbnailCellPx,
                 kThumbnailCellPx);
}

QRect PreviewView::thumbnailRect(int index) const
{
    const QRect cell = thumbnailCell(index);
    if (cell.isEmpty())
        return QRect();
    // Uses the pixmap's logical size, not its pixel count, so a ratio-2 thumbnail takes as much
    // room as a ratio-1 one.
    return centredIn(cell, m_thumbnails[size_t(index)].deviceIndependentSize().toSize());
}

int PreviewView::thumbnailAt(QPoint viewPortPosition) const
{
    // Points in the gaps between cells give -1.
    for (int index = 0; index < int(m_thumbnails.size()); ++index) {
        if (thumbnailCell(index).contains(viewPortPosition))
            return index;
    }
    return -1;
}

QPoint PreviewView::pageTopLeft() const
{
    // During a drag the page follows m_dragValues, and the bars get those values only on release.
    const int horizontalValue = m_dragging ? m_dragValues.x() : m_horizontalBar->value();
    const int verticalValue = m_dragging ? m_dragValues.y() : m_verticalBar->value();
    // An axis that does not scroll keeps the centred position.
    return QPoint(m_scrollsHorizontally ? -horizontalValue : m_centredTopLeft.x(),
                  m_scrollsVertically ? -verticalValue : m_centredTopLeft.y());
}

QRect PreviewView::pageRect() const
{
    // Empty for thumbnails or when there is no page, so onPage is false there.
    if (m_zoom == kZoomThumbnails || m_pageSize.isEmpty())
        return QRect();
    return QRect(pageTopLeft(), m_pageSize);
}

bool PreviewView::onPage(QPoint viewPortPosition) const
{
    return pageRect().contains(viewPortPosition);
}

double PreviewView::shownScale() const
{
    // The fixed levels by their own factor, so that positions read exactly; the fitted ones by
    // the size the page came out at.
    if (m_zoom <= kZoom200)
        return kFixedZoomScales[size_t(m_zoom)];
    if (m_pageImage.isNull() || m_pageSize.isEmpty())
        return 1.0;
    // Example: a 794-wide page shown 604 wide gives about 0.761.
    return double(m_pageSize.width()) / m_pageImage.width();
}

QPointF PreviewView::toDocumentUnits(QPoint viewPortPosition) const
{
    // Example: at 50 %, a point 189 pixels right of the page's left edge is 378 page pixels, which
    // reads 10.00 at 37.8 pixels per unit.
    const QPointF onPagePx = QPointF(viewPortPosition - pageTopLeft()) / shownScale();
    const double pixelsPerUnit = m_source ? m_source->pixelsPerUnit() : 0.0;
    // Without a source, or with a pixelsPerUnit that is not positive, the position stays in page
    // pixels.
    if (pixelsPerUnit <= 0.0)
        return onPagePx;
    return onPagePx / pixelsPerUnit;
}

void PreviewView::showPosition(QPoint viewPortPosition)
{
    const QPointF position = toDocumentUnits(viewPortPosition);
    // Any unit other than "cm" is labelled "in".
    const QString unit = m_source && m_source->unitName() == QLatin1String("cm")
                             ? QStringLiteral("cm")
                             : QStringLiteral("in");
    // Shows two decimals, as in "X:10.00cm Y:3.25cm ".
    m_positionLabel->setText(QStringLiteral("X:%1%2 Y:%3%2 ")
                                 .arg(QString::number(position.x(), 'f', 2),
                                      unit,
                                      QString::number(position.y(), 'f', 2)));
}

void PreviewView::zoomInOneStep()
{
    // Fixed levels step up by one level; 200 % and the thumbnails have no step up.
    if (m_zoom < kZoom200) {
        setZoom(m_zoom + 1);
        return;
    }
    if (m_zoom != kZoomWholePage && m_zoom != kZoomPageWidth)
        return;
    // From a fitted size, the next fixed level above it.
    const double scale = shownScale();
    for (int level = kZoom50; level <= kZoom200; ++level) {
        // From a fitted scale of 0.761, the first fixed level above it is 100 %. A fitted scale of
        // 2.0 or more finds none, and the level stays.
        if (kFixedZoomScales[size_t(level)] > scale) {
            setZoom(level);
            return;
        }
    }
}

void PreviewView::zoomOutOneStep()
{
    // 50 % and the thumbnails have no step down.
    if (m_zoom > kZoom50 && m_zoom <= kZoom200) {
        setZoom(m_zoom - 1);
        return;
    }
    if (m_zoom != kZoomWholePage && m_zoom != kZoomPageWidth)
        return;
    const double scale = shownScale();
    for (int level = kZoom200; level >= kZoom50; --level) {
        // From a fitted scale of 0.761 the step goes to 75 %; at 0.5 or less nothing changes.
        if (kFixedZoomScales[size_t(level)] < scale) {
            setZoom(level);
            return;
        }
    }
}

void PreviewView::scrollBarMoved()
{
    m_viewPort->update();
    // Values set by the code only repaint, so only the user's scrolling is reported.
    if (!m_settingScrollBars)
        emit AfterUserScroll();
}

void PreviewView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Each resize redoes the layout, which renders the page again at a fitted level whose size
    // changes.
    layoutPreview();
}

void PreviewView::keyPressEvent(QKeyEvent *event)
{
    QScrollBar *bar = nullptr;
    QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
    switch (event->key()) {
    case Qt::Key_Up:
        bar = m_verticalBar;
        action = QAbstractSlider::SliderSingleStepSub;
        break;
    case Qt::Key_Down:
        bar = m_verticalBar;
        action = QAbstractSlider::SliderSingleStepAdd;
        break;
    case Qt::Key_PageUp:
        bar = m_verticalBar;
        action = QAbstractSlider::SliderPageStepSub;
        break;
    case Qt::Key_PageDown:
        bar = m_verticalBar;
        action = QAbstractSlider::SliderPageStepAdd;
        break;
    case Qt::Key_Home:
        bar = m_verticalBar;
        action = QAbstractSlider::SliderToMinimum;
        break;
    case Qt::Key_End:
        bar = m_verticalBar;
        action = QAbstractSlider::SliderToMaximum;
        break;
    case Qt::Key_Left:
        bar = m_horizontalBar;
        action = QAbstractSlider::SliderSingleStepSub;
        break;
    case Qt::Key_Right:
        bar = m_horizontalBar;
        action = QAbstractSlider::SliderSingleStepAdd;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // A key for an axis that does not scroll does nothing, but it is still accepted and so does
    // not reach the parent widget.
    const bool scrolls = bar == m_verticalBar ? m_scrollsVertically : m_scrollsHorizontally;
    if (scrolls)
        bar->triggerAction(action);
    event->accept();
}

void PreviewView::paintViewPort(QPainter &painter)
{
    const QRect area = m_viewPort->rect();
    painter.fillRect(area, m_backColorViewPort);

    if (m_zoom == kZoomThumbnails) {
        for (int index = 0; index < int(m_thumbnails.size()); ++index) {
            const QRect cell = thumbnailCell(index);
            // Cells outside the view port are skipped.
            if (!cell.intersects(area))
                continue;
            // The shown page's cell gets a light fill and frame behind its picture.
            if (index == m_shownPage) {
                painter.fillRect(cell, kThumbnailHighlightFill);
                painter.setPen(kThumbnailHighlightFrame);
                painter.drawRect(cell.adjusted(0, 0, -1, -1));
            }
            const QPixmap &thumbnail = m_thumbnails[size_t(index)];
            if (thumbnail.isNull())
                continue;
            const QRect picture = thumbnailRect(index);
            // Draws the shadow first, then the picture over it, then a frame just outside the
            // picture on all four sides.
            painter.fillRect(picture.translated(kThumbnailShadowOffsetPx, kThumbnailShadowOffsetPx),
                             kShadowColour);
            painter.drawPixmap(picture.topLeft(), thumbnail);
            painter.setPen(kPageFrameColour);
            painter.drawRect(picture.adjusted(-1, -1, 0, 0));
        }
    } else if (!m_shownPixmap.isNull()) {
        const QRect page = pageRect();
        painter.fillRect(page.translated(kShadowOffsetPx, kShadowOffsetPx), kShadowColour);
        painter.drawPixmap(page.topLeft(), m_shownPixmap);
        painter.setPen(kPageFrameColour);
        painter.drawRect(page.adjusted(-1, -1, 0, 0));
    }

    // Where both bars show, the corner between them is filled with the window colour.
    if (m_horizontalBar->isVisible() && m_verticalBar->isVisible()) {
        const QRect corner(m_verticalBar->x(),
                           m_horizontalBar->y(),
                           m_verticalBar->width(),
                           m_horizontalBar->height());
        painter.fillRect(corner, palette().color(QPalette::Window));
    }
}

void PreviewView::viewPortPress(QMouseEvent *event)
{
    // A click takes the focus, so the keys work after it.
    setFocus(Qt::MouseFocusReason);
    m_swallowDoubleClick = false;
    const QPoint position = event->position().toPoint();

    if (m_zoom == kZoomThumbnails) {
        // Only a left click on a cell opens its page, at 100 %.
        const int index = event->button() == Qt::LeftButton ? thumbnailAt(position) : -1;
        if (index >= 0) {
            navigateTo(index);
            setZoom(kZoom100);
            // The double-click event from the same click is swallowed, so it does not also zoom in
            // one step on the page just opened.
            m_swallowDoubleClick = true;
            m_viewPort->unsetCursor();
        }
        return;
    }
    // Presses off the page are not reported and do not start a drag.
    if (!onPage(position))
        return;
    // The press is remembered per button, so its release is reported even off the page.
    m_pressedOnPage |= event->button();
    emit MouseDown(event->button(), event->modifiers(), toDocumentUnits(position));

    // A left press without Shift starts a drag from the current scroll values.
    if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier)) {
        m_dragging = true;
        m_dragStart = position;
        m_dragStartValues = QPoint(m_horizontalBar->value(), m_verticalBar->value());
        m_dragValues = m_dragStartValues;
        m_viewPort->setCursor(Qt::ClosedHandCursor);
    }
}

void PreviewView::viewPortMove(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    if (m_dragging) {
        // The page follows the pointer: dragging 40 pixels down from a value of 100 gives 60,
        // clamped to the bar's range. An axis that does not scroll keeps its value.
        const QPoint moved = position - m_dragStart;
        QPoint values = m_dragStartValues;
        if (m_scrollsHorizontally) {
            values.setX(std::clamp(m_dragStartValues.x() - moved.x(),
                                   m_horizontalBar->minimum(),
                                   m_horizontalBar->maximum()));
        }
        if (m_scrollsVertically) {
            values.setY(std::clamp(m_dragStartValues.y() - moved.y(),
                                   m_verticalBar->minimum(),
                                   m_verticalBar->maximum()));
        }
        // The view repaints only when the clamped values change.
        if (values != m_dragValues) {
            m_dragValues = values;
            m_viewPort->update();
        }
    }

    // Over thumbnails, the cursor shows which points can be clicked; no position or MouseMove is
    // reported.
    if (m_zoom == kZoomThumbnails) {
        if (thumbnailAt(position) >= 0)
            m_viewPort->setCursor(Qt::PointingHandCursor);
        else
            m_viewPort->unsetCursor();
        return;
    }
    if (onPage(position)) {
        showPosition(position);
        emit MouseMove(event->buttons(), event->modifiers(), toDocumentUnits(position));
        // The open hand appears only when the page scrolls on some axis.
        if (!m_dragging && (m_scrollsHorizontally || m_scrollsVertically))
            m_viewPort->setCursor(Qt::OpenHandCursor);
    } else {
        // Off the page the label is cleared, and during a drag the closed hand stays.
        m_positionLabel->clear();
        if (!m_dragging)
            m_viewPort->unsetCursor();
    }
}

void PreviewView::viewPortRelease(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    // Reported when the button is released on the page, or anywhere if it was pressed on the page;
    // the button's press mark is then cleared.
    if (m_zoom != kZoomThumbnails && (onPage(position) || (m_pressedOnPage & button)))
        emit MouseUp(button, event->modifiers(), toDocumentUnits(position));
    m_pressedOnPage &= ~Qt::MouseButtons(button);

    if (button == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        // The bars get the drag's values once, under the flag, and AfterUserScroll is emitted once
        // if they moved.
        const QPoint before(m_horizontalBar->value(), m_verticalBar->value());
        m_settingScrollBars = true;
        if (m_scrollsHorizontally)
            m_horizontalBar->setValue(m_dragValues.x());
        if (m_scrollsVertically)
            m_verticalBar->setValue(m_dragValues.y());
        m_settingScrollBars = false;
        if (onPage(position) && (m_scrollsHorizontally || m_scrollsVertically))
            m_viewPort->setCursor(Qt::OpenHandCursor);
        else
            m_viewPort->unsetCursor();
        m_viewPort->update();
        if (QPoint(m_horizontalBar->value(), m_verticalBar->value()) != before)
            emit AfterUserScroll();
    }

    // A right-button release zooms out one step, after any MouseUp.
    if (button == Qt::RightButton && m_zoom != kZoomThumbnails)
        zoomOutOneStep();
}

void PreviewView::viewPortDoubleClick(QMouseEvent *event)
{
    // Set by a press that opened a thumbnail.
    if (m_swallowDoubleClick) {
        m_swallowDoubleClick = false;
        return;
    }
    // A left double click on the page view zooms in one step.
    if (event->button() == Qt::LeftButton && m_zoom != kZoomThumbnails)
        zoomInOneStep();
}

void PreviewView::viewPortWheel(QWheelEvent *event)
{
    // Without vertical scrolling, the wheel event is ignored and goes on to the parent.
    if (!m_scrollsVertically) {
        event->ignore();
        return;
    }
    // Fine-grained wheels (touch pads) send parts of a notch; they scroll in proportion.
    const double notches = double(event->angleDelta().y()) / kWheelNotch;
    const int step = std::max(1, m_verticalBar->singleStep());
    // One notch moves one single step, at least 1 pixel. A delta of 120 with a step of 50 moves up
    // 50, and a touch pad's 30 moves lround(12.5) = 13. The flag is clear, so this counts as a
    // user scroll.
    m_verticalBar->setValue(m_verticalBar->value() - int(std::lround(notches * step)));
    event->accept();
}

void PreviewView::viewPortLeave()
{
    // The label keeps its last position while a drag goes outside the view port.
    if (!m_dragging)
        m_positionLabel->clear();
}

void attachPreviewView(PrintPreview &document, PreviewView *view)
{
    // The document learns its view first; a null view only detaches it.
    document.setPreviewView(view);
    if (!view)
        return;
    // Copies the settings, then the source, and the zoom last. The zoom signals that setZoom emits
    // here come before the connections below exist, so they are not passed to the document.
    view->setNavBar(document.navBar());
    view->setNavBarMenu(document.navBarMenu());
    view->setNavBarLabels(document.navBarLabels());
    view->setBackColorViewPort(document.backColorViewPort());
    view->setSource(&document);
    view->setZoom(document.zoom());

    // Set while the document hands its Zoom to the view: the document raises the zoom events
    // itself then, and the view's must not reach the host a second time.
    auto zoomFromDocument = std::make_shared<bool>(false);
    // A finished document is shown again from its first page.
    QObject::connect(&document, &PrintPreview::documentFinished, view, [&document, view] {
        view->setSource(&document);
    });
    QObject::connect(&document, &PrintPreview::zoomChanged, view, [view, zoomFromDocument](int zoom) {
        *zoomFromDocument = true;
        // While this call runs, the view's zoom signals find the flag set and are not passed on.
        view->setZoom(zoom);
        *zoomFromDocument = false;
    });
    QObject::connect(&document, &PrintPreview::navBarChanged, view, &PreviewView::setNavBar);
    QObject::connect(&document, &PrintPreview::navBarMenuChanged, view, &PreviewView::setNavBarMenu);
    QObject::connect(&document,
                     &PrintPreview::navBarLabelsChanged,
                     view,
                     &PreviewView::setNavBarLabels);
    QObject::connect(&document,
                     &PrintPreview::backColorViewPortChanged,
                     view,
                     &PreviewView::setBackColorViewPort);

    // A zoom the user chose in the view is passed on as the document's BeforeUserZoom.
    QObject::connect(view, &PreviewView::BeforeUserZoom, &document, [&document, zoomFromDocument] {
        if (!*zoomFromDocument)
            emit document.BeforeUserZoom();
    });
    QObject::connect(view,
                     &PreviewView::AfterUserZoom,
                     &document,
                     [&document, view, zoomFromDocument] {
                         if (*zoomFromDocument)
                             return;
                         {
                             // The document only takes note of the level; the view has laid
                             // the page out already.
                             const QSignalBlocker quiet(&document);
                             document.setZoom(view->zoom());
                         }
                         // The document announces the change only after it has recorded the new
                         // level.
                         emit document.AfterUserZoom();
                     });
    QObject::connect(view, &PreviewView::PageView, &document, [&document, view] {
        // The document records the view's page before it raises its own PageView.
        document.setShownPage(view->shownPage());
        emit document.PageView();
    });
    // The remaining signals go straight to the document's signals of the same name.
    QObject::connect(view, &PreviewView::PagePrint, &document, &PrintPreview::PagePrint);
    QObject::connect(view, &PreviewView::AfterUserScroll, &document, &PrintPreview::AfterUserScroll);
    QObject::connect(view, &PreviewView::MouseDown, &document, &PrintPreview::MouseDown);
    QObject::connect(view, &PreviewView::MouseMove, &document, &PrintPreview::MouseMove);
    QObject::connect(view, &PreviewView::MouseUp, &document, &PrintPreview::MouseUp);
}

} // namespace lumora
