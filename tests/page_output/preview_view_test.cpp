/*
 * Drives the page preview widget through a fake page source whose pages are flat colours, so a
 * pixel read off the screen tells which page is shown and where it lies. Each test gives a view a
 * source, shows it at a known size, then checks the page rectangle, scroll bar ranges, button
 * states and painted pixels. EventLog and DocumentLog record signals together with the zoom level
 * and page current when each signal arrives, which fixes both their order and whether they come
 * before or after the change. AnsweredView answers the page-number prompt and the save dialog, so
 * no modal window opens.
 */
#include "page_output/page_source.h"
#include "page_output/preview_view.h"
#include "page_output/print_preview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

using lumora::PageSource;
using lumora::PreviewView;
using lumora::PrintPreview;

namespace {

// An A4 page at 96 dots per inch.
constexpr QSize kA4{794, 1123};
// The same A4 page turned on its side, for layouts that depend on which way round the paper
// stands.
constexpr QSize kA4Landscape{1123, 794};
// The view's size in most tests; without the navigation bar the view port is all of it.
constexpr QSize kViewSize{700, 500};
// Pixels per centimetre of the fake pages: round, so that positions come out exact.
constexpr double kPixelsPerCm = 40.0;
// The view port's backdrop until a test sets another; pixels off the page are compared against it
// exactly.
const QColor kDefaultBackdrop{128, 128, 128};

// Each page is filled with a colour of its own, so that a look at the screen tells which page
// is shown; its number stands in its top left corner, away from where the tests look.
QColor pageColour(int index)
{
    // Hues step by 47 degrees, so index 0 has hue 0, index 1 hue 47 and index 8 hue 16. Saturation
    // and value stay fixed, so only the hue tells the pages apart.
    return QColor::fromHsv((index * 47) % 360, 90, 250);
}

// The finished pages of a document, drawn on demand.
class FakePages : public PageSource
{
public:
    // All pages share one size. A test may change pages or pageSize later and call refresh, which
    // stands for a new document under the view.
    explicit FakePages(int count, QSize size = kA4)
        : pages(count)
        , pageSize(size)
    {}

    int pageCount() const override { return pages; }
    // Returns a null image for an index outside 0 to pages − 1 or listed as unreadable; that is
    // how the tests make a page the view cannot show. Otherwise it paints the page afresh on every
    // call: its colour fill, with its 1-based number in 60-pixel type near the top left corner.
    QImage pageImage(int index) const override
    {
        // Counts every call, missing pages included; mutable because the override is const.
        ++imagesRead;
        if (index < 0 || index >= pages || unreadable.contains(index))
            return QImage();
        QImage image(pageSize, QImage::Format_RGB32);
        image.fill(pageColour(index));
        QPainter painter(&image);
        QFont font;
        font.setPixelSize(60);
        painter.setFont(font);
        painter.drawText(QRect(20, 20, 300, 100), Qt::AlignLeft, QString::number(index + 1));
        return image;
    }
    QString unitName() const override { return unit; }
    // Pixels of the page picture per unit named by unitName; the view turns pointer positions into
    // units with it.
    double pixelsPerUnit() const override { return perUnit; }

    // Public so a test can change the document under the view and then call refresh.
    int pages;
    QSize pageSize;
    QString unit = QStringLiteral("cm");
    double perUnit = kPixelsPerCm;
    // Zero-based indices whose pageImage is null.
    QSet<int> unreadable;
    mutable int imagesRead = 0;
};

// A view whose questions are answered by the test.
class AnsweredView : public PreviewView
{
public:
    // Handed back from askPageNumber as the reader's answer; a null string is the cancelled case
    // in pageGoTo's rows.
    QString pageNumberAnswer;
    // Every prompt text the view asked with, in order.
    QStringList prompts;
    // Handed back from runSaveDialog as the chosen path; empty is the cancelled case.
    QString savePathAnswer;
    QList<SaveFileRequest> saveRequests;

protected:
    // Replaces the view's question to the reader, so PageGoTo runs with no window to answer.
    QString askPageNumber(const QString &prompt) override
    {
        prompts << prompt;
        return pageNumberAnswer;
    }
    // Keeps each request, so the save tests can read the title, filter, folder, name and suffix
    // the view prepared.
    QString runSaveDialog(const SaveFileRequest &request) override
    {
        saveRequests << request;
        return savePathAnswer;
    }
};

// Records the view's events in the order they come, each with the zoom level and page at
// that moment.
class EventLog : public QObject
{
public:
    // record makes one lambda per signal. The lambda keeps the signal's name and reads zoom and
    // shownPage only when the signal arrives, so a BeforeUserZoom entry shows the old level and
    // AfterUserZoom the new one. The log is the context object of each connection, so the
    // connections end when the log is destroyed.
    explicit EventLog(PreviewView &view)
    {
        const auto record = [this, &view](const char *name) {
            return [this, &view, name] {
                entries << QStringLiteral("%1 z%2 p%3")
                               .arg(QLatin1String(name))
                               .arg(view.zoom())
                               .arg(view.shownPage());
            };
        };
        connect(&view, &PreviewView::PageView, this, record("PageView"));
        connect(&view, &PreviewView::BeforeUserZoom, this, record("BeforeUserZoom"));
        connect(&view, &PreviewView::AfterUserZoom, this, record("AfterUserZoom"));
        connect(&view, &PreviewView::AfterUserScroll, this, record("AfterUserScroll"));
        // Mouse signals are left out here; tests that need them use QSignalSpy instead.
        connect(&view, &PreviewView::PagePrint, this, record("PagePrint"));
    }

    QStringList entries;
};

// Records the events a document raises to its host, each with the document's zoom level and
// page number at that moment.
class DocumentLog : public QObject
{
public:
    // Reads the page from CurrentPage. The expected entries show it counting from 1, while the
    // view's shownPage counts from 0.
    explicit DocumentLog(PrintPreview &document)
    {
        const auto record = [this, &document](const char *name) {
            return [this, &document, name] {
                entries << QStringLiteral("%1 z%2 p%3")
                               .arg(QLatin1String(name))
                               .arg(document.zoom())
                               .arg(document.CurrentPage());
            };
        };
        connect(&document, &PrintPreview::PageView, this, record("PageView"));
        connect(&document, &PrintPreview::BeforeUserZoom, this, record("BeforeUserZoom"));
        connect(&document, &PrintPreview::AfterUserZoom, this, record("AfterUserZoom"));
        connect(&document, &PrintPreview::AfterUserScroll, this, record("AfterUserScroll"));
        connect(&document, &PrintPreview::PagePrint, this, record("PagePrint"));
        // The button is logged as an integer and the position to two decimals, so the expected
        // entry is built with the same formatting.
        connect(&document,
                &PrintPreview::MouseDown,
                this,
                [this](Qt::MouseButton button, Qt::KeyboardModifiers, QPointF position) {
                    entries << QStringLiteral("MouseDown %1 %2,%3")
                                   .arg(int(button))
                                   .arg(position.x(), 0, 'f', 2)
                                   .arg(position.y(), 0, 'f', 2);
                });
    }

    QStringList entries;
};

// NewPage comes only between pages, so pageCount paragraphs give pageCount pages with one line
// each.
void writePages(PrintPreview &document, int pageCount)
{
    document.StartDoc();
    for (int page = 1; page <= pageCount; ++page) {
        if (page > 1)
            document.NewPage();
        document.Paragraph(QStringLiteral("Seite %1").arg(page));
    }
    document.EndDoc();
}

// Compares channel by channel, allowing for the small shifts that scaling and antialiasing make to
// a flat fill; alpha is not compared.
bool closeTo(const QColor &seen, const QColor &expected, int tolerance = 3)
{
    return std::abs(seen.red() - expected.red()) <= tolerance
           && std::abs(seen.green() - expected.green()) <= tolerance
           && std::abs(seen.blue() - expected.blue()) <= tolerance;
}

// Grabs only the view port, in its own coordinates. pageRect, the thumbnail cells and the
// synthetic mouse events all use those coordinates.
QImage look(const PreviewView &view)
{
    return view.viewPort()->grab().toImage();
}

// A spot of the page picture in sight, clear of the page number: the middle of the part of
// the page that the view port shows beside its scroll bars.
QPoint pageSpot(const PreviewView &view)
{
    // Trims off the right and bottom strips where visible scroll bars stand, so the spot is never
    // taken from a bar.
    QRect visible = view.viewPort()->rect();
    if (view.verticalScrollBar()->isVisible())
        visible.setRight(view.verticalScrollBar()->x() - 1);
    if (view.horizontalScrollBar()->isVisible())
        visible.setBottom(view.horizontalScrollBar()->y() - 1);
    // Three quarters down the visible part of the page lies below the page number drawn near the
    // top. If no part of the page is in sight, the caller's bounds check decides.
    const QRect shown = view.pageRect() & visible;
    return QPoint(shown.center().x(), shown.top() + shown.height() * 3 / 4);
}

// Which page's colour the view port shows at the page spot; -1 if none.
int pageOnScreen(const PreviewView &view, int pageCount)
{
    const QPoint spot = pageSpot(view);
    const QImage image = look(view);
    // A spot outside the grab counts as no page.
    if (!image.rect().contains(spot))
        return -1;
    const QColor seen = image.pixelColor(spot);
    // The first colour within tolerance wins; the distinct hues keep pages from matching each
    // other.
    for (int index = 0; index < pageCount; ++index) {
        if (closeTo(seen, pageColour(index)))
            return index;
    }
    return -1;
}

// Waits until the window is exposed, so grabs and synthetic events reach a laid-out widget. The
// size is the whole view's, navigation bar included.
void showView(PreviewView &view, QSize size = kViewSize)
{
    view.resize(size);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
}

} // namespace

