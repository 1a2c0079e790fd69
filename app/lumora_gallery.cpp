// lumora-gallery: one window with every control of the widget library in each of its states and
// every picture of the artwork, so that a person can judge them side by side.

#include "widgets/about_window.h"
#include "widgets/artwork.h"
#include "widgets/fonts.h"
#include "widgets/marker_panel.h"
#include "widgets/message_window.h"
#include "widgets/picture_slider.h"
#include "widgets/progress_bar.h"
#include "widgets/styled_button.h"
#include "widgets/text_up_down.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <utility>
#include <vector>

namespace lumora {

namespace {

// The colours the editor puts behind the controls, so each one is seen on its real ground.
constexpr QColor kWindowBlue{17, 62, 140};
// The ground under the time selectors, the side-by-side spin controls, the marker panels and the
// step-picture strip; each marker panel also takes it as its own back colour.
constexpr QColor kStripBlue{76, 134, 195};
// Only raised-style buttons take this face colour in dialogButton; flat ones keep whatever face
// they have by default.
constexpr QColor kDialogButtonFace{236, 235, 231};
// Used only behind the count selectors, live or frozen.
constexpr QColor kRepeatDialogPink{246, 219, 229};
// Every progress bar gets this fill, the live one included, so the frozen values and the moving
// bar compare directly.
constexpr QColor kProgressFill{51, 153, 255};
// Any colour that is plainly not the system window colour will do.
constexpr QColor kOtherPanelFill{255, 214, 120};

// A staged patch is the control plus this padding on every side: a 44 × 21 time selector stands in
// a 56 × 33 patch. Buttons pass 2 instead.
constexpr int kStagePaddingPx = 6;
// Caption width floor for exhibit, so narrow controls still get a readable caption: a 22 × 21
// marker panel makes a 34-pixel patch, and its cell is widened to 70.
constexpr int kMinimumCaptionWidthPx = 70;
// Artwork captions get at least this width, or the picture box's width if that is wider.
constexpr int kArtworkCaptionWidthPx = 96;
// The same gap is used between items in a row and between rows.
constexpr int kFlowSpacingPx = 8;
// The step pictures are 46 × 46 but the strip shows them in 45 × 45 boxes, cut at the right and
// bottom edge.
constexpr QSize kStepBoxSize{45, 45};

// If the bar's max is 100, one cycle is 125 ticks of 30 ms, about 3.75 s, with 750 ms of it spent
// full.
constexpr int kProgressTickMs = 30;
// Ticks the live bar rests at 100 before starting again, so the full bar can be seen.
constexpr int kProgressRestTicks = 25;

// A spin control whose press was synthesised must not step on by itself: the auto-repeat timer
// would otherwise walk the value away from the state on show.
constexpr int kNoRepeatIntervalMs = INT_MAX;

// --- a layout that wraps its items like words ---------------------------------------------------

class FlowLayout : public QLayout
{
public:
    // Passing a parent installs this as that widget's layout, as any QLayout constructor does.
    explicit FlowLayout(QWidget *parent = nullptr)
        : QLayout(parent)
    {
        setSpacing(kFlowSpacingPx);
    }
    // The layout owns its QLayoutItem wrappers, so they are deleted here; takeAt returns null once
    // the list is empty, which ends the loop. Deleting a widget item leaves the widget itself to
    // its parent.
    ~FlowLayout() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    // QLayout::addWidget wraps each widget in an item and lands here, so items keep the order they
    // were added in.
    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    // QList::value gives nullptr for an index out of range, which is how Qt's walks over the items
    // find the end.
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        // Out-of-range indexes return null instead of asserting, as the destructor's loop relies
        // on.
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    // Asking for no extra room keeps every item at its size hint; only the row breaks change with
    // width.
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // Measures by running arrange without placing anything, so a parent can ask how tall the rows
    // get for a given width before it settles the geometry.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    // The base call records the rectangle; arrange then places each item at its size hint.
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }
    // The hint is only the widest single item, so the layout may shrink to one item per row; the
    // height it really needs comes from heightForWidth.
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override
    {
        // Taken item by item as the largest width and largest height seen, not their sum: items 70
        // × 40 and 50 × 60 give 70 × 60 before margins.
        QSize size;
        for (const QLayoutItem *item : m_items)
            size = size.expandedTo(item->minimumSize());
        const QMargins margins = contentsMargins();
        return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    }

private:
    // Lays the items out in rows within rect (or only measures) and returns the height used.
    int arrange(const QRect &rect, bool place) const
    {
        // Items run left to right and wrap when the next one would pass the right edge. With a
        // 200-wide area, 70-wide items and spacing 8, items land at x 0 and 78; the third would
        // end at 226, so it starts a new row at y = first row height + 8.
        const QRect area = rect.marginsRemoved(contentsMargins());
        int x = area.x();
        int y = area.y();
        int rowHeight = 0;
        for (QLayoutItem *item : m_items) {
            const QSize hint = item->sizeHint();
            // The x > area.x() test keeps an item wider than the whole area on a row of its own
            // instead of leaving an empty row before it. QRect::right() is one less than x +
            // width, hence the + 1.
            if (x > area.x() && x + hint.width() > area.right() + 1) {
                x = area.x();
                y += rowHeight + spacing();
                rowHeight = 0;
            }
            if (place)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + spacing();
            rowHeight = std::max(rowHeight, hint.height());
        }
        const QMargins margins = contentsMargins();
        // The height counts from the rectangle's top, so the top margin is already in y; with no
        // items it is just the top and bottom margins.
        return y + rowHeight - rect.y() + margins.bottom();
    }

