#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <array>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QScrollBar;
class QToolButton;

namespace lumora {

class PageSource;
class PrintPreview;

// The preview of a finished document: one page at a zoom level (or every page as a thumbnail)
// on a grey backdrop, with scroll bars, mouse panning and an optional navigation bar on top.
//
// The view only reads its pages through a PageSource, which must outlive it or be replaced by
// setSource(nullptr) before it goes. After the document changes, the owner calls refresh().
class PreviewView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int Zoom READ zoom WRITE setZoom)
    Q_PROPERTY(int NavBar READ navBar WRITE setNavBar)
    Q_PROPERTY(QString NavBarMenu READ navBarMenu WRITE setNavBarMenu)
    Q_PROPERTY(QString NavBarLabels READ navBarLabels WRITE setNavBarLabels)
    Q_PROPERTY(QColor BackColorViewPort READ backColorViewPort WRITE setBackColorViewPort)

public:
    // Zoom levels. 0..4 are fixed scales of the page's full size.
    enum ZoomLevel {
        kZoom50 = 0,
        kZoom75 = 1,
        kZoom100 = 2,
        kZoom150 = 3,
        kZoom200 = 4,
        kZoomWholePage = 5,
        kZoomPageWidth = 6,
        kZoomThumbnails = 7,
    };

    // The seven buttons of the navigation bar, in the order of CmdNav(0..6).
    enum NavButton {
        kNavFirst = 0,
        kNavPrevious = 1,
        kNavNext = 2,
        kNavLast = 3,
        kNavToggleZoom = 4,
        kNavZoomMenu = 5,
        kNavPrint = 6,
    };
    static constexpr int kNavButtonCount = 7;

    // The scroll ranges run from these values, so that the page starts a little way in from
    // the view port's top left corner, in pixels.
    static constexpr int kVerticalScrollMinPx = -13;
    static constexpr int kHorizontalScrollMinPx = -17;
    // Added to (page − view port) for the scroll maximum: room for the far scroll bar and a
    // margin beyond the page's far edge, in pixels.
    static constexpr int kVerticalScrollExtraPx = 33;
    static constexpr int kHorizontalScrollExtraPx = 47;

    // Gap between thumbnails and around them, in pixels.
    static constexpr int kThumbnailGapPx = 3;
    // Side of the square cell each thumbnail is centred in, in pixels.
    static constexpr int kThumbnailCellPx = 150;

    // Smallest size of the whole control, in pixels.
    static constexpr int kMinWidthWithNavBarPx = 400;
    static constexpr int kMinWidthPx = 267;
    static constexpr int kMinHeightPx = 267;

    static inline const QColor kDefaultBackColorViewPort{128, 128, 128};
    static inline const QString kDefaultNavBarMenu = QStringLiteral(
        "Whole Page|Page Width|ThunbNail");

    explicit PreviewView(QWidget *parent = nullptr);
    ~PreviewView() override;

    // The pages to show; null shows the empty backdrop. Starts at the first page.
    void setSource(const PageSource *source);
    const PageSource *source() const { return m_source; }
    // The document changed: reload the page shown (clamped to the pages there are now), the
    // thumbnails if they are on show, and lay the preview out again.
    void refresh();

    // The page shown, counted from 0.
    int shownPage() const { return m_shownPage; }
    // Shows page `index` (clamped to the pages there are) without raising PageView.
    void showPage(int index);
    // Pages of the source; 0 without one.
    int pageCount() const;

    int zoom() const { return m_zoom; }
    // Raises BeforeUserZoom, removes the thumbnails, lays out for the new level, raises
    // AfterUserZoom. Levels outside 0..7 are ignored.
    void setZoom(int zoom);

    int navBar() const { return m_navBar; }
    void setNavBar(int navBar);
    QString navBarMenu() const { return m_navBarMenu; }
    void setNavBarMenu(const QString &captions);
    QString navBarLabels() const { return m_navBarLabels; }
    void setNavBarLabels(const QString &text);
    QColor backColorViewPort() const { return m_backColorViewPort; }
    void setBackColorViewPort(const QColor &colour);

    void PageFirst();
    void PagePreview();
    void PageNext();
    void PageLast();
    // Asks for a page number ("Page No") and shows that page.
    void PageGoTo();
    // Builds the thumbnail view: every page, small, in rows.
    void CreateThumbNail();
    // The system save dialog for a bitmap file; empty arguments take the defaults. Returns the
    // chosen path, or an empty text when the user cancelled.
    QString ShowSaveFile(const QString &title = {},
                         const QString &filter = {},
                         const QString &pathName = {},
                         const QString &fileName = {});
    // Puts page `page` (counted from 1) on the clipboard as a bitmap; false if there is no such
    // page or it cannot be read.
    bool SetDataClipboard(int page);

    // Sizes and places the page (or the thumbnails) for the current zoom level and sets the
    // scroll bars.
    void layoutPreview();

    // Button `index` (0..6) of the navigation bar; null for any other index.
    QToolButton *CmdNav(int index) const;
    QWidget *navBarWidget() const { return m_navBarWidget; }
    QLabel *pageLabel() const { return m_pageLabel; }
    QLabel *positionLabel() const { return m_positionLabel; }
    QMenu *zoomMenu() const { return m_zoomMenu; }
    QWidget *viewPort() const { return m_viewPort; }
    QScrollBar *horizontalScrollBar() const { return m_horizontalBar; }
    QScrollBar *verticalScrollBar() const { return m_verticalBar; }

    // Where the page picture stands in the view port, at its shown size; empty while the
    // thumbnails are on show or there is no page.
    QRect pageRect() const;
    // The square cell of thumbnail `index` in the view port; empty when there is none.
    QRect thumbnailCell(int index) const;
    // The thumbnail picture inside its cell.
    QRect thumbnailRect(int index) const;

    // Turns a file filter in "description|pattern|description|pattern" form into Qt's
    // "description (pattern);;…" form.
    static QString toQtFileFilter(const QString &filter);

    QSize sizeHint() const override;

    // What ShowSaveFile asks the save dialog for.
    struct SaveFileRequest
    {
        QString title;
        QString filter; // in Qt's form
        QString directory;
        QString fileName;
        QString defaultSuffix; // without the dot
    };