// Each slot is one test; a slot ending in _data fills the rows for the slot of the same name.
class PreviewViewTest : public QObject
{
    Q_OBJECT

private slots:
    void startsWithItsDefaults();
    void minimumSizeFollowsTheNavigationBar_data();
    void minimumSizeFollowsTheNavigationBar();
    void fixedZoomSizesAndScrollRanges_data();
    void fixedZoomSizesAndScrollRanges();
    void navigationBarTakesItsHeightFromTheViewPort();
    void smallPageIsCentred();
    void scrolledPageFollowsTheScrollBars();
    void clickingTheScrollBarIsAUserScroll();
    void wholePageFitsAndIsCentred_data();
    void wholePageFitsAndIsCentred();
    void pageWidthFillsTheWidth();
    void resizingLaysOutAgain();
    void zoomOutsideTheLevelsIsIgnored_data();
    void zoomOutsideTheLevelsIsIgnored();
    void settingZoomRaisesItsEventsAroundTheLayout();
    void navigationMethods_data();
    void navigationMethods();
    void navigationButtons_data();
    void navigationButtons();
    void navigationButtonsAtTheEnds();
    void pageGoTo_data();
    void pageGoTo();
    void toggleButtonSwitches100AndWholePage_data();
    void toggleButtonSwitches100AndWholePage();
    void printButtonRaisesPagePrint();
    void zoomMenuCaptions_data();
    void zoomMenuCaptions();
    void zoomMenuEntriesSetTheZoom_data();
    void zoomMenuEntriesSetTheZoom();
    void pageLabelShowsNavBarLabels();
    void positionLabel_data();
    void positionLabel();
    void positionLabelClearsOffThePage();
    void mouseButtonsOnThePageReachTheHost();
    void draggingPansWithinTheScrollRanges_data();
    void draggingPansWithinTheScrollRanges();
    void doubleClickZoomsIn_data();
    void doubleClickZoomsIn();
    void rightButtonReleaseZoomsOut_data();
    void rightButtonReleaseZoomsOut();
    void thumbnailsStandInRowsOfCells_data();
    void thumbnailsStandInRowsOfCells();
    void manyThumbnailsScroll();
    void clickingAThumbnailShowsThatPageAt100();
    void settingAnotherZoomRemovesTheThumbnails();
    void clipboard_data();
    void clipboard();
    void saveFileDefaults();
    void saveFileArguments();
    void fileFilterForm_data();
    void fileFilterForm();
    void backdropColour();
    void refreshClampsThePageShown();
    void refreshShowsTheNewDrawing();
    void keysScrollThePage_data();
    void keysScrollThePage();
    void wheelScrollsThePage();
    void withoutASourceNothingHappens();
    void unreadablePageShowsTheBackdrop();
    void attachedViewFollowsTheDocument();
    void userActionsInTheViewReachTheDocumentOnce();
};

void PreviewViewTest::startsWithItsDefaults()
{
    PreviewView view;
    // Zoom levels are indices. The menu and toggle tests show 0 to 4 as 50, 75, 100, 150 and 200
    // %, 5 as whole page, 6 as page width and 7 as thumbnails, so a new view starts at 100 %.
    QCOMPARE(view.zoom(), 2);
    QCOMPARE(view.navBar(), 0);
    QCOMPARE(view.navBarMenu(), QStringLiteral("Whole Page|Page Width|ThunbNail"));
    QCOMPARE(view.navBarLabels(), QString());
    QCOMPARE(view.backColorViewPort(), kDefaultBackdrop);
    QCOMPARE(view.shownPage(), 0);
    QCOMPARE(view.pageCount(), 0);
    // The same values can be read through the Qt property system under the names Zoom and
    // BackColorViewPort.
    QCOMPARE(view.property("Zoom").toInt(), 2);
    QCOMPARE(view.property("BackColorViewPort").value<QColor>(), kDefaultBackdrop);
    // The navigation bar has seven buttons at indices 0 to 6; an index outside that range gives
    // nullptr.
    for (int index = 0; index < 7; ++index)
        QVERIFY(view.CmdNav(index) != nullptr);
    QCOMPARE(view.CmdNav(7), nullptr);
    QCOMPARE(view.CmdNav(-1), nullptr);
}

void PreviewViewTest::minimumSizeFollowsTheNavigationBar_data()
{
    QTest::addColumn<int>("navBar");
    QTest::addColumn<bool>("barShown");
    QTest::addColumn<QSize>("minimum");

    // 267 × 267 without the bar. With the bar the minimum width becomes 400, and every value but 0
    // counts as showing it.
    QTest::newRow("no bar") << 0 << false << QSize(267, 267);
    QTest::newRow("bar 1") << 1 << true << QSize(400, 267);
    QTest::newRow("any value but 0 shows it") << -1 << true << QSize(400, 267);
}

void PreviewViewTest::minimumSizeFollowsTheNavigationBar()
{
    QFETCH(int, navBar);
    QFETCH(bool, barShown);
    QFETCH(QSize, minimum);

    PreviewView view;
    showView(view);
    view.setNavBar(navBar);
    QCOMPARE(view.minimumSize(), minimum);
    QCOMPARE(view.navBarWidget()->isVisible(), barShown);
    // The bar sits above the view port, which starts just below it and reaches down to the bottom
    // of the view.
    QCOMPARE(view.viewPort()->y(), barShown ? view.navBarWidget()->height() : 0);
    QCOMPARE(view.viewPort()->y() + view.viewPort()->height(), view.height());

    // Made as small as it may be, every part still sits inside the control.
    view.resize(minimum);
    QCOMPARE(view.size(), minimum);
    if (barShown) {
        // The print button's bottom right corner, mapped into the view, must lie left of the
        // minimum width.
        const QToolButton *print = view.CmdNav(PreviewView::kNavPrint);
        QVERIFY(print->mapTo(&view, print->rect().bottomRight()).x() < minimum.width());
    }
}

void PreviewViewTest::fixedZoomSizesAndScrollRanges_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QSize>("pageSize");
    QTest::addColumn<int>("horizontalMax");
    QTest::addColumn<int>("horizontalSingle");
    QTest::addColumn<int>("horizontalPage");
    QTest::addColumn<int>("verticalMax");
    QTest::addColumn<int>("verticalSingle");
    QTest::addColumn<int>("verticalPage");
    QTest::addColumn<bool>("horizontalShown");
    QTest::addColumn<bool>("verticalShown");

    // A4 in a 700 × 500 view port. The horizontal maximum of the smaller pages is the absolute
    // value of a negative difference.
    QTest::newRow("50 %") << 0 << QSize(397, 562) << 256 << 26 << 51 << 95 << 10 << 19 << false
                          << true;
    // At 75 % the page is A4 times 0.75, rounded: 596 × 842. The maximum is page size minus view
    // port plus 47 across and plus 33 down, so 596 − 700 + 47 = −57 shows as 57 and 842 − 500 + 33
    // = 375. The steps in every row match a tenth and a fifth of the maximum, rounded: 375 gives
    // 38 and 75.
    QTest::newRow("75 %") << 1 << QSize(596, 842) << 57 << 6 << 11 << 375 << 38 << 75 << false
                          << true;
    // 794 − 700 + 47 = 141 and 1123 − 500 + 33 = 656; a tenth of 656 rounds to 66 and a fifth to
    // 131. From this level up the page is wider than the view port and the horizontal bar shows.
    QTest::newRow("100 %") << 2 << QSize(794, 1123) << 141 << 14 << 28 << 656 << 66 << 131 << true
                           << true;
    QTest::newRow("150 %") << 3 << QSize(1191, 1685) << 538 << 54 << 108 << 1218 << 122 << 244
                           << true << true;
    // 200 % doubles A4 exactly: 1588 − 700 + 47 = 935 and 2246 − 500 + 33 = 1779, with steps 94
    // and 187 across, 178 and 356 down.
    QTest::newRow("200 %") << 4 << QSize(1588, 2246) << 935 << 94 << 187 << 1779 << 178 << 356
                           << true << true;
}

void PreviewViewTest::fixedZoomSizesAndScrollRanges()
{
    QFETCH(int, zoom);
    QFETCH(QSize, pageSize);
    QFETCH(int, horizontalMax);
    QFETCH(int, horizontalSingle);
    QFETCH(int, horizontalPage);
    QFETCH(int, verticalMax);
    QFETCH(int, verticalSingle);
    QFETCH(int, verticalPage);
    QFETCH(bool, horizontalShown);
    QFETCH(bool, verticalShown);

    FakePages pages(3);
    PreviewView view;
    view.setSource(&pages);
    showView(view);
    // Without the navigation bar the view port is the whole view, which the figures in the data
    // rows rely on.
    QCOMPARE(view.viewPort()->size(), kViewSize);
    view.setZoom(zoom);

    QCOMPARE(view.pageRect().size(), pageSize);
    const QScrollBar *horizontal = view.horizontalScrollBar();
    const QScrollBar *vertical = view.verticalScrollBar();
    // The minima are the margins: with both bars at their minimum, the page stands 17 pixels from
    // the left and 13 from the top of the view port.
    QCOMPARE(horizontal->minimum(), -17);
    QCOMPARE(horizontal->maximum(), horizontalMax);
    QCOMPARE(horizontal->singleStep(), horizontalSingle);
    QCOMPARE(horizontal->pageStep(), horizontalPage);
    QCOMPARE(vertical->minimum(), -13);
    QCOMPARE(vertical->maximum(), verticalMax);
    QCOMPARE(vertical->singleStep(), verticalSingle);
    QCOMPARE(vertical->pageStep(), verticalPage);
    QCOMPARE(horizontal->isVisible(), horizontalShown);
    QCOMPARE(vertical->isVisible(), verticalShown);

    // The picture on screen is the page at that size: its colour fills the page rectangle.
    QCOMPARE(pageOnScreen(view, 3), 0);
    // The bars stand at the edges of the view port.
    if (verticalShown) {
        QCOMPARE(vertical->x() + vertical->width(), kViewSize.width());
        QCOMPARE(vertical->y(), 0);
    }
    if (horizontalShown) {
        QCOMPARE(horizontal->y() + horizontal->height(), kViewSize.height());
        QCOMPARE(horizontal->x(), 0);
    }
}

void PreviewViewTest::navigationBarTakesItsHeightFromTheViewPort()
{
    FakePages pages(1);
    PreviewView view;
    view.setSource(&pages);
    showView(view);
    // Read while the bar is hidden, so the difference found below is the bar's height alone.
    const int maxWithoutBar = view.verticalScrollBar()->maximum();
    view.setNavBar(1);
    QVERIFY(view.navBarWidget()->height() > 0);
    QCOMPARE(view.viewPort()->height(), kViewSize.height() - view.navBarWidget()->height());
    // The vertical maximum is page height minus view port height plus 33, so shrinking the view
    // port by the bar's height raises the maximum by the same amount.
    QCOMPARE(view.verticalScrollBar()->maximum(), maxWithoutBar + view.navBarWidget()->height());
}