    QList<QLayoutItem *> m_items;
};

// --- building blocks --------------------------------------------------------------------------

QFont captionFont()
{
    // One point below the application font but never under 8: 12 becomes 11, 8.5 becomes 8.
    QFont font = QApplication::font();
    font.setPointSizeF(std::max(8.0, font.pointSizeF() - 1.0));
    return font;
}

// Looks the face up by family name only; main registers font substitutions before any window is
// built.
QFont editorFace(const char *face, double points)
{
    QFont font(QString::fromUtf8(face));
    font.setPointSizeF(points);
    return font;
}

// A plain patch of colour. It paints the colour itself instead of setting a palette, because a
// palette would pass down to the controls on it and change their own looks.
class Ground : public QWidget
{
public:
    explicit Ground(const QColor &colour)
        : m_colour(colour)
    {}

protected:
    // Fills the whole widget, so the colour stays with this patch and does not reach its children
    // through the palette.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

// A patch of the colour the control lives on in the editor, the control at its own size in it.
// The control is placed by hand: these controls size themselves, and a layout would fight them.
QWidget *stage(QWidget *control, const QColor &ground, int paddingPx = kStagePaddingPx)
{
    // The patch's size is fixed from the control's size at this moment, so each control must be
    // resized before it is staged; a later resize of the control would not grow its patch.
    auto *patch = new Ground(ground);
    control->setParent(patch);
    control->move(paddingPx, paddingPx);
    patch->setFixedSize(control->size() + QSize(2 * paddingPx, 2 * paddingPx));
    return patch;
}

// The object name is what captionOf searches for to rewrite a caption after the cell is built.
QLabel *caption(const QString &text, int widthPx)
{
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("caption"));
    label->setFont(captionFont());
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFixedWidth(widthPx);
    return label;
}

// A control on its ground with a caption under it.
QWidget *exhibit(QWidget *control, const QString &text, const QColor &ground)
{
    // The cell is fixed to the wider of patch and caption, and the stretch at the end keeps both
    // at the top when a row is taller.
    auto *cell = new QWidget;
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QWidget *patch = stage(control, ground);
    const int width = std::max(patch->width(), kMinimumCaptionWidthPx);
    column->addWidget(patch, 0, Qt::AlignHCenter);
    column->addWidget(caption(text, width), 0, Qt::AlignHCenter);
    column->addStretch();
    cell->setFixedWidth(width);
    return cell;
}

// The caption under a exhibit, for captions that follow a live control.
QLabel *captionOf(QWidget *cell)
{
    // Only direct children are searched, so a QLabel inside the staged control, which sits one
    // level deeper in the patch, is never taken for the caption.
    return cell->findChild<QLabel *>(QStringLiteral("caption"), Qt::FindDirectChildrenOnly);
}

QWidget *section(const QString &title, QLayout *content)
{
    // Adding the content layout to the frame's column gives the frame ownership of it and its
    // widgets.
    auto *box = new QFrame;
    box->setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(8, 6, 8, 8);
    auto *heading = new QLabel(title);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    column->addWidget(heading);
    column->addLayout(content);
    return box;
}

QWidget *rowOf(const std::vector<QWidget *> &cells)
{
    // A flow layout, not a box, so a row of exhibits wraps onto more lines when the column is
    // narrow.
    auto *row = new QWidget;
    auto *flow = new FlowLayout(row);
    flow->setContentsMargins(0, 0, 0, 0);
    for (QWidget *cell : cells)
        flow->addWidget(cell);
    return row;
}

// A control shown in one frozen state: the pointer passing over it and the keyboard must leave
// that state alone.
void freeze(QWidget *control)
{
    // Descendants are frozen too, since a child such as a spin control inside a selector would
    // otherwise still take real pointer or keyboard input. The synthetic events below are
    // delivered with sendEvent straight to their target, so they still arrive.
    control->setFocusPolicy(Qt::NoFocus);
    control->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QWidget *child : control->findChildren<QWidget *>()) {
        child->setFocusPolicy(Qt::NoFocus);
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

// --- synthetic pointer input ------------------------------------------------------------------
//
// The hover and pressed looks exist only while a pointer is over or pressing a control; these
// send the events a real pointer would, straight to the control.

void sendMouse(
    QWidget *target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // The event carries the point in the target's, the window's and the screen's coordinates, all
    // mapped from the same local point; they are only real once the window is shown.
    QMouseEvent event(type,
                      QPointF(at),
                      QPointF(target->mapTo(target->window(), at)),
                      QPointF(target->mapToGlobal(at)),
                      button,
                      buttons,
                      Qt::NoModifier);
    // sendEvent delivers at once and skips the event queue, so the state is set before the call
    // returns.
    QCoreApplication::sendEvent(target, &event);
}

void hoverAt(QWidget *target, QPoint at)
{
    // An enter event followed by a move is the pair a real pointer produces when it arrives over a
    // widget.
    QEnterEvent enter(QPointF(at),
                      QPointF(target->mapTo(target->window(), at)),
                      QPointF(target->mapToGlobal(at)));
    QCoreApplication::sendEvent(target, &enter);
    sendMouse(target, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
}

// Pressed and held: the release never comes.
void pressAt(QWidget *target, QPoint at)
{
    // Hovering first gives the control the enter and move it would have seen before any real
    // press.
    hoverAt(target, at);
    sendMouse(target, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}

QPoint centreOf(const QWidget *widget)
{
    // QRect::center rounds down: a 76 × 26 button gives (37, 12).
    return widget->rect().center();
}

// --- the window -------------------------------------------------------------------------------

class GalleryWindow : public QMainWindow
{
public:
    // Builds every section; the sections register the state drivers and focus pictures that
    // driveStates later uses.
    GalleryWindow();

    // Puts every frozen control into its state; the window must be on screen, so that the
    // positions the events carry are real ones.
    void driveStates();

protected:
    // Retries the focus pictures on the first activation if driveStates ran before the window was
    // active.
    void changeEvent(QEvent *event) override;

private:
    // Each section builder returns a framed section; the selectors and buttons builders also queue
    // work for driveStates, so all of them must run before it does.
    QWidget *selectorsSection();
    QWidget *panelsSection();
    QWidget *progressSection();
    QWidget *slidersSection();
    QWidget *buttonsSection();
    QWidget *windowsSection();
    QWidget *artworkSection();

    // Returns a time selector already sized 44 × 21, ready for stage.
    JRTextUpDown *timeSelector(int value);
    // A null face gives Verdana 8.25; any other face is used at 9 points.
    Button2 *dialogButton(int style, QSize size, const QString &text, const char *face);
    // Gives each listed button the focus in turn, grabs its look, and puts the focus back
    // afterwards.
    void takeFocusPictures();

    // Work to run once the window is up, in the order registered.
    std::vector<std::function<void()>> m_stateDrivers;

    // The focus look needs the real keyboard focus, which only one control can hold: each of
    // these buttons takes it in turn while its picture is taken, and the picture stands in for
    // it from then on.
    struct FocusPicture
    {
        // A frozen button shown in the focused column.
        Button2 *button;
        // Hidden until it holds the grab of the button; it lies over the button in the same patch.
        QLabel *picture;
    };
    std::vector<FocusPicture> m_focusPictures;
    // Set only when every button took the focus, so a failed attempt is repeated on a later
    // activation.
    bool m_focusPicturesTaken = false;

    // Created by buttonsSection; the live buttons' click handlers write to it.
    QLabel *m_clickStatus = nullptr;
};

GalleryWindow::GalleryWindow()
{
    setWindowTitle(QStringLiteral("Lumora — gallery"));
    // The icon is the same artwork the artwork section shows under the name app_icon.
    setWindowIcon(QIcon(artworkPixmap(QStringLiteral("app_icon"))));

    auto *controlsColumn = new QWidget;
    auto *controls = new QVBoxLayout(controlsColumn);
    controls->setSpacing(6);
    controls->addWidget(selectorsSection());
    // The two narrow sections share a row, so the whole column fits on one screen.
    auto *panelsAndWindows = new QHBoxLayout;
    // The panels section gets three parts of the row's width to the windows section's two.
    panelsAndWindows->addWidget(panelsSection(), 3);
    panelsAndWindows->addWidget(windowsSection(), 2);
    controls->addLayout(panelsAndWindows);
    controls->addWidget(progressSection());
    controls->addWidget(slidersSection());
    controls->addWidget(buttonsSection());
    controls->addStretch();

    auto *artworkColumn = new QWidget;
    auto *artwork = new QVBoxLayout(artworkColumn);
    artwork->addWidget(artworkSection());
    artwork->addStretch();

    // Each column scrolls on its own, so the controls stay in view while the pictures scroll.
    auto *content = new QWidget;
    auto *columns = new QHBoxLayout(content);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    // Each column gets its own scroll area, at a 5 to 4 share of the width; widgetResizable lets
    // the column follow the scroller's width, so the flow layouts inside wrap to it.
    for (const auto &[column, stretch] :
         {std::pair{controlsColumn, 5}, std::pair{artworkColumn, 4}}) {
        auto *scroller = new QScrollArea;
        scroller->setWidgetResizable(true);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidget(column);
        columns->addWidget(scroller, stretch);
    }
    setCentralWidget(content);
}

JRTextUpDown *GalleryWindow::timeSelector(int value)
{
    // Resized before anything stages it, since stage reads the size once.
    JRTextUpDown *selector = createTimeSelector();
    selector->resize(44, 21);
    selector->setValue(value);
    return selector;
}

QWidget *GalleryWindow::selectorsSection()
{
    auto *layout = new QVBoxLayout;

    // Value -1 is shown disabled, as its caption says; it is also frozen below.
    auto *empty = timeSelector(-1);
    empty->setEnabled(false);
    auto *hovered = timeSelector(5);
    auto *pressed = timeSelector(6);
    auto *disabled = timeSelector(4);
    disabled->setEnabled(false);
    auto *live = timeSelector(2);

    std::vector<QWidget *> times{
        exhibit(empty, QStringLiteral("empty −1, disabled"), kStripBlue),
        exhibit(timeSelector(1), QStringLiteral("0.5 (1)"), kStripBlue),
        exhibit(timeSelector(19), QStringLiteral("9.5 (19)"), kStripBlue),
        exhibit(timeSelector(20), QStringLiteral("固定 (20)"), kStripBlue),
        exhibit(timeSelector(21), QStringLiteral("固定 (21)"), kStripBlue),
        exhibit(hovered, QStringLiteral("hover ▲"), kStripBlue),
        exhibit(pressed, QStringLiteral("pressed ▼"), kStripBlue),
        exhibit(disabled, QStringLiteral("disabled, 2.0"), kStripBlue),
    };
    // Only these four are frozen; the selectors set to 1, 19, 20 and 21 and the live one still
    // take real input.
    for (QWidget *frozen : {empty, hovered, pressed, disabled})
        freeze(frozen);

    // Built with an empty caption; showLive fills it in and rewrites it on each change.
    QWidget *liveCell = exhibit(live, QString(), kStripBlue);
    QLabel *liveCaption = captionOf(liveCell);
    const auto showLive = [live, liveCaption] {
        liveCaption->setText(QStringLiteral("live: %1 (%2)").arg(live->text()).arg(live->value()));
    };
    // The window as context ties the connection's life to the window's.
    connect(live, &TextUpDown::valueChanged, this, showLive);
    // Called once by hand so the caption reads correctly before the first change.
    showLive();
    times.push_back(liveCell);

    layout->addWidget(new QLabel(QStringLiteral("時間 time selector 44 × 21, on the strip")));
    layout->addWidget(rowOf(times));

    // Hovers three pixels below the top edge of the selector's spin control, centred across it.
    m_stateDrivers.push_back([hovered] {
        SpinControl *spin = hovered->udVertical();
        hoverAt(spin, QPoint(spin->width() / 2, 3));
    });
    m_stateDrivers.push_back([pressed] {
        SpinControl *spin = pressed->udVertical();
        // The repeat interval is raised before the press, so the held press cannot step the value.
        spin->setMouseInterval(kNoRepeatIntervalMs);
        // Pressed four pixels above the bottom edge, centred across.
        pressAt(spin, QPoint(spin->width() / 2, spin->height() - 4));
    });

    // The repeat count dialog's selector, on the dialog's own colour.
    std::vector<QWidget *> counts;
    // The dialog sets the text: a fresh selector shows nothing until its first change.
    for (const char *text : {"1", "7", "連続点灯"}) {
        // Sized 123 × 25 and given its text before staging and before its caption reads text and
        // value.
        JRTextUpDown_Cycle *selector = createCountSelector();
        selector->resize(123, 25);
        selector->setText(QString::fromUtf8(text));
        freeze(selector);
        // The caption reads text and value after setText, so it shows the value the selector
        // derived from that text.
        counts.push_back(
            exhibit(selector,
                    QStringLiteral("%1 (%2)").arg(selector->text()).arg(selector->value()),
                    kRepeatDialogPink));
    }
    // The live count selector starts at "1" and is not frozen.
    JRTextUpDown_Cycle *liveCount = createCountSelector();
    liveCount->resize(123, 25);
    liveCount->setText(QStringLiteral("1"));
    QWidget *liveCountCell = exhibit(liveCount, QString(), kRepeatDialogPink);
    QLabel *liveCountCaption = captionOf(liveCountCell);
    const auto showLiveCount = [liveCount, liveCountCaption] {
        liveCountCaption->setText(
            QStringLiteral("live: %1 (%2)").arg(liveCount->text()).arg(liveCount->value()));
    };
    connect(liveCount, &TextUpDown::valueChanged, this, showLiveCount);
    showLiveCount();
    counts.push_back(liveCountCell);

    layout->addWidget(
        new QLabel(QStringLiteral("回数 count selector 123 × 25, on the repeat dialog")));
    layout->addWidget(rowOf(counts));

    // The spin control alone, with its buttons side by side.
    const QSize sideBySide{30, 17};
    std::vector<SpinControl *> spins;
    for (int i = 0; i < 3; ++i) {
        // Held as SpinControl pointers, so the drivers can use the SpinControl calls on them.
        auto *spin = new xpUpDown;
        spin->setDirection(SpinControl::kSideBySide);
        spin->resize(sideBySide);
        freeze(spin);
        spins.push_back(spin);
    }
    // One driver handles both: the second spin is hovered three pixels from its left edge, the
    // third gets a held press four pixels from its right edge, with repeat stretched out first.
    m_stateDrivers.push_back([left = spins[1], right = spins[2]] {
        hoverAt(left, QPoint(3, left->height() / 2));
        right->setMouseInterval(kNoRepeatIntervalMs);
        pressAt(right, QPoint(right->width() - 4, right->height() / 2));
    });
    // Unfrozen, so it answers the real pointer.
    auto *liveSpin = new xpUpDown;
    liveSpin->setDirection(SpinControl::kSideBySide);
    liveSpin->resize(sideBySide);
    layout->addWidget(
        new QLabel(QStringLiteral("xpUpDown alone, Direction 0 (side by side), 30 × 17")));
    layout->addWidget(rowOf({
        exhibit(spins[0], QStringLiteral("normal"), kStripBlue),
        exhibit(spins[1], QStringLiteral("hover ◀"), kStripBlue),
        exhibit(spins[2], QStringLiteral("pressed ▶"), kStripBlue),
        exhibit(liveSpin, QStringLiteral("live"), kStripBlue),
    }));

    return section(QStringLiteral("選択 Selectors"), layout);
}

QWidget *GalleryWindow::panelsSection()
{
    // Passing an invalid colour keeps the panel's own fill; only the last exhibit passes a real
    // one.
    const auto panel = [](const QPixmap &picture, const QColor &fill) {
        auto *marker = new Panel;
        marker->resize(Panel::kEditorSize);
        marker->setBackColor(kStripBlue);
        if (fill.isValid())
            marker->setFillColor(fill);
        marker->setPicture(picture);
        return marker;
    };
    auto *layout = new QVBoxLayout;
    layout->addWidget(rowOf({
        exhibit(panel({}, {}), QStringLiteral("empty"), kStripBlue),
        exhibit(panel(artworkPixmap(QStringLiteral("marker_start")), {}),
                QStringLiteral("start marker"),
                kStripBlue),
        exhibit(panel(artworkPixmap(QStringLiteral("marker_end")), {}),
                QStringLiteral("end marker"),
                kStripBlue),
        exhibit(panel({}, kOtherPanelFill), QStringLiteral("FillColor changed"), kStripBlue),
    }));
    return section(QStringLiteral("マーカー Marker panels 22 × 21"), layout);
}

QWidget *GalleryWindow::progressSection()
{
    const auto bar = [](int value) {
        auto *progressBar = new progress;
        progressBar->resize(152, 21);
        progressBar->setBackColor(Qt::white);
        progressBar->setFillColor(kProgressFill);
        progressBar->setValue(value);
        return progressBar;
    };
    // The live bar starts at 0 and is stepped by the timer, which the window owns.
    progress *live = bar(0);
    auto *timer = new QTimer(this);
    timer->setInterval(kProgressTickMs);
    // The bar as context ends the connection if the bar goes away. tick lives in the lambda: with
    // max 100 it runs 1 to 124 and back to 0, and the min holds the value at 100 for ticks 100 to
    // 124, 25 ticks in all.
    connect(timer, &QTimer::timeout, live, [live, tick = 0]() mutable {
        tick = (tick + 1) % (live->max() + kProgressRestTicks);
        live->setValue(std::min(tick, live->max()));
    });
    timer->start();

    auto *layout = new QVBoxLayout;
    layout->addWidget(rowOf({
        exhibit(bar(0), QStringLiteral("0"), palette().color(QPalette::Window)),
        exhibit(bar(37), QStringLiteral("37"), palette().color(QPalette::Window)),
        exhibit(bar(100), QStringLiteral("100"), palette().color(QPalette::Window)),
        exhibit(live, QStringLiteral("live 0 → 100"), palette().color(QPalette::Window)),
    }));
    return section(QStringLiteral("進行 Progress bar 152 × 21"), layout);
}

QWidget *GalleryWindow::slidersSection()
{
    // thumb is captured by reference; the lambda is only called inside this function, while thumb
    // still exists.
    const QPixmap thumb = artworkPixmap(QStringLiteral("slider_thumb"));
    // min and max are set before value, so the value 0 is taken within the new range.
    const auto pictureSlider = [&thumb](int orientation, int min, int max, const char *rail) {
        auto *slider = new cpvSlider;
        slider->setBackColor(kWindowBlue);
        slider->setOrientation(orientation);
        slider->setMin(min);
        slider->setMax(max);
        slider->setValue(0);
        slider->setRailStyle(cpvSlider::kRailStylePicture);
        slider->setRailPicture(artworkPixmap(QString::fromUtf8(rail)));
        slider->setSliderIcon(thumb);
        return slider;
    };
    cpvSlider *light = pictureSlider(cpvSlider::kVertical, -3, 3, "slider_rail_vertical");
    cpvSlider *sound = pictureSlider(cpvSlider::kHorizontal, -5, 5, "slider_rail_horizontal");

    auto *values = new QLabel;
    // One text for both sliders, rewritten whenever either one's value changes.
    const auto showValues = [light, sound, values] {
        values->setText(QStringLiteral("light %1, sound %2 — drag a thumb: the value tip shows")
                            .arg(light->value())
                            .arg(sound->value()));
    };
    connect(light, &cpvSlider::ValueChanged, this, showValues);
    connect(sound, &cpvSlider::ValueChanged, this, showValues);
    // Called once by hand so the label reads the starting values.
    showValues();

    // The captions read the sizes after all setters, so they show whatever size the sliders took
    // from them; these two are never resized here.
    std::vector<QWidget *> cells{
        exhibit(light,
                QStringLiteral("light\n%1 × %2\n−3..3").arg(light->width()).arg(light->height()),
                kWindowBlue),
        exhibit(sound,
                QStringLiteral("sound %1 × %2\n−5..5").arg(sound->width()).arg(sound->height()),
                kWindowBlue),
    };
    // Indexed by the rail style number: style 0 is "sunken", style 4 "no border".
    static constexpr std::array kRailStyleNames{"sunken",
                                                "raised",
                                                "outer sunken",
                                                "inner raised",
                                                "no border"};
    for (int style = 0; style < int(kRailStyleNames.size()); ++style) {
        auto *slider = new cpvSlider;
        // Upright and as long as the light slider, so that all of them stand in one row.
        slider->setOrientation(cpvSlider::kVertical);
        slider->setMin(-3);
        slider->setMax(3);
        // style - 2 puts the five thumbs at -2 through 2, so each sits at a different height.
        slider->setValue(style - 2);
        slider->setRailStyle(style);
        slider->setSliderIcon(thumb);
        // As wide as the thumb's logical width and as tall as the light slider, whatever height it
        // took.
        slider->resize(thumb.deviceIndependentSize().toSize().width(), light->height());
        cells.push_back(exhibit(slider,
                                QStringLiteral("RailStyle %1\n%2")
                                    .arg(style)
                                    .arg(QString::fromUtf8(kRailStyleNames[std::size_t(style)])),
                                slider->backColor()));
    }

    auto *layout = new QVBoxLayout;
    layout->addWidget(rowOf(cells));
    layout->addWidget(values);
    return section(QStringLiteral("スライダー Sliders (all live)"), layout);
}

Button2 *GalleryWindow::dialogButton(int style, QSize size, const QString &text, const char *face)
{
    auto *button = new Button2;
    button->setButtonStyle(style);
    button->setText(text);
    // The font is set before the resize, so the size given is the one that remains.
    button->setFont(face == nullptr ? editorFace("Verdana", 8.25) : editorFace(face, 9));
    if (style == Button2::kRaisedStyle)
        button->setBackColor(kDialogButtonFace);
    button->resize(size);
    return button;
}

QWidget *GalleryWindow::buttonsSection()
{
    // One row of the grid: button style, size, text, font face, and the label shown in column 0.
    struct Instance
    {
        int style;
        QSize size;
        const char *text;
        const char *face; // nullptr: Verdana 8.25
        const char *where;
    };
    static constexpr std::array kInstances{
        Instance{Button2::kRaisedStyle, {76, 26}, "OK", nullptr, "style 2, 76 × 26"},
        Instance{Button2::kRaisedStyle, {100, 29}, "閉じる", "ＭＳ Ｐゴシック", "style 2, 100 × 29"},
        Instance{Button2::kRaisedStyle,
                 {68, 25},
                 "キャンセル",
                 "ＭＳ Ｐゴシック",
                 "style 2, 68 × 25"},
        Instance{Button2::kFlatStyle, {89, 25}, "OK", nullptr, "style 13, 89 × 25"},
    };
    // Each state's column is its index plus one; column 0 holds the row labels.
    static constexpr std::array kStates{"normal", "hot", "pressed", "focused", "disabled"};
    // Named in the same order as kStates, so a Column value is also its index there.
    enum Column { Normal, Hot, Pressed, Focused, Disabled };

    const QColor ground = palette().color(QPalette::Window);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    // Headers go on row 0; button rows start at 1.
    for (std::size_t column = 0; column < kStates.size(); ++column) {
        auto *header = new QLabel(QString::fromUtf8(kStates[column]));
        header->setFont(captionFont());
        grid->addWidget(header, 0, int(column) + 1, Qt::AlignHCenter);
    }

    m_clickStatus = new QLabel(QStringLiteral("clicked: (nothing yet)"));
    auto *liveRow = new QHBoxLayout;
    liveRow->addWidget(new QLabel(QStringLiteral("live:")));
    int row = 1;
    for (const Instance &instance : kInstances) {
        const QString text = QString::fromUtf8(instance.text);
        auto *label = new QLabel(QString::fromUtf8(instance.where));
        label->setFont(captionFont());
        grid->addWidget(label, row, 0);
        // One unfrozen button per row goes into the live row, beside the click status.
        Button2 *liveButton = dialogButton(instance.style, instance.size, text, instance.face);
        // instance is copied into the handler; its strings are static, so they outlive the
        // handler.
        connect(liveButton, &Button2::clicked, this, [this, instance, text] {
            m_clickStatus->setText(
                QStringLiteral("clicked: %1 (%2)").arg(text, QString::fromUtf8(instance.where)));
        });
        liveRow->addWidget(stage(liveButton, ground, 2));
        for (int column = Normal; column <= Disabled; ++column) {
            // Flat buttons get a dash in the focused column, and no button or picture is made for
            // it.
            if (column == Focused && instance.style == Button2::kFlatStyle) {
                // The flat look has no focus rim.
                grid->addWidget(new QLabel(QStringLiteral("—")), row, column + 1, Qt::AlignCenter);
                continue;
            }
            // The grid's buttons are staged with 2 pixels of padding, not the default 6.
            Button2 *button = dialogButton(instance.style, instance.size, text, instance.face);
            QWidget *patch = stage(button, ground, 2);
            grid->addWidget(patch, row, column + 1, Qt::AlignCenter);
            switch (column) {
            case Normal:
                freeze(button);
                break;
            case Hot:
                freeze(button);
                // The hot and pressed looks come from synthetic events sent once the window is up.
                m_stateDrivers.push_back([button] { hoverAt(button, centreOf(button)); });
                break;
            case Pressed:
                freeze(button);
                m_stateDrivers.push_back([button] { pressAt(button, centreOf(button)); });
                break;
            case Focused: {
                freeze(button);
                // A label over the button, in the same patch and at the same geometry; it stays
                // hidden until takeFocusPictures puts the grab in it.
                auto *picture = new QLabel(patch);
                picture->setGeometry(button->geometry());
                picture->hide();
                m_focusPictures.push_back({button, picture});
                break;
            }
            case Disabled:
                // Disabled first, then frozen like the others.
                button->setEnabled(false);
                freeze(button);
                break;
            }
        }
        ++row;
    }
    // The stretch after the last state column packs the grid to the left.
    grid->setColumnStretch(int(kStates.size()) + 1, 1);
    liveRow->addSpacing(12);
    liveRow->addWidget(m_clickStatus);
    liveRow->addStretch();
    auto *layout = new QVBoxLayout;
    layout->addLayout(grid);
    layout->addLayout(liveRow);
    return section(QStringLiteral("ボタン Buttons (Button2)"), layout);
}

QWidget *GalleryWindow::windowsSection()
{
    auto *layout = new QVBoxLayout;
    layout->setSpacing(2);
    auto *start = new QPushButton(QStringLiteral("frmMsgbox: プログラム開始"));
    auto *stop = new QPushButton(QStringLiteral("frmMsgbox: プログラム停止"));
    auto *about = new QPushButton(QStringLiteral("frmAbout: バージョン情報"));
    // Each button opens its window with the gallery window as parent.
    connect(start, &QPushButton::clicked, this, [this] {
        frmMsgbox::showMessage(this, QStringLiteral("プログラム開始"));
    });
    connect(stop, &QPushButton::clicked, this, [this] {
        frmMsgbox::showMessage(this, QStringLiteral("プログラム停止"));
    });
    connect(about, &QPushButton::clicked, this, [this] { frmAbout::showVersion(this); });
    layout->addWidget(start);
    layout->addWidget(stop);
    layout->addWidget(about);
    return section(QStringLiteral("小さい画面 Small windows"), layout);
}

QWidget *GalleryWindow::artworkSection()
{
    // box is the area shown, own the size written in the caption; the two differ only for the step
    // pictures.
    const auto cell = [](const QPixmap &picture, QSize box, const QString &name, QSize own) {
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto *image = new QLabel;
        image->setPixmap(picture);
        // A box smaller than the picture cuts it at the right and bottom, as the editor does.
        image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        image->setFixedSize(box);
        // Breaks allowed after each "_", so long names wrap instead of widening the grid.
        QString breakable = name;
        // A zero-width space after each underscore lets the label break there.
        breakable.replace(QLatin1Char('_'), QStringLiteral("_\u200B"));
        // The caption is at least 96 wide, wider only when the box is.
        const int width = std::max(box.width(), kArtworkCaptionWidthPx);
        QLabel *text = caption(
            QStringLiteral("%1\n%2 × %3").arg(breakable).arg(own.width()).arg(own.height()), width);
        QPalette textPalette = text->palette();
        textPalette.setColor(QPalette::WindowText, Qt::white);
        text->setPalette(textPalette);
        column->addWidget(image, 0, Qt::AlignHCenter);
        column->addWidget(text, 0, Qt::AlignHCenter);
        holder->setFixedWidth(width);
        return holder;
    };

    // A Ground gives the pictures the dark window blue without passing a palette to the captions.
    auto *pictures = new Ground(kWindowBlue);
    auto *flow = new FlowLayout(pictures);
    flow->setContentsMargins(8, 8, 8, 8);
    for (const ArtworkEntry &entry : kArtworkTable) {
        const QString name = QString::fromUtf8(entry.name);
        const QSize own(entry.width, entry.height);
        // The box is the table's size, so a file of another size is shown cut or with empty space.
        QWidget *shown = cell(artworkPixmap(name), own, name, own);
        // The table and the file must agree; a picture drawn for another size would be stretched.
        const QSize drawn = artworkSize(name);
        // A mismatch adds the file's own size as a second size line in the caption.
        if (drawn != own) {
            QLabel *text = captionOf(shown);
            text->setText(QStringLiteral("%1\nfile: %2 × %3")
                              .arg(text->text())
                              .arg(drawn.width())
                              .arg(drawn.height()));
        }
        flow->addWidget(shown);
    }

    // The strip shows step pictures in boxes one pixel smaller than the pictures.
    auto *strip = new Ground(kStripBlue);
    auto *stripFlow = new FlowLayout(strip);
    stripFlow->setContentsMargins(8, 8, 8, 8);
    std::vector<QString> steps;
    for (const char *name : kStepArtwork)
        steps.push_back(QString::fromUtf8(name));
    // step_blank is shown after the step pictures, in the same 45 × 45 box.
    steps.push_back(QStringLiteral("step_blank"));
    for (const QString &name : steps) {
        const QPixmap picture = artworkPixmap(name);
        stripFlow->addWidget(
            cell(picture, kStepBoxSize, name, picture.deviceIndependentSize().toSize()));
    }

    auto *layout = new QVBoxLayout;
    layout->addWidget(
        new QLabel(QStringLiteral("kArtworkTable, each at its own size, on RGB(17, 62, 140)")));
    layout->addWidget(pictures);
    layout->addWidget(new QLabel(
        QStringLiteral("step pictures in the strip's 45 × 45 boxes, on RGB(76, 134, 195)")));
    layout->addWidget(strip);
    return section(QStringLiteral("絵 Artwork"), layout);
}

void GalleryWindow::driveStates()
{
    // Drivers run in the order the sections registered them: selectors first, then the buttons'
    // hot and pressed looks.
    for (const auto &drive : m_stateDrivers)
        drive();
    // If the window is not active yet this returns at once, and changeEvent retries on activation.
    takeFocusPictures();
}

void GalleryWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Until the window has been active once, the focus look cannot be had.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_focusPicturesTaken)
        QTimer::singleShot(0, this, [this] { takeFocusPictures(); });
}

void GalleryWindow::takeFocusPictures()
{
    // Runs at most once successfully, and only while the window is active, since only then can a
    // button take the focus.
    if (m_focusPicturesTaken || !isActiveWindow())
        return;
    // Remembered so the focus can be put back once the pictures are taken.
    QWidget *before = QApplication::focusWidget();
    bool allTaken = true;
    // Stops at the first button that does not take the focus; the flag then stays false and a
    // later activation takes every picture again.
    for (const FocusPicture &shot : m_focusPictures) {
        shot.button->setFocus(Qt::OtherFocusReason);
        allTaken = shot.button->hasFocus();
        if (!allTaken)
            break;
        // grab renders the button while it holds the focus, so the label keeps the focus look
        // after the focus moves on.
        shot.picture->setPixmap(shot.button->grab());
        shot.picture->show();
    }
    m_focusPicturesTaken = allTaken;
    // Put the focus back where it was, or, if nothing had it, clear it from the last button.
    if (before != nullptr)
        before->setFocus(Qt::OtherFocusReason);
    else if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
}

} // namespace

} // namespace lumora

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    lumora::registerFontSubstitutions();

    lumora::GalleryWindow window;
    // The window is at most 1400 × 1000, and smaller on a screen whose free area is smaller.
    const QRect available = window.screen()->availableGeometry();
    window.resize(std::min(1400, available.width()), std::min(1000, available.height()));
    window.show();
    // Activation is asked for so the focus pictures can be taken.
    window.activateWindow();
    // The zero timer runs driveStates once the event loop has started and the window is shown, so
    // the synthetic events carry real positions.
    QTimer::singleShot(0, &window, [&window] { window.driveStates(); });
    return app.exec();
}
