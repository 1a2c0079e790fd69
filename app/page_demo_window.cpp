/*
 * Builds a fixed sample document on a PrintPreview and shows it in a main window together with a
 * PreviewView attached to it. The document has a header and footer, a title page with coloured
 * lamps, a 24-row table and notes long enough to span several pages. writeDocument writes the
 * whole document from StartDoc to EndDoc. It runs at construction, from the rebuild action, and
 * again for printing after setSendToPrinter(true). Tool bar actions call the view's methods, and
 * the document's signals drive the status line and the position label. After every change of page
 * or rebuild, the navigation bar label is rewritten from the view's 0-based shown page.
 */
#include "app/page_demo_window.h"

#include "page_output/preview_view.h"
#include "page_output/print_preview.h"
#include "widgets/fonts.h"

#include <QAction>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <QToolBar>

#include <array>

namespace lumora {

namespace {

// The Japanese face is used for headings and Japanese text, and the Latin face for the English
// paragraphs.
const QString kJapaneseFace = QStringLiteral("ＭＳ Ｐゴシック");
const QString kLatinFace = QStringLiteral("Arial");

// Named forms of the integer codes that PrintPreview takes for alignment, line spacing and fill
// style. setLineSpace(0) in longTextPages returns to the spacing used before.
constexpr int kAlignLeft = 0;
constexpr int kAlignRight = 1;
constexpr int kAlignCentre = 2;
constexpr int kAlignJustify = 3;
constexpr int kLineSpaceSmall = 1;
constexpr int kFillSolid = 0;

const QColor kDarkBackdrop{54, 60, 70};

struct LedColour
{
    const char *name;
    QColor colour;
};

// Cycled through by the step table as step % 8. The list has one more entry than kLedColours,
// which holds only the seven colours drawn as lamps.
constexpr std::array<const char *, 8>
    kStepColours{"赤", "緑", "青", "黄", "水色", "紫", "白", "消灯"};

const std::array<LedColour, 7> kLedColours{{
    {"赤", QColor(220, 40, 40)},
    {"緑", QColor(40, 170, 70)},
    {"青", QColor(40, 90, 220)},
    {"黄", QColor(240, 200, 30)},
    {"水色", QColor(60, 200, 230)},
    {"紫", QColor(150, 60, 200)},
    {"白", QColor(250, 250, 250)},
}};

// Sets all four font properties on every call, so an italic left on by an earlier caller is always
// switched off.
void font(PrintPreview &document, const QString &face, int sizePt, bool bold = false)
{
    document.setFontName(face);
    document.setFontSize(sizePt);
    document.setFontBold(bold);
    document.setFontItalic(false);
}

void heading(PrintPreview &document, const QString &text)
{
    font(document, kJapaneseFace, 14, true);
    document.setTextAlign(kAlignLeft);
    document.Paragraph(QString());
    document.Paragraph(text);
    const double y = document.currentY() + 0.1;
    document.DrawLine(document.marginLeft(), y, document.rightLimit(), y, 1, QColor(90, 110, 140));
    document.setCurrentY(y + 0.25);
    font(document, kJapaneseFace, 11);
}

// Every paragraph is followed by an empty one, which gives the space between paragraphs.
void paragraph(PrintPreview &document, int align, const QString &text)
{
    document.setTextAlign(align);
    document.Paragraph(text);
    document.Paragraph(QString());
}

void titlePage(PrintPreview &document)
{
    font(document, kJapaneseFace, 22, true);
    document.setTextAlign(kAlignCentre);
    // An absolute position, in the document's units, 3.0 from the top of the page.
    document.setCurrentY(3.0);
    document.Paragraph(QStringLiteral("光のプログラムをつくろう"));
    font(document, kLatinFace, 12);
    document.setFontItalic(true);
    document.Paragraph(QStringLiteral("Lumora — a lesson sheet for the programmable LED light"));
    document.setFontItalic(false);
    const double y = document.currentY() + 0.3;
    document.DrawLine(3.0, y, document.pageWidth() - 3.0, y, 2, QColor(60, 80, 120));
    document.setCurrentY(y + 0.6);

    // The seven colours of the light, as round lamps with their names underneath.
    const double lampY = document.currentY() + 0.9;
    // The width between the margins is split into seven equal slots, and each lamp is centred in
    // its slot at (index + 0.5) × spacing. The first lamp therefore sits half a slot in from the
    // left margin, and the last sits half a slot in from the right limit.
    const double spacing = (document.rightLimit() - document.marginLeft()) / kLedColours.size();
    font(document, kJapaneseFace, 9);
    for (std::size_t index = 0; index < kLedColours.size(); ++index) {
        const double centreX = document.marginLeft() + spacing * (double(index) + 0.5);
        document.DrawCircle(centreX,
                            lampY,
                            0.7,
                            0.0,
                            0.0,
                            QColor(70, 70, 70),
                            kLedColours[index].colour,
                            -1,
                            kFillSolid);
        const QString name = QString::fromUtf8(kLedColours[index].name);
        // Centres the name under its lamp by moving left half its width. The width is measured in
        // the 9-point font set just before the loop.
        document.setCurrentX(centreX - document.TextWidth(name) / 2);
        document.setCurrentY(lampY + 0.9);
        document.Text(name);
    }
    // Continues 2.0 below the lamp centres, which is past the names written 0.9 below them.
    document.setCurrentY(lampY + 2.0);

    font(document, kJapaneseFace, 11);
    heading(document, QStringLiteral("1. はじめに"));
    paragraph(document,
              kAlignLeft,
              QStringLiteral(
                  "このしおりでは、USB でつないだ LED ライトに光のプログラムを送り、明るさや音、"
                  "人の動きに合わせて光らせる方法を学びます。24 の手順に色と時間を決めて、"
                  "繰り返しのしるしでまとまりをつくります。できたプログラムはファイルに保存して、"
                  "次の授業でまた開くことができます。"));
    font(document, kLatinFace, 11);
    paragraph(
        document,
        kAlignJustify,
        QStringLiteral(
            "This paragraph is justified: every line but the last is widened to reach the "
            "right margin, so the text forms a clean block on the page. The preview shows the "
            "pages exactly as they will be printed; zoom in with a double click, zoom out "
            "with the right mouse button, and drag the page with the left button to look "
            "at its corners."));
    paragraph(document,
              kAlignRight,
              QStringLiteral("Right aligned: written in the science room, first term."));
    font(document, kJapaneseFace, 11);
    paragraph(document,
              kAlignCentre,
              QStringLiteral("中央ぞろえ：光の色は赤・緑・青の三つの光を混ぜてつくります。"));
}

void stepTablePage(PrintPreview &document)
{
    heading(document, QStringLiteral("2. 手順の表"));
    paragraph(document,
              kAlignLeft,
              QStringLiteral(
                  "下の表は、24 の手順の色と時間の例です。表が長いときは次のページに続き、"
                  "見出しの行がもう一度かかれます。"));
    // Four columns, matching the four header titles and the four |-separated fields of each row.
    document.StartTable(QStringLiteral("^1.6|<3|>2.6|<"),
                        QStringLiteral("番号|色|時間|メモ"),
                        15,
                        0,
                        QColor(80, 80, 80),
                        1);
    for (int step = 0; step < 24; ++step) {
        const QString colour = QString::fromUtf8(
            kStepColours[std::size_t(step) % kStepColours.size()]);
        // Steps 6, 12, 18 and 24 (counted from 1) show the fixed time. The others cycle through
        // 0.5, 1.0, 1.5 and 2.0 seconds; for example step index 3 gives 0.5 + 3 × 0.5 = "2.0 秒".
        const QString time = step % 6 == 5
                                 ? QStringLiteral("固定")
                                 : QStringLiteral("%1 秒").arg(0.5 + (step % 4) * 0.5, 0, 'f', 1);
        // Only rows 1, 8 and 13 carry a note; every other row leaves the fourth field empty.
        const QString note = step == 0    ? QStringLiteral("繰り返し はじめ")
                             : step == 7  ? QStringLiteral("繰り返し 3 回")
                             : step == 12 ? QStringLiteral("センサー A：暗いと点灯")
                                          : QString();
        // The first arg fills %1 with the 1-based row number. The three-argument arg then fills %2
        // to %4 in a single pass.
        document.Table(QStringLiteral("%1|%2|%3|%4").arg(step + 1).arg(colour, time, note));
    }
    document.EndTable();
}

void longTextPages(PrintPreview &document)
{
    // The notes start on a fresh page rather than right after the table.
    document.NewPage();
    heading(document, QStringLiteral("3. Notes for the teacher"));
    font(document, kLatinFace, 11);
    // Smaller spacing for the notes only. It is reset to 0 at the end, because the same
    // PrintPreview is written again by later rebuilds.
    document.setLineSpace(kLineSpaceSmall);
    const QStringList notes{
        QStringLiteral("The light runs its program on its own once it has been sent. Pupils can "
                       "unplug the USB cable and carry the light to another table; it keeps "
                       "running the last program it received until it is switched off."),
        QStringLiteral("Sensor control A reacts to brightness. Two complementary conditions are "
                       "chosen together, such as bright to LED lit and dark to LED off. The "
                       "sensitivity from -3 to +3 moves the point at which the light counts the "
                       "room as dark."),
        QStringLiteral("Sensor control B is a sound switch: a clap or a knock on the table "
                       "switches the light on or off. In a noisy classroom a lower sensitivity "
                       "keeps it from switching by itself."),
        QStringLiteral("Sensor control C watches for people in front of the light with its "
                       "infrared sensor. It works well for a small exhibition at the door of "
                       "the science room."),
    };
    // Enough text to run over more than one page, so that the preview has pages that were broken
    // by the layout rather than by hand.
    for (int round = 0; round < 4; ++round) {
        // Four rounds of the four notes make 16 paragraphs. Even rounds are justified and odd
        // rounds are left aligned, so pages broken by the layout show both styles.
        for (const QString &note : notes)
            paragraph(document, round % 2 == 0 ? kAlignJustify : kAlignLeft, note);
    }
    document.setLineSpace(0);
    font(document, kJapaneseFace, 11);
    heading(document, QStringLiteral("4. まとめ"));
    // Indents the summary only. The indent is reset afterwards so that it does not carry into the
    // next writeDocument on the same PrintPreview.
    document.setIndentLeft(1.0);
    paragraph(document,
              kAlignLeft,
              QStringLiteral(
                  "・色と時間を決めて、手順を並べる\n・繰り返しのしるしでまとまりをつくる\n"
                  "・センサーで、まわりに合わせて光らせる"));
    document.setIndentLeft(0.0);
}

void writeDocument(PrintPreview &document)
{
    // The header, header font, footer and page border are set before StartDoc, ahead of any page
    // being written.
    document.setHeader(QStringLiteral("Lumora — 光のプログラム"));
    document.setHdrFontName(kJapaneseFace);
    document.setFooter(QStringLiteral("理科 2 年|ページ p$"));
    document.setPageBorder(3);
    document.StartDoc();
    titlePage(document);
    document.NewPage();
    stepTablePage(document);
    longTextPages(document);
    // Each call builds the complete document again from StartDoc to EndDoc.
    document.EndDoc();
}

} // namespace

// The demo's window: the document with its preview, a tool bar for what the navigation bar
// does not offer, and a status line that tells each event the document raises.
PageDemoWindow::PageDemoWindow()
{
    // Sets up the window and the sample document, and wires the tool bar and the document's
    // signals to the status bar.
    setWindowTitle(QStringLiteral("Lumora ページ出力デモ"));
    m_document = new PrintPreview(this);
    m_view = new PreviewView;
    // The view is attached before the document is written, so the pages written afterwards appear
    // in this view.
    lumora::attachPreviewView(*m_document, m_view);
    m_document->setNavBarMenu(QStringLiteral("ページ全体|ページ幅|サムネイル"));
    // The navigation bar starts on, which matches the tool bar toggle that starts checked.
    m_document->setNavBar(1);
    setCentralWidget(m_document);
    // Written before showPageLabel, so that PageCount already counts the finished pages.
    writeDocument(*m_document);
    showPageLabel();

    QToolBar *tools = addToolBar(QStringLiteral("プレビュー"));
    tools->setMovable(false);
    tools->addAction(QStringLiteral("ページ番号…"), m_view, &PreviewView::PageGoTo);
    tools->addAction(QStringLiteral("サムネイル"), m_view, &PreviewView::CreateThumbNail);
    tools->addAction(QStringLiteral("クリップボードへ"), this, [this] {
        // The view counts pages from 0, while SetDataClipboard takes the page counted from 1.
        const int page = m_view->shownPage() + 1;
        report(m_view->SetDataClipboard(page)
                   ? QStringLiteral("ページ %1 をクリップボードに入れました").arg(page)
                   : QStringLiteral("ページ %1 はありません").arg(page));
    });
    tools->addAction(QStringLiteral("BMP で保存…"), this, [this] { savePage(); });
    tools->addSeparator();
    QAction *bar = tools->addAction(QStringLiteral("ナビゲーションバー"));
    bar->setCheckable(true);
    bar->setChecked(true);
    connect(bar, &QAction::toggled, this, [this](bool on) { m_document->setNavBar(on ? 1 : 0); });
    QAction *dark = tools->addAction(QStringLiteral("暗い背景"));
    dark->setCheckable(true);
    connect(dark, &QAction::toggled, this, [this](bool on) {
        // Turning the toggle off restores the view's default backdrop colour.
        m_document->setBackColorViewPort(on ? kDarkBackdrop
                                            : PreviewView::kDefaultBackColorViewPort);
    });
    // Rewrites the document and reports its new page count.
    tools->addAction(QStringLiteral("作り直す"), this, [this] {
        writeDocument(*m_document);
        showPageLabel();
        report(QStringLiteral("文書を作り直しました (%1 ページ)").arg(m_document->PageCount()));
    });

    m_position = new QLabel;
    statusBar()->addPermanentWidget(m_position);
    // Every page change shown by the view rewrites the navigation label.
    connect(m_document, &PrintPreview::PageView, this, [this] {
        showPageLabel();
        report(QStringLiteral("PageView: ページ %1").arg(m_document->CurrentPage()));
    });
    connect(m_document, &PrintPreview::AfterUserZoom, this, [this] {
        report(QStringLiteral("AfterUserZoom: Zoom %1").arg(m_document->zoom()));
    });
    connect(m_document, &PrintPreview::AfterUserScroll, this, [this] {
        report(QStringLiteral("AfterUserScroll"));
    });
    connect(m_document, &PrintPreview::PagePrint, this, [this] { printDocument(); });
    connect(m_document,
            &PrintPreview::MouseMove,
            this,
            [this](Qt::MouseButtons, Qt::KeyboardModifiers, QPointF position) {
                // The pointer's position in the document's units, to two decimals, followed by the
                // unit's name.
                m_position->setText(QStringLiteral("%1, %2 %3")
                                        .arg(position.x(), 0, 'f', 2)
                                        .arg(position.y(), 0, 'f', 2)
                                        .arg(m_document->unitName()));
            });
    connect(m_document,
            &PrintPreview::MouseDown,
            this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, QPointF position) {
                report(QStringLiteral("MouseDown: ボタン %1%2 (%3, %4)")
                           .arg(int(button))
                           .arg(shift & Qt::ShiftModifier ? QStringLiteral(" + Shift") : QString())
                           .arg(position.x(), 0, 'f', 2)
                           .arg(position.y(), 0, 'f', 2));
            });
    // As large as the screen allows, up to a size that shows a page with room around it.
    QSize size(1100, 850);
    // Shrinks each side separately to the primary screen's available area. On a 1024 × 740 area
    // the window becomes 1024 × 740. Without a primary screen, the full 1100 × 850 is kept.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize());
    resize(size);
}