void PreviewViewTest::smallPageIsCentred()
{
    FakePages pages(1);
    PreviewView view;
    view.setSource(&pages);
    showView(view, QSize(1000, 800));
    view.setZoom(PreviewView::kZoom50);

    // At 50 % in 1000 × 800, the 397 × 562 page leaves (1000 − 397) / 2 = 301 on the left and (800
    // − 562) / 2 = 119 at the top; integer division drops the odd half pixel.
    QCOMPARE(view.pageRect(), QRect(QPoint((1000 - 397) / 2, (800 - 562) / 2), QSize(397, 562)));
    QVERIFY(!view.horizontalScrollBar()->isVisible());
    QVERIFY(!view.verticalScrollBar()->isVisible());
    const QImage image = look(view);
    QCOMPARE(image.pixelColor(5, 5), kDefaultBackdrop);
    QVERIFY(closeTo(image.pixelColor(pageSpot(view)), pageColour(0)));
}

void PreviewViewTest::scrolledPageFollowsTheScrollBars()
{
    FakePages pages(1);
    PreviewView view;
    view.setSource(&pages);
    showView(view);
    view.setZoom(PreviewView::kZoom100);

    // A new zoom level starts at the top left of the scroll ranges.
    QCOMPARE(view.horizontalScrollBar()->value(), -17);
    QCOMPARE(view.verticalScrollBar()->value(), -13);
    // The page corner is the negated scroll values, here (17, 13), so the page starts inside the
    // view port with backdrop at (5, 5).
    QCOMPARE(view.pageRect().topLeft(), QPoint(17, 13));
    QCOMPARE(look(view).pixelColor(5, 5), kDefaultBackdrop);

    view.horizontalScrollBar()->setValue(40);
    view.verticalScrollBar()->setValue(300);
    // The same rule further on: values 40 and 300 put the corner at (−40, −300), past the top left
    // of the view port.
    QCOMPARE(view.pageRect().topLeft(), QPoint(-40, -300));
    // The page now covers the top left corner.
    QVERIFY(closeTo(look(view).pixelColor(5, 5), pageColour(0)));

    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    // At the far end the page's right and bottom edges stand clear of the bars.
    const QRect page = view.pageRect();
    // At the maxima, 141 and 656 at 100 %, the page ends 47 pixels short of the right edge and 33
    // short of the bottom. These are the same amounts added into the maxima.
    QCOMPARE(page.right() + 1, kViewSize.width() - 47);
    QCOMPARE(page.bottom() + 1, kViewSize.height() - 33);
    QVERIFY(page.right() < view.verticalScrollBar()->x());
    QVERIFY(page.bottom() < view.horizontalScrollBar()->y());
}

void PreviewViewTest::clickingTheScrollBarIsAUserScroll()
{
    FakePages pages(1);
    PreviewView view;
    view.setSource(&pages);
    showView(view);
    // The log starts after the view is shown, so only the click below is recorded.
    EventLog log(view);

    QScrollBar *vertical = view.verticalScrollBar();
    // A click in the trough below the slider moves one large step.
    QTest::mouseClick(vertical,
                      Qt::LeftButton,
                      {},
                      QPoint(vertical->width() / 2, vertical->height() - 30));
    // The trough click adds the page step of 131 to the minimum −13, giving 118, and the page
    // moves up by as much.
    QCOMPARE(vertical->value(), -13 + 131);
    QCOMPARE(view.pageRect().top(), -(-13 + 131));
    // Moving the bar with the mouse raises AfterUserScroll once and no other event.
    QCOMPARE(log.entries, QStringList{QStringLiteral("AfterUserScroll z2 p0")});
}

void PreviewViewTest::wholePageFitsAndIsCentred_data()
{
    QTest::addColumn<QSize>("viewSize");
    QTest::addColumn<QSize>("paper");

    QTest::newRow("portrait in a wide view") << QSize(700, 500) << kA4;
    QTest::newRow("portrait in a tall view") << QSize(400, 900) << kA4;
    QTest::newRow("landscape in a wide view") << QSize(900, 400) << kA4Landscape;
    QTest::newRow("landscape in a tall view") << QSize(400, 700) << kA4Landscape;
}

void PreviewViewTest::wholePageFitsAndIsCentred()
{
    QFETCH(QSize, viewSize);
    QFETCH(QSize, paper);

    FakePages pages(1, paper);
    PreviewView view;
    view.setSource(&pages);
    showView(view, viewSize);
    view.setZoom(PreviewView::kZoomWholePage);

    const QRect page = view.pageRect();
    const QRect port = view.viewPort()->rect();
    // Whole page never needs scrolling, so the page lies inside the view port and neither bar
    // shows.
    QVERIFY(port.contains(page));
    QVERIFY(!view.horizontalScrollBar()->isVisible());
    QVERIFY(!view.verticalScrollBar()->isVisible());
    // Centred both ways.
    QVERIFY(std::abs(page.left() - (port.right() - page.right())) <= 1);
    QVERIFY(std::abs(page.top() - (port.bottom() - page.bottom())) <= 1);
    // As large as fits, with no more than a narrow margin in the limiting direction.
    const bool heightLimits = double(paper.width()) / paper.height()
                              < double(port.width()) / port.height();
    const int room = heightLimits ? port.height() - page.height() : port.width() - page.width();
    // The room left on the limiting side is both margins together, at most 24 pixels.
    QVERIFY2(room >= 0 && room <= 24, qPrintable(QString::number(room)));
    // Proportions kept.
    QVERIFY(std::abs(double(page.width()) / page.height() - double(paper.width()) / paper.height())
            < 0.01);
    QVERIFY(closeTo(look(view).pixelColor(pageSpot(view)), pageColour(0)));
}

void PreviewViewTest::pageWidthFillsTheWidth()
{
    FakePages pages(1);
    PreviewView view;
    view.setSource(&pages);
    showView(view);
    view.setZoom(PreviewView::kZoomPageWidth);

    const QRect page = view.pageRect();
    const QScrollBar *vertical = view.verticalScrollBar();
    QVERIFY(vertical->isVisible());
    QVERIFY(!view.horizontalScrollBar()->isVisible());
    // The page spans the width beside the vertical bar, less a narrow margin on each side.
    QVERIFY(page.left() >= 0);
    QVERIFY(page.right() < vertical->x());
    QVERIFY(vertical->x() - page.width() <= 24);
    QVERIFY(std::abs(page.left() - (vertical->x() - 1 - page.right())) <= 1);
    // The height follows from the width by A4's proportions, to within a pixel of rounding.
    QVERIFY(std::abs(page.height() - std::lround(double(page.width()) * kA4.height() / kA4.width()))
            <= 1);
    // Page width starts at the top margin of 13, like every other new level.
    QCOMPARE(page.top(), 13);
    // The same maximum rule as the fixed levels: page height − 500 + 33.
    QCOMPARE(vertical->maximum(), page.height() - kViewSize.height() + 33);
}

void PreviewViewTest::resizingLaysOutAgain()
{
    FakePages pages(1);
    PreviewView view;
    view.setSource(&pages);
    showView(view);
    view.setZoom(PreviewView::kZoom100);
    view.resize(900, 700);
    // At 900 × 700 and 100 %: |794 − 900 + 47| = 59 across and 1123 − 700 + 33 = 456 down.
    QCOMPARE(view.horizontalScrollBar()->maximum(), std::abs(794 - 900 + 47));
    QCOMPARE(view.verticalScrollBar()->maximum(), 1123 - 700 + 33);
    // 794 + 47 − 900 < 0: the page fits across and stands in the middle.
    QVERIFY(!view.horizontalScrollBar()->isVisible());
    const int barWidth = view.verticalScrollBar()->width();
    QCOMPARE(view.pageRect().left(), (900 - barWidth - 794) / 2);

    view.setZoom(PreviewView::kZoomWholePage);
    const int smallHeight = view.pageRect().height();
    view.resize(900, 1000);
    // Whole page is computed again on resize, so a taller view gives a taller page.
    QVERIFY(view.pageRect().height() > smallHeight);
}

void PreviewViewTest::zoomOutsideTheLevelsIsIgnored_data()
{
    QTest::addColumn<int>("zoom");
    // 8 is one past thumbnails, the last level. Each of these values leaves the level, the layout
    // and the log unchanged.
    QTest::newRow("8") << 8;
    QTest::newRow("100") << 100;
    QTest::newRow("-1") << -1;
}

void PreviewViewTest::zoomOutsideTheLevelsIsIgnored()
{
    QFETCH(int, zoom);
    FakePages pages(2);
    PreviewView view;
    view.setSource(&pages);
    showView(view);
    view.setZoom(PreviewView::kZoom150);
    const QRect before = view.pageRect();
    EventLog log(view);
    view.setZoom(zoom);
    QCOMPARE(view.zoom(), int(PreviewView::kZoom150));
    QCOMPARE(view.pageRect(), before);
    QCOMPARE(log.entries, QStringList());
}

void PreviewViewTest::settingZoomRaisesItsEventsAroundTheLayout()
{
    FakePages pages(2);
    PreviewView view;
    view.setSource(&pages);
    showView(view);
    QSize sizeAtBefore;
    QSize sizeAtAfter;
    // These connections are made before EventLog's and read the page rectangle at the moment each
    // signal arrives.
    connect(&view, &PreviewView::BeforeUserZoom, this, [&] {
        sizeAtBefore = view.pageRect().size();
    });
    connect(&view, &PreviewView::AfterUserZoom, this, [&] { sizeAtAfter = view.pageRect().size(); });
    EventLog log(view);

    view.setZoom(PreviewView::kZoom200);
    QCOMPARE(log.entries,
             (QStringList{QStringLiteral("BeforeUserZoom z2 p0"),
                          QStringLiteral("AfterUserZoom z4 p0")}));
    // BeforeUserZoom arrives while the old layout stands, A4 at 100 %. AfterUserZoom arrives after
    // the new layout, twice A4.
    QCOMPARE(sizeAtBefore, kA4);
    QCOMPARE(sizeAtAfter, kA4 * 2);
}

void PreviewViewTest::navigationMethods_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("expected");

    QTest::newRow("first from 3") << 3 << "PageFirst" << 0;
    QTest::newRow("previous from 3") << 3 << "PagePreview" << 2;
    // Going back from the first page or on from the last stays put, yet these rows still expect
    // one PageView.
    QTest::newRow("previous from 0 stays") << 0 << "PagePreview" << 0;
    QTest::newRow("next from 3") << 3 << "PageNext" << 4;
    QTest::newRow("next from the last stays") << 4 << "PageNext" << 4;
    QTest::newRow("last from 1") << 1 << "PageLast" << 4;
    QTest::newRow("first on the first") << 0 << "PageFirst" << 0;
}