signals:
    void PageView();
    void BeforeUserZoom();
    void AfterUserZoom();
    void AfterUserScroll();
    void PagePrint();
    // The pointer on the page: its button(s), the shift state and its position on the page in
    // the document's unit, measured from the page's top left corner.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPointF position);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, QPointF position);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPointF position);

protected:
    // The question of PageGoTo: the text the user typed, or a null text when they cancelled.
    virtual QString askPageNumber(const QString &prompt);
    // The save dialog of ShowSaveFile: the chosen path, or an empty text.
    virtual QString runSaveDialog(const SaveFileRequest &request);

    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class PreviewViewPort;

    // The pieces of the layout that depend on the size and on which bars are on show.
    void placeParts();
    void layoutPage();
    void layoutThumbnails();
    void rebuildThumbnails();
    void loadShownPage();
    void navigateTo(int index);
    void updateNavButtons();
    void updateZoomMenu();
    void zoomInOneStep();
    void zoomOutOneStep();
    double shownScale() const;
    // The page's top left corner in the view port, following the scroll bars (or the drag).
    QPoint pageTopLeft() const;
    bool onPage(QPoint viewPortPosition) const;
    QPointF toDocumentUnits(QPoint viewPortPosition) const;
    int thumbnailAt(QPoint viewPortPosition) const;
    void setScrollRange(QScrollBar *bar, int minimum, int maximum, int single, int page);
    void scrollBarMoved();
    void showPosition(QPoint viewPortPosition);

    // View port events, forwarded by its widget.
    void paintViewPort(QPainter &painter);
    void viewPortPress(QMouseEvent *event);
    void viewPortMove(QMouseEvent *event);
    void viewPortRelease(QMouseEvent *event);
    void viewPortDoubleClick(QMouseEvent *event);
    void viewPortWheel(QWheelEvent *event);
    void viewPortLeave();

    const PageSource *m_source = nullptr;
    int m_shownPage = 0;
    int m_zoom = kZoom100;
    int m_navBar = 0;
    QString m_navBarMenu = kDefaultNavBarMenu;
    QString m_navBarLabels;
    QColor m_backColorViewPort = kDefaultBackColorViewPort;

    QImage m_pageImage;    // the page shown, at its full size
    QPixmap m_shownPixmap; // the same, scaled to m_pageSize
    QSize m_pageSize;      // the page's size on screen
    // The page's position where it fits in the view port (centred); where it does not, the
    // scroll bar decides.
    QPoint m_centredTopLeft;
    bool m_scrollsHorizontally = false;
    bool m_scrollsVertically = false;

    std::vector<QPixmap> m_thumbnails;
    QPoint m_thumbnailOrigin; // top left of the first cell, before scrolling
    int m_thumbnailColumns = 1;

    // Panning with the left button: where it began and the scroll values it leads to.
    bool m_dragging = false;
    QPoint m_dragStart;
    QPoint m_dragStartValues;
    QPoint m_dragValues;
    // Buttons pressed on the page: their release is reported even off the page.
    Qt::MouseButtons m_pressedOnPage;
    // A thumbnail click has just switched to the page; the double click that may follow is
    // part of that click, not a request to zoom in.
    bool m_swallowDoubleClick = false;
    // Set while the view itself moves the scroll bars, which is no user scroll.
    bool m_settingScrollBars = false;

    QWidget *m_navBarWidget = nullptr;
    std::array<QToolButton *, kNavButtonCount> m_navButtons{};
    QLabel *m_pageLabel = nullptr;
    QLabel *m_positionLabel = nullptr;
    QMenu *m_zoomMenu = nullptr;
    std::array<QAction *, 8> m_zoomActions{};
    QWidget *m_viewPort = nullptr;
    QScrollBar *m_horizontalBar = nullptr;
    QScrollBar *m_verticalBar = nullptr;
};

// Shows `view` inside `document`, which owns it from then on, and joins the two: the view shows
// the document's pages (again after every finished preview document) and follows its Zoom,
// NavBar, NavBarMenu, NavBarLabels and BackColorViewPort; what the user does in the view
// reaches the document's host as the document's own events (BeforeUserZoom, AfterUserZoom,
// PageView, PagePrint, AfterUserScroll, MouseDown, MouseMove, MouseUp), each raised once.
void attachPreviewView(PrintPreview &document, PreviewView *view);

} // namespace lumora