// The index counts from 0; main passes the page number minus 1.
void PageDemoWindow::showPage(int index)
{
    m_view->showPage(index);
    showPageLabel();
}

void PageDemoWindow::setZoom(int zoom)
{
    m_document->setZoom(zoom);
}

// Shows the page counted from 1 out of the total, for example "ページ 2 / 4".
void PageDemoWindow::showPageLabel()
{
    m_document->setNavBarLabels(
        QStringLiteral("ページ %1 / %2").arg(m_view->shownPage() + 1).arg(m_document->PageCount()));
}

void PageDemoWindow::report(const QString &text)
{
    // The message disappears after 5000 ms unless another report replaces it first.
    statusBar()->showMessage(text, 5000);
}

void PageDemoWindow::savePage()
{
    const int page = m_view->shownPage();
    // The suggested name uses the page counted from 1, for example page3.bmp for index 2.
    const QString path = m_view->ShowSaveFile(QString(),
                                              QString(),
                                              QString(),
                                              QStringLiteral("page%1.bmp").arg(page + 1));
    // An empty path means the dialog was cancelled, so nothing is saved.
    if (path.isEmpty())
        return;
    const QImage image = m_document->pageImage(page);
    // A null image and a failed save both lead to the same warning.
    if (image.isNull() || !image.save(path, "BMP"))
        QMessageBox::warning(
            this,
            QStringLiteral("ページを保存できません"),
            QStringLiteral("ページの絵を保存できませんでした。ほかの場所をえらんでください。"));
    else
        report(QStringLiteral("%1 に保存しました").arg(path));
}

void PageDemoWindow::printDocument()
{
    // A false result from the print dialog means nothing is printed.
    if (!m_document->DialogPrint(2))
        return;
    m_document->setSendToPrinter(true);
    // Printing writes the document once more, this time sent to the printer.
    writeDocument(*m_document);
    // The printed document leaves the preview's pages as they were, but ending it clears the
    // page label: put it back for the page still on show.
    showPageLabel();
    // Success is judged only from whether the printer is in its error state after the document has
    // been written.
    report(m_document->printer()->printerState() == QPrinter::Error
               ? QStringLiteral("印刷できませんでした。")
               : QStringLiteral("印刷しました"));
}

} // namespace lumora