void PreviewViewTest::navigationMethods()
{
    QFETCH(int, start);
    QFETCH(QString, operation);
    QFETCH(int, expected);

    FakePages pages(5);
    PreviewView view;
    view.setSource(&pages);
    showView(view);
    // Sets the starting page before the log exists, so that step is not recorded.
    view.showPage(start);
    QCOMPARE(pageOnScreen(view, 5), start);
    EventLog log(view);

    // The operation name picks the call; any name not matched before falls through to PageLast.
    if (operation == QLatin1String("PageFirst"))
        view.PageFirst();
    else if (operation == QLatin1String("PagePreview"))
        view.PagePreview();
    else if (operation == QLatin1String("PageNext"))
        view.PageNext();
    else
        view.PageLast();
    QCOMPARE(view.shownPage(), expected);
    // The result is checked both by index and by the colour on screen.
    QCOMPARE(pageOnScreen(view, 5), expected);
    // PageView comes after the page is on show, every time.
    QCOMPARE(log.entries, QStringList{QStringLiteral("PageView z2 p%1").arg(expected)});
}

void PreviewViewTest::navigationButtons_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("expected");

    // Buttons 0 to 3 are first, previous, next and last in that order.
    QTest::newRow("first") << 3 << 0 << 0;
    QTest::newRow("previous") << 3 << 1 << 2;
    QTest::newRow("next") << 3 << 2 << 4;
    QTest::newRow("last") << 1 << 3 << 4;
}

void PreviewViewTest::navigationButtons()
{
    QFETCH(int, start);
    QFETCH(int, button);
    QFETCH(int, expected);

    FakePages pages(5);
    PreviewView view;
    // The bar is switched on before the source is set.
    view.setNavBar(1);
    view.setSource(&pages);
    showView(view);
    view.showPage(start);
    EventLog log(view);

    QTest::mouseClick(view.CmdNav(button), Qt::LeftButton);
    QCOMPARE(view.shownPage(), expected);
    QCOMPARE(pageOnScreen(view, 5), expected);
    QCOMPARE(log.entries, QStringList{QStringLiteral("PageView z2 p%1").arg(expected)});
}

void PreviewViewTest::navigationButtonsAtTheEnds()
{
    FakePages pages(3);
    PreviewView view;
    view.setNavBar(1);
    view.setSource(&pages);
    showView(view);
    const auto enabled = [&view] {
        QString flags;
        for (int index = 0; index < 7; ++index)
            flags += view.CmdNav(index)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return flags;
    };
    // One character per button, 1 when enabled. On the first of three pages the first two are off,
    // in the middle all are on, and on the last the third and fourth are off. Buttons 4 to 6 stay
    // enabled throughout.
    QCOMPARE(enabled(), QStringLiteral("0011111"));
    view.PageNext();
    QCOMPARE(enabled(), QStringLiteral("1111111"));
    view.PageLast();
    QCOMPARE(enabled(), QStringLiteral("1100111"));

    // A document that grew while the last page was shown lets the reader go on.
    pages.pages = 5;
    // refresh reads the page count again and so enables next and last.
    view.refresh();
    QCOMPARE(enabled(), QStringLiteral("1111111"));
}

void PreviewViewTest::pageGoTo_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("pageView");

    // The view starts on page index 1.
    QTest::newRow("3") << "3" << 2 << true;
    // The answer counts pages from 1 and the expected index counts from 0: the answer 1 gives
    // index 0.
    QTest::newRow("1") << "1" << 0 << true;
    // Spaces around the number are ignored, and the row below shows a full-width digit read like
    // an ASCII one.
    QTest::newRow("spaces around") << " 4 " << 3 << true;
    QTest::newRow("full-width digit") << QStringLiteral("３") << 2 << true;
    // A number past the end goes to the last page, index 4 of 5, and still raises PageView.
    QTest::newRow("larger than the last") << "99" << 4 << true;
    // Zero, empty, cancelled, non-numeric and negative answers leave index 1 in place and raise
    // nothing.
    QTest::newRow("0 does nothing") << "0" << 1 << false;
    QTest::newRow("empty does nothing") << "" << 1 << false;
    QTest::newRow("cancelled does nothing") << QString() << 1 << false;
    QTest::newRow("no number does nothing") << "abc" << 1 << false;
    QTest::newRow("negative does nothing") << "-2" << 1 << false;
}

void PreviewViewTest::pageGoTo()
{
    QFETCH(QString, answer);
    QFETCH(int, expected);
    QFETCH(bool, pageView);

    FakePages pages(5);
    AnsweredView view;
    view.setSource(&pages);
    showView(view);
    view.showPage(1);
    EventLog log(view);

    view.pageNumberAnswer = answer;
    view.PageGoTo();
    // One prompt per call, with the text Page No.
    QCOMPARE(view.prompts, QStringList{QStringLiteral("Page No")});
    QCOMPARE(view.shownPage(), expected);
    QCOMPARE(pageOnScreen(view, 5), expected);
    QCOMPARE(log.entries,
             pageView ? QStringList{QStringLiteral("PageView z2 p%1").arg(expected)}
                      : QStringList());
}

void PreviewViewTest::toggleButtonSwitches100AndWholePage_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("expected");

    // From 100 % the button goes to whole page; from any other level, thumbnails included, it goes
    // back to 100 %.
    QTest::newRow("100 % to whole page") << 2 << 5;
    QTest::newRow("whole page to 100 %") << 5 << 2;
    QTest::newRow("150 % to 100 %") << 3 << 2;
    QTest::newRow("thumbnails to 100 %") << 7 << 2;
}

void PreviewViewTest::toggleButtonSwitches100AndWholePage()
{
    QFETCH(int, start);
    QFETCH(int, expected);

    FakePages pages(2);
    PreviewView view;
    view.setNavBar(1);
    view.setSource(&pages);
    showView(view);
    view.setZoom(start);
    EventLog log(view);
    QTest::mouseClick(view.CmdNav(PreviewView::kNavToggleZoom), Qt::LeftButton);
    QCOMPARE(view.zoom(), expected);
    // The toggle raises both zoom events, the first with the old level and the second with the new
    // one.
    QCOMPARE(log.entries,
             (QStringList{QStringLiteral("BeforeUserZoom z%1 p0").arg(start),
                          QStringLiteral("AfterUserZoom z%1 p0").arg(expected)}));
}

void PreviewViewTest::printButtonRaisesPagePrint()
{
    FakePages pages(2);
    PreviewView view;
    view.setNavBar(1);
    view.setSource(&pages);
    showView(view);
    EventLog log(view);
    QTest::mouseClick(view.CmdNav(PreviewView::kNavPrint), Qt::LeftButton);
    // Only PagePrint is raised, with zoom and page unchanged.
    QCOMPARE(log.entries, QStringList{QStringLiteral("PagePrint z2 p0")});
}

void PreviewViewTest::zoomMenuCaptions_data()
{
    QTest::addColumn<QString>("navBarMenu");
    QTest::addColumn<QStringList>("lastThree");

    // The last three captions of the zoom menu come from navBarMenu, split at each bar. The
    // default row sets nothing, so the view's own string applies.
    QTest::newRow("default") << QString() << QStringList{"Whole Page", "Page Width", "ThunbNail"};
    QTest::newRow("own captions") << QStringLiteral("ページ全体|ページ幅|サムネイル")
                                  << QStringList{"ページ全体", "ページ幅", "サムネイル"};
    // Missing parts give empty captions and parts past the third are dropped, so each row ends
    // with exactly three captions.
    QTest::newRow("without | the last two are empty")
        << QStringLiteral("Alles") << QStringList{"Alles", "", ""};
    QTest::newRow("two parts") << QStringLiteral("A|B") << QStringList{"A", "B", ""};
    QTest::newRow("more than three parts")
        << QStringLiteral("A|B|C|D") << QStringList{"A", "B", "C"};
}

void PreviewViewTest::zoomMenuCaptions()
{
    QFETCH(QString, navBarMenu);
    QFETCH(QStringList, lastThree);

    PreviewView view;
    if (!navBarMenu.isNull())
        view.setNavBarMenu(navBarMenu);
    QStringList captions;
    for (const QAction *action : view.zoomMenu()->actions())
        captions << (action->isSeparator() ? QStringLiteral("---") : action->text());
    // The five fixed levels and a separator come first, whatever navBarMenu says.
    const QStringList expected = QStringList{"50 %", "75 %", "100 %", "150 %", "200 %", "---"}
                                 + lastThree;
    QCOMPARE(captions, expected);
}

void PreviewViewTest::zoomMenuEntriesSetTheZoom_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("zoom");

    // Entries counted without the separator.
    for (int entry = 0; entry < 8; ++entry)
        QTest::addRow("entry %d", entry) << entry << entry;
}

void PreviewViewTest::zoomMenuEntriesSetTheZoom()
{
    QFETCH(int, entry);
    QFETCH(int, zoom);

    FakePages pages(3);
    PreviewView view;
    view.setNavBar(1);
    view.setSource(&pages);
    showView(view);
    // Start from a level the entry does not name.
    view.setZoom(zoom == 1 ? 0 : 1);

    // Clicking the button pops up the menu; QTRY_VERIFY waits until it is on screen.
    QTest::mouseClick(view.CmdNav(PreviewView::kNavZoomMenu), Qt::LeftButton);
    QMenu *menu = view.zoomMenu();
    QTRY_VERIFY(menu->isVisible());
    // It opens under its button.
    const QToolButton *button = view.CmdNav(PreviewView::kNavZoomMenu);
    // The menu's top left corner meets the button's bottom left corner, in global coordinates.
    QCOMPARE(menu->pos(), button->mapToGlobal(QPoint(0, button->height())));

    QList<QAction *> entries;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            entries << action;
    }
    QCOMPARE(entries.size(), 8);
    // The click lands on the middle of the entry's own rectangle in the menu.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entries[entry]).center());
    QCOMPARE(view.zoom(), zoom);
    // The menu closes once an entry is chosen.
    QTRY_VERIFY(!menu->isVisible());
    // The level in use is the one ticked the next time.
    QVERIFY(entries[entry]->isChecked());
}

void PreviewViewTest::pageLabelShowsNavBarLabels()
{
    PreviewView view;
    view.setNavBar(1);
    showView(view);
    // The label shows navBarLabels exactly as set, and clearing the text clears the label.
    view.setNavBarLabels(QStringLiteral("Pages 3"));
    QCOMPARE(view.pageLabel()->text(), QStringLiteral("Pages 3"));
    QCOMPARE(view.navBarLabels(), QStringLiteral("Pages 3"));
    QVERIFY(view.pageLabel()->isVisible());
    view.setNavBarLabels(QString());
    QCOMPARE(view.pageLabel()->text(), QString());
}

void PreviewViewTest::positionLabel_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("perUnit");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QPointF>("position");

    // offset: from the page's top left corner on screen.
    QTest::newRow("100 % cm") << 2 << "cm" << 40.0 << QPoint(100, 120) << "X:2.50cm Y:3.00cm "
                              << QPointF(2.5, 3.0);
    // The label reads X:, the value to two decimals and the unit, then Y: the same way, then a
    // trailing space. At 100 % the offset (100, 120) is in page pixels: 2.5 and 3.0 cm at 40 per
    // cm. At 50 % the same point lies at (50, 60) on screen, which doubles back to the same page
    // pixels.
    QTest::newRow("50 % cm") << 0 << "cm" << 40.0 << QPoint(50, 60) << "X:2.50cm Y:3.00cm "
                             << QPointF(2.5, 3.0);
    QTest::newRow("200 % cm") << 4 << "cm" << 40.0 << QPoint(200, 240) << "X:2.50cm Y:3.00cm "
                              << QPointF(2.5, 3.0);
    // At 75 %, (3, 6) on screen is (4, 8) page pixels, that is 0.1 and 0.2 cm.
    QTest::newRow("75 % cm") << 1 << "cm" << 40.0 << QPoint(3, 6) << "X:0.10cm Y:0.20cm "
                             << QPointF(0.1, 0.2);
    // At 96 pixels per inch, 48 and 312 pixels are 0.5 and 3.25 in.
    QTest::newRow("inches") << 2 << "in" << 96.0 << QPoint(48, 312) << "X:0.50in Y:3.25in "
                            << QPointF(0.5, 3.25);
    // Every unit but cm is shown as in, yet the number still divides by the source's pixels per
    // unit: 96 / 96 = 1.00.
    QTest::newRow("any unit but cm reads in")
        << 2 << "mm" << 96.0 << QPoint(96, 96) << "X:1.00in Y:1.00in " << QPointF(1.0, 1.0);
    QTest::newRow("top left corner")
        << 2 << "cm" << 40.0 << QPoint(0, 0) << "X:0.00cm Y:0.00cm " << QPointF(0.0, 0.0);
}

void PreviewViewTest::positionLabel()
{
    QFETCH(int, zoom);
    QFETCH(QString, unit);
    QFETCH(double, perUnit);
    QFETCH(QPoint, offset);
    QFETCH(QString, label);
    QFETCH(QPointF, position);

    FakePages pages(1);
    pages.unit = unit;
    pages.perUnit = perUnit;
    PreviewView view;
    view.setNavBar(1);
    view.setSource(&pages);
    showView(view);
    view.setZoom(zoom);
    // Each MouseMove arrives with the buttons held as its first argument and the position in units
    // as its third.
    QSignalSpy moves(&view, &PreviewView::MouseMove);

    QTest::mouseMove(view.viewPort(), view.pageRect().topLeft() + offset);
    // QTRY_COMPARE retries until the move has been handled and the label updated.
    QTRY_COMPARE(view.positionLabel()->text(), label);
    QVERIFY(!moves.isEmpty());
    const QList<QVariant> last = moves.constLast();
    QCOMPARE(last.at(0).value<Qt::MouseButtons>(), Qt::MouseButtons());
    const QPointF reported = last.at(2).toPointF();
    // The position is a quotient of doubles, so it is compared within 1e-9.
    QVERIFY(std::abs(reported.x() - position.x()) < 1e-9);
    QVERIFY(std::abs(reported.y() - position.y()) < 1e-9);
}

void PreviewViewTest::positionLabelClearsOffThePage()
{
    FakePages pages(1);
    PreviewView view;
    view.setNavBar(1);
    view.setSource(&pages);
    showView(view);
    view.setZoom(PreviewView::kZoom50);
    QSignalSpy moves(&view, &PreviewView::MouseMove);
    QTest::mouseMove(view.viewPort(), view.pageRect().topLeft() + QPoint(40, 40));
    // At 50 %, 40 screen pixels are 80 page pixels, which is 2.00 cm at 40 per cm.
    QTRY_COMPARE(view.positionLabel()->text(), QStringLiteral("X:2.00cm Y:2.00cm "));
    const int onPage = int(moves.size());
    // Five pixels above and left of the page corner is backdrop, where the label empties.
    QTest::mouseMove(view.viewPort(), view.pageRect().topLeft() - QPoint(5, 5));
    QTRY_COMPARE(view.positionLabel()->text(), QString());
    // Moves off the page are not the host's business.
    QCOMPARE(int(moves.size()), onPage);
}

void PreviewViewTest::mouseButtonsOnThePageReachTheHost()
{
    FakePages pages(1);
    PreviewView view;
    view.setSource(&pages);
    showView(view);
    view.setZoom(PreviewView::kZoom50);
    QSignalSpy downs(&view, &PreviewView::MouseDown);
    QSignalSpy ups(&view, &PreviewView::MouseUp);
    QWidget *port = view.viewPort();
    const QPoint corner = view.pageRect().topLeft();

    // At 50 %, (20, 30) on screen is (40, 60) page pixels, which is 1.0 and 1.5 cm.
    QTest::mousePress(port, Qt::LeftButton, Qt::ShiftModifier, corner + QPoint(20, 30));
    QTest::mouseRelease(port, Qt::LeftButton, Qt::ShiftModifier, corner + QPoint(20, 30));
    QCOMPARE(downs.size(), 1);
    QCOMPARE(downs[0].at(0).value<Qt::MouseButton>(), Qt::LeftButton);
    // The modifiers held at the press travel with MouseDown.
    QCOMPARE(downs[0].at(1).value<Qt::KeyboardModifiers>(),
             Qt::KeyboardModifiers(Qt::ShiftModifier));
    QCOMPARE(downs[0].at(2).toPointF(), QPointF(1.0, 1.5));
    QCOMPARE(ups.size(), 1);
    QCOMPARE(ups[0].at(0).value<Qt::MouseButton>(), Qt::LeftButton);
    QCOMPARE(ups[0].at(2).toPointF(), QPointF(1.0, 1.5));

    // Off the page: nothing for the host.
    QTest::mousePress(port, Qt::LeftButton, {}, corner - QPoint(4, 4));
    QTest::mouseRelease(port, Qt::LeftButton, {}, corner - QPoint(4, 4));
    QCOMPARE(downs.size(), 1);
    QCOMPARE(ups.size(), 1);

    // A press on the page is followed by its release, wherever that happens.
    QTest::mousePress(port, Qt::MiddleButton, {}, corner + QPoint(10, 10));
    // The release happens off the page, but MouseUp still comes, with the middle button, because
    // the press was on the page.
    QTest::mouseRelease(port, Qt::MiddleButton, {}, corner - QPoint(4, 4));
    QCOMPARE(downs.size(), 2);
    QCOMPARE(ups.size(), 2);
    QCOMPARE(ups[1].at(0).value<Qt::MouseButton>(), Qt::MiddleButton);
}

void PreviewViewTest::draggingPansWithinTheScrollRanges_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QPoint>("startValues");
    QTest::addColumn<QPoint>("drag");
    QTest::addColumn<QPoint>("endValues");

    // 100 %: horizontal −17..141, vertical −13..656. 50 %: the page fits across.
    QTest::newRow("up and left") << 2 << Qt::KeyboardModifiers() << QPoint(-17, -13)
                                 << QPoint(-50, -80) << QPoint(33, 67);
    // Dragging moves the view against the pointer, so the scroll values drop by the drag. From
    // (100, 400), a drag of (60, 150) gives (40, 250); in the row before, (−50, −80) from the
    // minima gives (33, 67).
    QTest::newRow("down and right")
        << 2 << Qt::KeyboardModifiers() << QPoint(100, 400) << QPoint(60, 150) << QPoint(40, 250);
    // (100, 600) minus (−300, −300) would be (400, 900); the values stop at the maxima 141 and
    // 656.
    QTest::newRow("stops at the far ends") << 2 << Qt::KeyboardModifiers() << QPoint(100, 600)
                                           << QPoint(-300, -300) << QPoint(141, 656);
    // (0, 0) minus (200, 200) stops at the minima −17 and −13.
    QTest::newRow("stops at the near ends")
        << 2 << Qt::KeyboardModifiers() << QPoint(0, 0) << QPoint(200, 200) << QPoint(-17, -13);
    // At 50 % only the height overflows: the horizontal value stays at −17, and the vertical one
    // moves by 40 from −13 to 27.
    QTest::newRow("only where the page overflows")
        << 0 << Qt::KeyboardModifiers() << QPoint(-17, -13) << QPoint(-40, -40) << QPoint(-17, 27);
    // A press with Shift held starts no drag, so the values stay where they were.
    QTest::newRow("shift does not drag")
        << 2 << Qt::KeyboardModifiers(Qt::ShiftModifier) << QPoint(-17, -13) << QPoint(-50, -80)
        << QPoint(-17, -13);
}

void PreviewViewTest::draggingPansWithinTheScrollRanges()
{
    QFETCH(int, zoom);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QPoint, startValues);
    QFETCH(QPoint, drag);
    QFETCH(QPoint, endValues);

    FakePages pages(1);
    PreviewView view;
    view.setSource(&pages);
    showView(view);
    view.setZoom(zoom);
    QScrollBar *horizontal = view.horizontalScrollBar();
    QScrollBar *vertical = view.verticalScrollBar();
    horizontal->setValue(startValues.x());
    vertical->setValue(startValues.y());
    const QRect before = view.pageRect();
    EventLog log(view);

    QWidget *port = view.viewPort();
    const QPoint from(300, 250);
    // The press must start on the page in every row.
    QVERIFY(before.contains(from));
    QTest::mousePress(port, Qt::LeftButton, modifiers, from);
    const bool dragging = !(modifiers & Qt::ShiftModifier);
    // While dragging, the pointer shows a closed hand.
    if (dragging)
        QCOMPARE(port->cursor().shape(), Qt::ClosedHandCursor);
    // Half way and then the rest: the page follows the pointer, the bars wait for the release.
    QTest::mouseMove(port, from + drag / 2);
    QTest::mouseMove(port, from + drag);
    // Mid-drag the page follows the pointer. On an axis whose bar shows, its corner is the negated
    // end value; where the bar is hidden, the page keeps its centred place.
    QCOMPARE(view.pageRect().topLeft(),
             QPoint(horizontal->isVisible() ? -endValues.x() : before.left(),
                    vertical->isVisible() ? -endValues.y() : before.top()));
    QCOMPARE(QPoint(horizontal->value(), vertical->value()), startValues);
    QTest::mouseRelease(port, Qt::LeftButton, modifiers, from + drag);

    // Only on release do the bars take the new values.
    QCOMPARE(QPoint(horizontal->value(), vertical->value()), endValues);
    QCOMPARE(port->cursor().shape() == Qt::ClosedHandCursor, false);
    // AfterUserScroll comes once on release if the values changed, and not at all otherwise.
    const QStringList scrolled = endValues != startValues
                                     ? QStringList{QStringLiteral("AfterUserScroll z%1 p0").arg(zoom)}
                                     : QStringList();
    QCOMPARE(log.entries, scrolled);
    // The picture moved with it.
    QVERIFY(closeTo(look(view).pixelColor(pageSpot(view)), pageColour(0)));
}

void PreviewViewTest::doubleClickZoomsIn_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("onThePage");
    QTest::addColumn<int>("expected");

    QTest::newRow("50 % to 75 %") << 0 << true << 1;
    QTest::newRow("150 % to 200 %") << 3 << true << 4;
    // 200 % is the highest fixed level, so a double click there changes nothing and raises no
    // event.
    QTest::newRow("200 % stays") << 4 << true << 4;
    QTest::newRow("on the backdrop too") << 0 << false << 1;
    // Whole page shows A4 at about 43 % in this view, page width at about 84 %.
    QTest::newRow("whole page to the next level above") << 5 << true << 0;
    QTest::newRow("page width to the next level above") << 6 << true << 2;
}

void PreviewViewTest::doubleClickZoomsIn()
{
    QFETCH(int, start);
    QFETCH(bool, onThePage);
    QFETCH(int, expected);

    FakePages pages(1);
    PreviewView view;
    view.setSource(&pages);
    showView(view);
    view.setZoom(start);
    EventLog log(view);

    QWidget *port = view.viewPort();
    const QPoint at = onThePage ? view.pageRect().center() : QPoint(3, 3);
    QVERIFY(view.pageRect().contains(at) == onThePage);
    // A real double click: press, release, the second press as a double click, release.
    QTest::mouseClick(port, Qt::LeftButton, {}, at);
    QTest::mouseDClick(port, Qt::LeftButton, {}, at);
    QTest::mouseRelease(port, Qt::LeftButton, {}, at);
    QCOMPARE(view.zoom(), expected);
    // Events come only when the level changes, the old level in the first and the new one in the
    // second.
    const QStringList zoomed = expected != start
                                   ? QStringList{QStringLiteral("BeforeUserZoom z%1 p0").arg(start),
                                                 QStringLiteral("AfterUserZoom z%1 p0").arg(expected)}
                                   : QStringList();
    QCOMPARE(log.entries, zoomed);
}

void PreviewViewTest::rightButtonReleaseZoomsOut_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("expected");

    QTest::newRow("200 % to 150 %") << 4 << 3;
    QTest::newRow("75 % to 50 %") << 1 << 0;
    QTest::newRow("50 % stays") << 0 << 0;
    // Page width goes to the next fixed level below its own scale, 75 %. Whole page is already
    // below 50 % and stays.
    QTest::newRow("page width to the next level below") << 6 << 1;
    QTest::newRow("whole page below 50 % stays") << 5 << 5;
}

void PreviewViewTest::rightButtonReleaseZoomsOut()
{
    QFETCH(int, start);
    QFETCH(int, expected);

    FakePages pages(1);
    PreviewView view;
    view.setSource(&pages);
    showView(view);
    view.setZoom(start);
    QWidget *port = view.viewPort();
    const QPoint at = view.pageRect().center();

    QTest::mousePress(port, Qt::RightButton, {}, at);
    // The press alone changes nothing; the release does.
    QCOMPARE(view.zoom(), start);
    QTest::mouseRelease(port, Qt::RightButton, {}, at);
    QCOMPARE(view.zoom(), expected);
}

void PreviewViewTest::thumbnailsStandInRowsOfCells_data()
{
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<QSize>("paper");

    QTest::newRow("5 portrait pages") << 5 << kA4;
    QTest::newRow("6 landscape pages") << 6 << kA4Landscape;
    QTest::newRow("1 page") << 1 << kA4;
    QTest::newRow("3 pages in one row") << 3 << kA4;
}

void PreviewViewTest::thumbnailsStandInRowsOfCells()
{
    QFETCH(int, pageCount);
    QFETCH(QSize, paper);

    FakePages pages(pageCount, paper);
    PreviewView view;
    view.setSource(&pages);
    showView(view);
    // Thumbnails show no single page, so pageRect is empty and no horizontal bar appears.
    view.setZoom(PreviewView::kZoomThumbnails);
    QCOMPARE(view.zoom(), 7);
    QCOMPARE(view.pageRect(), QRect());
    QVERIFY(!view.horizontalScrollBar()->isVisible());

    const QRect port = view.viewPort()->rect();
    const QImage image = look(view);
    for (int index = 0; index < pageCount; ++index) {
        // thumbnailCell is the square slot, and thumbnailRect the page picture inside it.
        const QRect cell = view.thumbnailCell(index);
        const QRect picture = view.thumbnailRect(index);
        QVERIFY(!cell.isEmpty());
        QVERIFY(port.contains(cell));
        // Cells are square whatever the paper.
        QCOMPARE(cell.width(), cell.height());
        QVERIFY(cell.contains(picture));
        // Centred, as large as the cell allows in one direction, proportions kept.
        QVERIFY(std::abs(cell.center().x() - picture.center().x()) <= 1);
        QVERIFY(std::abs(cell.center().y() - picture.center().y()) <= 1);
        QVERIFY(std::abs(double(picture.width()) / picture.height()
                         - double(paper.width()) / paper.height())
                < 0.02);
        // It shows its own page.
        const QPoint spot(picture.center().x(), picture.top() + picture.height() * 3 / 4);
        // The spot is three quarters down the picture, clear of the page number, as pageSpot picks
        // it on a full page.
        QVERIFY2(closeTo(image.pixelColor(spot), pageColour(index), 4),
                 qPrintable(QStringLiteral("thumbnail %1").arg(index)));
        if (index == 0)
            continue;
        const QRect previous = view.thumbnailCell(index - 1);
        if (cell.top() == previous.top()) {
            // Cells in one row are 3 pixels apart.
            QCOMPARE(cell.left() - previous.right() - 1, 3);
        } else {
            // A new row starts under the first cell of the row before, 3 pixels down.
            QCOMPARE(cell.top() - previous.bottom() - 1, 3);
            QCOMPARE(cell.left(), view.thumbnailCell(0).left());
        }
    }
    // There is no cell past the last page.
    QVERIFY(view.thumbnailCell(pageCount).isEmpty());
    // The rows fill the width: one more cell would not fit beside the last of the first row.
    int perRow = 0;
    // Counts the cells that share the first cell's top, which is the first row.
    while (perRow < pageCount && view.thumbnailCell(perRow).top() == view.thumbnailCell(0).top())
        ++perRow;
    // A single row stands in the middle of the view port.
    if (perRow == pageCount) {
        const int leftGap = view.thumbnailCell(0).left();
        const int rightGap = port.width() - 1 - view.thumbnailCell(pageCount - 1).right();
        QVERIFY(std::abs(leftGap - rightGap) <= 1);
    }
    if (perRow < pageCount)
        QVERIFY(view.thumbnailCell(perRow - 1).right() + 3 + view.thumbnailCell(0).width()
                > port.width() - 3);
}

void PreviewViewTest::manyThumbnailsScroll()
{
    FakePages pages(30);
    PreviewView view;
    view.setSource(&pages);
    showView(view);
    // CreateThumbNail switches to the thumbnail level, 7.
    view.CreateThumbNail();
    QCOMPARE(view.zoom(), 7);
    QScrollBar *vertical = view.verticalScrollBar();
    QVERIFY(vertical->isVisible());
    const QRect last = view.thumbnailCell(29);
    // With 30 pages the last cell lies below the view port, so the vertical bar is needed.
    QVERIFY(last.bottom() > view.viewPort()->height());
    // The cells keep clear of the bar.
    for (int index = 0; index < 30; ++index)
        QVERIFY(view.thumbnailCell(index).right() < vertical->x());

    vertical->setValue(vertical->maximum());
    const QRect scrolled = view.thumbnailCell(29);
    // The cells move up by the scroll value. The shift equals the maximum, so here the thumbnail
    // scroll starts at 0, not at a negative margin as the page levels do.
    QCOMPARE(scrolled.top(), last.top() - vertical->maximum());
    QVERIFY(scrolled.bottom() < view.viewPort()->height());
    // After the scroll the last page's picture is in view and shows its own colour.
    QVERIFY(closeTo(look(view).pixelColor(view.thumbnailRect(29).center().x(),
                                          view.thumbnailRect(29).top()
                                              + view.thumbnailRect(29).height() * 3 / 4),
                    pageColour(29),
                    4));
}

void PreviewViewTest::clickingAThumbnailShowsThatPageAt100()
{
    FakePages pages(6);
    PreviewView view;
    view.setSource(&pages);
    showView(view);
    view.setZoom(PreviewView::kZoomThumbnails);
    EventLog log(view);

    QWidget *port = view.viewPort();
    const QPoint at = view.thumbnailCell(4).center();
    // A double click on a thumbnail is one request: the page at 100 %, not one step beyond.
    QTest::mouseClick(port, Qt::LeftButton, {}, at);
    QTest::mouseDClick(port, Qt::LeftButton, {}, at);
    QTest::mouseRelease(port, Qt::LeftButton, {}, at);

    // The page under the click, index 4, is shown at 100 % and its natural A4 size.
    QCOMPARE(view.shownPage(), 4);
    QCOMPARE(view.zoom(), 2);
    QCOMPARE(view.pageRect().size(), kA4);
    QCOMPARE(pageOnScreen(view, 6), 4);
    // PageView comes first, still at the thumbnail level, and then the zoom events take the level
    // from 7 to 2. The double click adds nothing after that.
    QCOMPARE(log.entries,
             (QStringList{QStringLiteral("PageView z7 p4"),
                          QStringLiteral("BeforeUserZoom z7 p4"),
                          QStringLiteral("AfterUserZoom z2 p4")}));

    // A click in a gap between the cells does nothing.
    view.setZoom(PreviewView::kZoomThumbnails);
    const QRect first = view.thumbnailCell(0);
    // Two pixels right of the first cell falls inside the 3-pixel gap before the second cell.
    QTest::mouseClick(port, Qt::LeftButton, {}, QPoint(first.right() + 2, first.center().y()));
    QCOMPARE(view.zoom(), 7);
    QCOMPARE(view.shownPage(), 4);
}

void PreviewViewTest::settingAnotherZoomRemovesTheThumbnails()
{
    FakePages pages(4);
    PreviewView view;
    view.setSource(&pages);
    showView(view);
    view.setZoom(PreviewView::kZoomThumbnails);
    QVERIFY(!view.thumbnailCell(3).isEmpty());
    // Leaving thumbnails clears the cells and lays out a single page again, 596 × 842 at 75 %.
    view.setZoom(PreviewView::kZoom75);
    QVERIFY(view.thumbnailCell(0).isEmpty());
    QCOMPARE(view.pageRect().size(), QSize(596, 842));
    QCOMPARE(pageOnScreen(view, 4), 0);
}

void PreviewViewTest::clipboard_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("result");

    // The page argument counts from 1, so page 1 is index 0.
    QTest::newRow("first page") << 1 << true;
    QTest::newRow("last page") << 3 << true;
    QTest::newRow("page 0") << 0 << false;
    QTest::newRow("beyond the last") << 4 << false;
    QTest::newRow("negative") << -1 << false;
    // Page 2 is index 1, which the source marks unreadable.
    QTest::newRow("unreadable page") << 2 << false;
}

void PreviewViewTest::clipboard()
{
    QFETCH(int, page);
    QFETCH(bool, result);

    FakePages pages(3);
    pages.unreadable = {1};
    PreviewView view;
    view.setSource(&pages);

    QClipboard *board = QGuiApplication::clipboard();
    // Text placed on the clipboard first shows that a failed copy leaves the clipboard as it was.
    board->setText(QStringLiteral("before"));
    QCOMPARE(view.SetDataClipboard(page), result);
    if (!result) {
        QCOMPARE(board->text(), QStringLiteral("before"));
        return;
    }
    const QImage copied = board->image();
    // The copy is the page image at its own size, whatever the zoom; the view is never shown in
    // this test.
    QCOMPARE(copied.size(), kA4);
    // (400, 900) is clear of the page number, so the fill must match exactly, with tolerance 0.
    QVERIFY(closeTo(copied.pixelColor(400, 900), pageColour(page - 1), 0));
}

void PreviewViewTest::saveFileDefaults()
{
    AnsweredView view;
    view.savePathAnswer = QStringLiteral("/tmp/page.bmp");
    // With no arguments the view fills in its defaults and returns whatever the dialog returns.
    QCOMPARE(view.ShowSaveFile(), QStringLiteral("/tmp/page.bmp"));
    QCOMPARE(view.saveRequests.size(), 1);
    const PreviewView::SaveFileRequest &request = view.saveRequests[0];
    QCOMPARE(request.title, QStringLiteral("Save File"));
    // The default filter is already in Qt's form, with ;; between entries.
    QCOMPARE(request.filter, QStringLiteral("BMP File (*.bmp);;All Files (*.*)"));
    // The folder defaults to the application's own.
    QCOMPARE(request.directory, QCoreApplication::applicationDirPath());
    QCOMPARE(request.fileName, QString());
    QCOMPARE(request.defaultSuffix, QStringLiteral("bmp"));

    // Cancelled: an empty path.
    view.savePathAnswer.clear();
    // An empty answer comes back unchanged.
    QCOMPARE(view.ShowSaveFile(), QString());
}

void PreviewViewTest::saveFileArguments()
{
    AnsweredView view;
    view.savePathAnswer = QStringLiteral("/home/pupil/seite.png");
    QCOMPARE(view.ShowSaveFile(QStringLiteral("ページを保存"),
                               QStringLiteral("PNG|*.png"),
                               QStringLiteral("/home/pupil"),
                               QStringLiteral("seite.png")),
             QStringLiteral("/home/pupil/seite.png"));
    const PreviewView::SaveFileRequest &request = view.saveRequests.at(0);
    QCOMPARE(request.title, QStringLiteral("ページを保存"));
    // The filter argument uses the bar form, description then patterns, and reaches the dialog as
    // PNG (*.png).
    QCOMPARE(request.filter, QStringLiteral("PNG (*.png)"));
    QCOMPARE(request.directory, QStringLiteral("/home/pupil"));
    QCOMPARE(request.fileName, QStringLiteral("seite.png"));
    // The suffix stays bmp even when the filter names png files.
    QCOMPARE(request.defaultSuffix, QStringLiteral("bmp"));
}

void PreviewViewTest::fileFilterForm_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qtFilter");

    // A bar-separated list alternates descriptions and patterns; each pair becomes one Qt entry,
    // and the entries are joined with ;;. A description that already names its patterns in
    // parentheses gets none added.
    QTest::newRow("patterns named in the description")
        << "BMP File (*.bmp)|*.bmp|All Files (*.*)|*.*"
        << "BMP File (*.bmp);;All Files (*.*)";
    QTest::newRow("patterns added") << "Bitmaps|*.bmp"
                                    << "Bitmaps (*.bmp)";
    // Patterns separated by ; are listed with spaces inside the parentheses.
    QTest::newRow("several patterns") << "Pictures|*.bmp;*.png"
                                      << "Pictures (*.bmp *.png)";
    // A description with no pattern after it stands alone.
    QTest::newRow("description only") << "Everything"
                                      << "Everything";
    // A trailing bar adds no empty entry.
    QTest::newRow("trailing bar") << "Bitmaps|*.bmp|"
                                  << "Bitmaps (*.bmp)";
}

void PreviewViewTest::fileFilterForm()
{
    QFETCH(QString, filter);
    QFETCH(QString, qtFilter);
    QCOMPARE(PreviewView::toQtFileFilter(filter), qtFilter);
}

void PreviewViewTest::backdropColour()
{
    FakePages pages(1);
    PreviewView view;
    view.setSource(&pages);
    showView(view);
    view.setZoom(PreviewView::kZoom50);
    // At 50 % the page starts well in from (3, 3), so that pixel is backdrop.
    QCOMPARE(look(view).pixelColor(3, 3), kDefaultBackdrop);
    const QColor navy(20, 30, 90);
    // The getter returns the new colour unchanged, and the next grab already paints the backdrop
    // in it.
    view.setBackColorViewPort(navy);
    QCOMPARE(view.backColorViewPort(), navy);
    QCOMPARE(look(view).pixelColor(3, 3), navy);
    // The page itself keeps its own colour.
    QVERIFY(closeTo(look(view).pixelColor(pageSpot(view)), pageColour(0)));
}

void PreviewViewTest::refreshClampsThePageShown()
{
    FakePages pages(5);
    PreviewView view;
    view.setSource(&pages);
    showView(view);
    view.showPage(4);
    QCOMPARE(view.shownPage(), 4);

    // The source shrinks under the view; refresh brings the shown page back to the last one that
    // exists, index 1.
    pages.pages = 2;
    view.refresh();
    QCOMPARE(view.shownPage(), 1);
    QCOMPARE(pageOnScreen(view, 5), 1);

    // showPage clamps as well.
    view.showPage(9);
    QCOMPARE(view.shownPage(), 1);
    view.showPage(-3);
    QCOMPARE(view.shownPage(), 0);
}

void PreviewViewTest::refreshShowsTheNewDrawing()
{
    // A new document of another paper size: the page is read again and laid out anew.
    FakePages pages(2);
    PreviewView view;
    view.setSource(&pages);
    showView(view);
    view.setZoom(PreviewView::kZoom100);
    QCOMPARE(view.pageRect().size(), kA4);
    // Only the size changes. refresh reads page 0 again and lays it out at the same level.
    pages.pageSize = kA4Landscape;
    view.refresh();
    QCOMPARE(view.pageRect().size(), kA4Landscape);
    // Landscape at 100 %: 1123 − 700 + 47 = 470.
    QCOMPARE(view.horizontalScrollBar()->maximum(), 1123 - 700 + 47);
    QCOMPARE(pageOnScreen(view, 2), 0);

    view.setZoom(PreviewView::kZoomThumbnails);
    // In thumbnail view, refresh adds cells for the new pages.
    pages.pages = 4;
    view.refresh();
    QVERIFY(!view.thumbnailCell(3).isEmpty());
}

void PreviewViewTest::keysScrollThePage_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QPoint>("endValues");

    // 100 % in 700 × 500 from (0, 100): steps 14 / 28 across, 66 / 131 down.
    QTest::newRow("down") << int(Qt::Key_Down) << QPoint(0, 166);
    // From 100 the small step of 66 goes down to 166 or up to 34.
    QTest::newRow("up") << int(Qt::Key_Up) << QPoint(0, 34);
    // Page down: 100 + 131 = 231. Page up: 100 − 131 = −31, held at the minimum −13.
    QTest::newRow("page down") << int(Qt::Key_PageDown) << QPoint(0, 231);
    QTest::newRow("page up") << int(Qt::Key_PageUp) << QPoint(0, -13);
    // End and Home go to the vertical maximum and minimum and leave the horizontal value at 0.
    QTest::newRow("end") << int(Qt::Key_End) << QPoint(0, 656);
    QTest::newRow("home") << int(Qt::Key_Home) << QPoint(0, -13);
    // Right and left move the horizontal value by the small step of 14; −14 is still above the
    // minimum −17.
    QTest::newRow("right") << int(Qt::Key_Right) << QPoint(14, 100);
    QTest::newRow("left") << int(Qt::Key_Left) << QPoint(-14, 100);
}

void PreviewViewTest::keysScrollThePage()
{
    QFETCH(int, key);
    QFETCH(QPoint, endValues);

    FakePages pages(1);
    PreviewView view;
    view.setSource(&pages);
    showView(view);
    view.horizontalScrollBar()->setValue(0);
    view.verticalScrollBar()->setValue(100);
    // Key presses reach only an active, focused view, so the window is activated and the click
    // below gives the view focus.
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    EventLog log(view);
    // The click raises MouseDown, which EventLog does not record, so the log holds only the
    // scroll.
    QTest::mouseClick(view.viewPort(), Qt::LeftButton, {}, view.pageRect().center());
    QVERIFY(view.hasFocus());
    QTest::keyClick(&view, Qt::Key(key));
    QCOMPARE(QPoint(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value()),
             endValues);
    QCOMPARE(view.pageRect().topLeft(), -endValues);
    QCOMPARE(log.entries, QStringList{QStringLiteral("AfterUserScroll z2 p0")});
}

void PreviewViewTest::wheelScrollsThePage()
{
    FakePages pages(1);
    PreviewView view;
    view.setSource(&pages);
    showView(view);
    QWidget *port = view.viewPort();
    const QPoint at = view.pageRect().center();
    const auto turn = [port, at](int angle) {
        // angleDelta (0, angle) is a vertical turn; 120 is one notch in Qt's eighths of a degree.
        QWheelEvent wheel(at,
                          port->mapToGlobal(at),
                          QPoint(),
                          QPoint(0, angle),
                          Qt::NoButton,
                          Qt::NoModifier,
                          Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(port, &wheel);
    };
    EventLog log(view);
    // One notch towards the user scrolls one small step down; two back stop at the top.
    turn(-120);
    QCOMPARE(view.verticalScrollBar()->value(), -13 + 66);
    QCOMPARE(view.pageRect().top(), 13 - 66);
    // Two notches back from 53 would reach 53 − 132 = −79 at one small step per notch; the value
    // stops at the minimum −13.
    turn(240);
    QCOMPARE(view.verticalScrollBar()->value(), -13);
    // Each turn that moved the bar raised one AfterUserScroll.
    QCOMPARE(log.entries,
             (QStringList{QStringLiteral("AfterUserScroll z2 p0"),
                          QStringLiteral("AfterUserScroll z2 p0")}));
}

void PreviewViewTest::withoutASourceNothingHappens()
{
    AnsweredView view;
    view.setNavBar(1);
    showView(view);
    EventLog log(view);
    // Without a source the navigation calls raise no PageView, and PageGoTo with an answer of 2
    // raises nothing either.
    view.PageFirst();
    view.PagePreview();
    view.PageNext();
    view.PageLast();
    view.pageNumberAnswer = QStringLiteral("2");
    view.PageGoTo();
    QCOMPARE(log.entries, QStringList());
    QCOMPARE(view.SetDataClipboard(1), false);
    QCOMPARE(view.pageRect(), QRect());
    // Both zoom changes run without pages and leave only the backdrop painted.
    view.setZoom(PreviewView::kZoomThumbnails);
    view.setZoom(PreviewView::kZoomWholePage);
    QCOMPARE(look(view).pixelColor(view.viewPort()->rect().center()), kDefaultBackdrop);
    // A click, double click and right click on the empty backdrop are harmless.
    QWidget *port = view.viewPort();
    QTest::mouseClick(port, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseDClick(port, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseClick(port, Qt::RightButton, {}, QPoint(50, 50));

    // A source set later is shown from its first page; taking it away again empties the view.
    FakePages pages(2);
    // setSource shows the new source's first page at once, without a refresh.
    view.setSource(&pages);
    QCOMPARE(view.pageCount(), 2);
    QCOMPARE(pageOnScreen(view, 2), 0);
    // nullptr detaches the source, leaving no pages and no page rectangle.
    view.setSource(nullptr);
    QCOMPARE(view.pageCount(), 0);
    QCOMPARE(view.pageRect(), QRect());
}

void PreviewViewTest::unreadablePageShowsTheBackdrop()
{
    FakePages pages(3);
    pages.unreadable = {1};
    PreviewView view;
    view.setSource(&pages);
    showView(view);
    // Next from index 0 lands on the unreadable index 1. It counts as shown, but with no image
    // there is no page rectangle, and the backdrop fills the centre.
    view.PageNext();
    QCOMPARE(view.shownPage(), 1);
    QCOMPARE(view.pageRect(), QRect());
    QCOMPARE(look(view).pixelColor(view.viewPort()->rect().center()), kDefaultBackdrop);
    QSignalSpy downs(&view, &PreviewView::MouseDown);
    // With no page there, a click raises no MouseDown.
    QTest::mouseClick(view.viewPort(), Qt::LeftButton, {}, view.viewPort()->rect().center());
    QCOMPARE(downs.size(), 0);
    // Navigation carries on past the unreadable page to index 2, which is shown normally.
    view.PageNext();
    QCOMPARE(pageOnScreen(view, 3), 2);
}

void PreviewViewTest::attachedViewFollowsTheDocument()
{
    PrintPreview document;
    // Made with new and handed to attachPreviewView, which makes the document its parent; the
    // document deletes it with its other children.
    auto *view = new PreviewView;
    // Attaching makes the document the view's page source and leaves the view at the document's
    // zoom level.
    lumora::attachPreviewView(document, view);
    QCOMPARE(view->parent(), &document);
    QCOMPARE(view->source(), &document);
    QCOMPARE(view->zoom(), document.zoom());
    document.resize(kViewSize);
    document.show();
    QVERIFY(QTest::qWaitForWindowExposed(&document));

    // Finishing the document updates the view: three pages, shown from the first.
    writePages(document, 3);
    QCOMPARE(view->pageCount(), 3);
    QCOMPARE(view->shownPage(), 0);

    DocumentLog log(document);
    // Before this the document was at whole page, level 5, as its BeforeUserZoom entry shows;
    // setting 100 % on the document sets the view too. Both entries read p1 while the view shows
    // index 0.
    document.setZoom(PreviewView::kZoom100);
    QCOMPARE(view->zoom(), 2);
    // At 100 % the view shows the page image at its own size.
    QCOMPARE(view->pageRect().size(), document.pageImage(0).size());
    // The document raises its own zoom events; the view's do not come on top.
    QCOMPARE(log.entries,
             (QStringList{QStringLiteral("BeforeUserZoom z5 p1"),
                          QStringLiteral("AfterUserZoom z2 p1")}));

    // Each of these document setters passes its value on to the attached view.
    document.setNavBar(1);
    QVERIFY(view->navBarWidget()->isVisible());
    document.setNavBarMenu(QStringLiteral("全体|幅|一覧"));
    QCOMPARE(view->zoomMenu()->actions().constLast()->text(), QStringLiteral("一覧"));
    document.setNavBarLabels(QStringLiteral("Pages 3"));
    QCOMPARE(view->pageLabel()->text(), QStringLiteral("Pages 3"));
    document.setBackColorViewPort(QColor(10, 20, 30));
    QCOMPARE(look(*view).pixelColor(2, 2), QColor(10, 20, 30));

    // A new, shorter document on other paper is shown from its first page, as it was finished.
    view->PageLast();
    QCOMPARE(view->shownPage(), 2);
    const QColor cream(255, 240, 200);
    // setBackColorPage colours the pages the document draws, so after the new document the page
    // spot reads cream.
    document.setBackColorPage(cream);
    writePages(document, 1);
    QCOMPARE(view->pageCount(), 1);
    // After the new document the view goes back to index 0 and its one page.
    QCOMPARE(view->shownPage(), 0);
    QVERIFY(closeTo(look(*view).pixelColor(pageSpot(*view)), cream));
}

void PreviewViewTest::userActionsInTheViewReachTheDocumentOnce()
{
    PrintPreview document;
    auto *view = new PreviewView;
    lumora::attachPreviewView(document, view);
    document.setNavBar(1);
    document.resize(kViewSize);
    document.show();
    QVERIFY(QTest::qWaitForWindowExposed(&document));
    writePages(document, 3);
    // 75 % is set before the log exists, so the log starts with the user's actions.
    document.setZoom(PreviewView::kZoom75);
    DocumentLog log(document);

    QTest::mouseClick(view->CmdNav(PreviewView::kNavNext), Qt::LeftButton);
    // The next button, clicked in the view, takes the document to its page 2, which is the view's
    // index 1.
    QCOMPARE(document.CurrentPage(), 2);

    QWidget *port = view->viewPort();
    const QPoint onPage = view->pageRect().topLeft() + QPoint(30, 60);
    // Click, double click and release at one point: the document gets one MouseDown and one zoom
    // step, 75 % to 100 %.
    QTest::mouseClick(port, Qt::LeftButton, {}, onPage);
    QTest::mouseDClick(port, Qt::LeftButton, {}, onPage);
    QTest::mouseRelease(port, Qt::LeftButton, {}, onPage);
    QCOMPARE(view->zoom(), 2);
    QCOMPARE(document.zoom(), 2);

    QTest::mouseClick(view->CmdNav(PreviewView::kNavPrint), Qt::LeftButton);
    // A single step of the vertical bar, triggered as a user action, gives AfterUserScroll.
    view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);

    // 30 and 60 pixels at 75 % are 40 and 80 pixels of the page at 96 dots per inch.
    const QString down = QStringLiteral("MouseDown 1 %1,%2")
                             .arg(40 / (96 / 2.54), 0, 'f', 2)
                             .arg(80 / (96 / 2.54), 0, 'f', 2);
    // Each action shows up once and in order; none is doubled by the view and the document both
    // passing it on. The MouseDown entry reads 1 for the left button. Its position is 40 / 37.795
    // = 1.06 and 80 / 37.795 = 2.12: page pixels turned into centimetres at 96 / 2.54 pixels each.
    QCOMPARE(log.entries,
             (QStringList{QStringLiteral("PageView z1 p2"),
                          down,
                          QStringLiteral("BeforeUserZoom z1 p2"),
                          QStringLiteral("AfterUserZoom z2 p2"),
                          QStringLiteral("PagePrint z2 p2"),
                          QStringLiteral("AfterUserScroll z2 p2")}));
}

// QTEST_MAIN creates the application object the widgets need and runs each test slot over its data
// rows.
QTEST_MAIN(PreviewViewTest)
#include "preview_view_test.moc"
