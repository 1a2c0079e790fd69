#include "widgets/text_up_down.h"

#include "widgets/accessible_control.h"
#include "widgets/fonts.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <array>
#include <tuple>
#include <utility>

namespace lumora {

namespace {

constexpr int kNewMouseIntervalMs = 200;
constexpr qint64 kNoTime = -1;

// The spin control families.
constexpr SpinFamily kXpUpDownFamily{.keepsMinusOne = true};
constexpr SpinFamily kXpUpDownCycleFamily{.keepsMinusOne = false};

// Half the control's length along the buttons' axis. Ties go to the even neighbour, which
// puts the tie of the usual odd heights (17 px in the time selector, 21 px in the count
// selector) on the separator line, where a pointer counts for both buttons.
int halfLength(int lengthPx)
{
    const int half = lengthPx / 2;
    return (lengthPx % 2 != 0 && half % 2 != 0) ? half + 1 : half;
}

// Alignment values 0, 1, 2 in order.
constexpr std::array<Qt::AlignmentFlag, 3> kHorizontalAlignments{Qt::AlignLeft,
                                                                 Qt::AlignRight,
                                                                 Qt::AlignHCenter};

// The text box sits 3 px in from the top left, the spin control 2 px from the top.
constexpr int kTextBoxInsetPx = 3;
constexpr int kSpinTopPx = 2;

const QString kTextFace = QStringLiteral("ＭＳ Ｐゴシック");
constexpr int kTextPointSize = 9;

} // namespace

// ---------------------------------------------------------------------------------------------
// SpinControl

SpinControl::SpinControl(const SpinFamily &family, QWidget *parent)
    : QWidget(parent)
    , m_family(family)
{
    setMinimumSize(kMinimumWidthPx, kMinimumHeightPx);
    resize(kMinimumWidthPx, kMinimumHeightPx);
    // Hover looks need every move, not only those with a button held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer1.setInterval(kNewMouseIntervalMs);
    connect(&m_timer1, &QTimer::timeout, this, &SpinControl::repeatTick);
}

QSize SpinControl::sizeHint() const
{
    return {kMinimumWidthPx, kMinimumHeightPx};
}

QSize SpinControl::minimumSizeHint() const
{
    return {kMinimumWidthPx, kMinimumHeightPx};
}

qint64 SpinControl::keptInRange(qint64 value) const
{
    if (value > m_max)
        return m_max;
    if (value < m_min && !(m_family.keepsMinusOne && value == kNoTime))
        return m_min;
    return value;
}

void SpinControl::keepInRange()
{
    m_value = keptInRange(m_value);
    refresh();
}

void SpinControl::setValue(qint64 value)
{
    // Comparing after range keeping means a value that cannot be reached raises nothing, so
    // a selector moving on from a value it may not hold can never chase itself.
    const qint64 kept = keptInRange(value);
    if (kept == m_value)
        return;
    m_value = kept;
    refresh();
    emit Change(m_value);
}

void SpinControl::setMin(qint64 min)
{
    if (min == m_min)
        return;
    m_min = min;
    keepInRange();
}

void SpinControl::setMax(qint64 max)
{
    if (max == m_max)
        return;
    m_max = max;
    keepInRange();
}

void SpinControl::setDirection(int direction)
{
    m_direction = direction;
    refresh();
}

void SpinControl::setArrowColor(const QColor &colour)
{
    m_arrowColor = colour;
    refresh();
}

void SpinControl::setBorderColor(const QColor &colour)
{
    m_borderColor = colour;
    refresh();
}

void SpinControl::setFrontColor(const QColor &colour)
{
    m_frontColor = colour;
    refresh();
}

void SpinControl::setDownColor(const QColor &colour)
{
    m_downColor = colour;
    refresh();
}

void SpinControl::setMouseHoverColor(const QColor &colour)
{
    m_mouseHoverColor = colour;
    refresh();
}

void SpinControl::refresh()
{
    if (!m_unRefreshControl)
        update();
}

// Every step by the user raises Change, even when range keeping swallowed it: the selector
// then simply shows the same entry again.
void SpinControl::stepBy(qint64 delta)
{
    m_value += delta;
    keepInRange();
    emit Change(m_value);
}

void SpinControl::repeatTick()
{
    if (!isEnabled())
        return;
    if (m_upState == Pressed)
        stepBy(m_smallChange);
    else if (m_downState == Pressed)
        stepBy(-m_smallChange);
}

void SpinControl::trackPointer(QPoint position)
{
    const bool stacked = m_direction != kSideBySide;
    const int along = stacked ? position.y() : position.x();
    const int half = halfLength(stacked ? height() : width());

    const auto before = std::pair{m_upState, m_downState};
    if (m_upState != Normal && along > half)
        m_upState = Normal;
    if (m_downState != Normal && along < half)
        m_downState = Normal;
    if (m_upState == Normal && along <= half)
        m_upState = Hover;
    if (m_downState == Normal && along >= half)
        m_downState = Hover;
    if (before != std::pair{m_upState, m_downState})
        refresh();
}

void SpinControl::pointerLeft()
{
    if (!m_pointerInside)
        return;
    m_pointerInside = false;
    emit MouseLeave();
    m_hoverRaised = false;
    m_upState = Normal;
    m_downState = Normal;
    refresh();
}

void SpinControl::enterEvent(QEnterEvent *event)
{
    m_pointerInside = true;
    QWidget::enterEvent(event);
}

void SpinControl::leaveEvent(QEvent *event)
{
    pointerLeft();
    QWidget::leaveEvent(event);
}

void SpinControl::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    // Qt holds the leave back while a button is down; a pointer dragged off the control has
    // left it all the same, and must not keep a held button repeating.
    if (!rect().contains(position)) {
        pointerLeft();
        emit MouseMove(event->buttons(), event->modifiers(), position);
        return;
    }
    m_pointerInside = true;
    trackPointer(position);
    emit MouseMove(event->buttons(), event->modifiers(), position);
    if (!m_hoverRaised) {
        m_hoverRaised = true;
        emit MouseHover();
    }
}

void SpinControl::mousePressEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // A press can arrive without a move before it (touch, a window that just opened under
        // the pointer): the buttons' looks must match the spot pressed.
        m_pointerInside = true;
        trackPointer(position);
        if (m_upState != Normal) {
            m_value += m_smallChange;
            m_upState = Pressed;
            m_timer1.start();
            keepInRange();
            emit Change(m_value);
        }
        if (m_downState != Normal) {
            m_value -= m_smallChange;
            m_downState = Pressed;
            m_timer1.start();
            keepInRange();
            emit Change(m_value);
        }
    }
    emit MouseDown(event->button(), event->modifiers(), position);
}

void SpinControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (m_upState == Pressed)
            m_upState = Hover;
        if (m_downState == Pressed)
            m_downState = Hover;
        // Also when the pointer had already left the pressed button: an idle timer would
        // only keep waking the program.
        m_timer1.stop();
        refresh();
    }
    emit MouseUp(event->button(), event->modifiers(), event->position().toPoint());
}

// Qt delivers a double-click as press, release, double-click, release, so the first press
// has stepped once already; the double-click steps once more, without starting the repeat.
void SpinControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (m_upState == Hover) {
            m_upState = Pressed;
            m_value += m_smallChange;
        }
        if (m_downState == Hover) {
            m_downState = Pressed;
            m_value -= m_smallChange;
        }
        keepInRange();
        emit Change(m_value);
    }
    emit MouseDblClick(event->button(), event->modifiers(), event->position().toPoint());
}

void SpinControl::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    const int turned = delta.y() != 0 ? delta.y() : delta.x();
    emit MouseWheel(turned < 0);
    // Passed on, so that a scrolling parent still scrolls.
    QWidget::wheelEvent(event);
}

void SpinControl::keyPressEvent(QKeyEvent *event)
{
    struct KeyAction
    {
        int key;
        enum { ToMax, ToMin, Add, Subtract } action;
    };
    static constexpr std::array<KeyAction, 6> kKeys{{
        {Qt::Key_End, KeyAction::ToMax},
        {Qt::Key_Home, KeyAction::ToMin},
        {Qt::Key_Left, KeyAction::Add},
        {Qt::Key_Up, KeyAction::Add},
        {Qt::Key_Right, KeyAction::Subtract},
        {Qt::Key_Down, KeyAction::Subtract},
    }};

    bool handled = false;
    for (const KeyAction &row : kKeys) {
        if (row.key != event->key())
            continue;
        switch (row.action) {
        case KeyAction::ToMax:
            m_value = m_max;
            break;
        case KeyAction::ToMin:
            m_value = m_min;
            break;
        case KeyAction::Add:
            m_value += m_smallChange;
            break;
        case KeyAction::Subtract:
            m_value -= m_smallChange;
            break;
        }
        keepInRange();
        emit Change(m_value);
        handled = true;
        break;
    }
    emit KeyDown(event->key(), event->modifiers());
    if (!event->text().isEmpty())
        emit KeyPress(event->text());
    if (handled)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void SpinControl::keyReleaseEvent(QKeyEvent *event)
{
    emit KeyUp(event->key(), event->modifiers());
    QWidget::keyReleaseEvent(event);
}

void SpinControl::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        m_timer1.stop();
        m_upState = Normal;
        m_downState = Normal;
        refresh();
    }
    QWidget::changeEvent(event);
}

void SpinControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Drawn as if the buttons were stacked; side by side is the same picture transposed.
    const bool transposed = m_direction == kSideBySide;
    const int w = transposed ? height() : width();
    const int h = transposed ? width() : height();
    const auto fill = [&](int x, int y, int fillWidth, int fillHeight, const QColor &colour) {
        if (fillWidth <= 0 || fillHeight <= 0)
            return;
        painter.fillRect(transposed ? QRect(y, x, fillHeight, fillWidth)
                                    : QRect(x, y, fillWidth, fillHeight),
                         colour);
    };
    const auto outline = [&](int top, int bottom, const QColor &colour) {
        fill(1, top, w - 2, 1, colour);
        fill(1, bottom, w - 2, 1, colour);
        fill(1, top, 1, bottom - top + 1, colour);
        fill(w - 2, top, 1, bottom - top + 1, colour);
    };

    const int separatorY = (h - 1) / 2;
    const int upBottom = (h - 3) / 2;
    const int downTop = separatorY + 1;
    const int downBottom = h - 2;

    fill(0, 0, w, h, m_borderColor);
    fill(1, 1, w - 2, h - 2, m_frontColor);
    fill(0, separatorY, w, 1, m_borderColor);

    if (isEnabled()) {
        const std::array buttons{std::tuple{m_upState, 1, upBottom},
                                 std::tuple{m_downState, downTop, downBottom}};
        for (const auto &[state, top, bottom] : buttons) {
            if (state == Hover)
                outline(top, bottom, m_mouseHoverColor);
            else if (state == Pressed)
                fill(1, top, w - 2, bottom - top + 1, m_downColor);
        }
    }

    // Four rows 1, 3, 5 and 7 px long, the tip nearest the button's outer edge; the tips move
    // away from the edges as the control grows taller than its minimum.
    const QColor arrow = isEnabled() ? m_arrowColor : kDisabledArrowColor;
    const int centreX = (w - 1) / 2;
    const int growth = (h - kMinimumHeightPx) / 4;
    const int upTipY = 3 + growth;
    const int downTipY = h - 4 - growth;
    for (int row = 0; row < 4; ++row) {
        fill(centreX - row, upTipY + row, 2 * row + 1, 1, arrow);
        fill(centreX - row, downTipY - row, 2 * row + 1, 1, arrow);
    }
}

xpUpDown::xpUpDown(QWidget *parent)
    : SpinControl(kXpUpDownFamily, parent)
{}

xpUpDown_Cycle::xpUpDown_Cycle(QWidget *parent)
    : SpinControl(kXpUpDownCycleFamily, parent)
{}

// ---------------------------------------------------------------------------------------------
// TextUpDown

namespace {

SpinControl *createXpUpDown(QWidget *parent)
{
    return new xpUpDown(parent);
}

SpinControl *createXpUpDownCycle(QWidget *parent)
{
    return new xpUpDown_Cycle(parent);
}

// The selector families. The count selector never sees -1: its spin control raises it to 0.
constexpr SelectorFamily kTimeSelectorFamily{.createSpinControl = createXpUpDown,
                                             .overflowText = "固定",
                                             .leavesMin = true,
                                             .minusOneShowsEmpty = true};
constexpr SelectorFamily kCountSelectorFamily{.createSpinControl = createXpUpDownCycle,
                                              .overflowText = "連続点灯",
                                              .leavesMin = false,
                                              .minusOneShowsEmpty = false};

constexpr int kSelectorMouseIntervalMs = 200;

} // namespace

TextUpDown::TextUpDown(const SelectorFamily &family, QWidget *parent)
    : QWidget(parent)
    , m_family(family)
{
    setMinimumSize(kMinimumWidthPx, kMinimumHeightPx);
    // The system window colour around the box, whatever the host's background is.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    m_TxtInside = new QLineEdit(this);
    m_TxtInside->setObjectName(QStringLiteral("TxtInside"));
    m_TxtInside->setFrame(false);
    m_TxtInside->setReadOnly(true);
    // The box only shows the entry; with the keyboard focus it would take the window's
    // shortcuts (Ctrl+C as Copy) away from its menus.
    m_TxtInside->setFocusPolicy(Qt::NoFocus);
    m_TxtInside->setFont(windowsFont(kTextFace, kTextPointSize));
    m_TxtInside->setAlignment(kHorizontalAlignments[kAlignLeft] | Qt::AlignVCenter);
    // The box of a step's time is 23 pixels wide; Qt's own 2-pixel inner margin on each side
    // would cut "固定" short.
    m_TxtInside->setTextMargins(-2, 0, -2, 0);
    // A disabled selector only greys its arrows; the box keeps its colours, as a box inside
    // a disabled container does.
    QPalette boxPalette = m_TxtInside->palette();
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Text, QPalette::Window})
        boxPalette.setColor(QPalette::Disabled, role, boxPalette.color(QPalette::Active, role));
    m_TxtInside->setPalette(boxPalette);
    m_boxPalette = boxPalette;

    m_udVertical = family.createSpinControl(this);
    m_udVertical->setObjectName(QStringLiteral("udVertical"));
    m_udVertical->setDirection(SpinControl::kStacked);
    m_udVertical->setMouseInterval(kSelectorMouseIntervalMs);
    // Brings the fresh control's value 50 down to 0 without a Change: the box stays empty
    // until the first change.
    m_udVertical->setMin(0);
    m_udVertical->setMax(0);
    connect(m_udVertical, &SpinControl::Change, this, &TextUpDown::spinChanged);
    // The arrows take the keyboard's focus for the whole selector: a screen reader knows them
    // as a spin box whose name the window gives.
    setAccessibleRole(m_udVertical, QAccessible::SpinBox);
    m_focusCue = new FocusCue(m_udVertical);
    connect(m_focusCue, &FocusCue::changed, this, &TextUpDown::showFocusLook);

    resize(kMinimumWidthPx, kMinimumHeightPx);
    layoutChildren();
}

void TextUpDown::showFocusLook()
{
    QPalette look = m_boxPalette;
    if (m_focusCue->shown()) {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            look.setColor(group, QPalette::Base, m_boxPalette.color(group, QPalette::Highlight));
            look.setColor(group,
                          QPalette::Text,
                          m_boxPalette.color(group, QPalette::HighlightedText));
        }
    }
    m_TxtInside->setPalette(look);
}

TextUpDown::~TextUpDown()
{
    // The arrows lose the focus while QWidget takes this selector apart, when it is no longer
    // a TextUpDown to show a focus look on.
    disconnect(m_focusCue, nullptr, this, nullptr);
}

QSize TextUpDown::sizeHint() const
{
    return {kMinimumWidthPx, kMinimumHeightPx};
}

QSize TextUpDown::minimumSizeHint() const
{
    return {kMinimumWidthPx, kMinimumHeightPx};
}

void TextUpDown::AddItem(const QString &text)
{
    m_List1.append(text);
    m_udVertical->setMax(m_List1.size());
}

int TextUpDown::value() const
{
    return static_cast<int>(m_udVertical->value());
}

void TextUpDown::setValue(int value)
{
    m_udVertical->setValue(value);
}

QString TextUpDown::text() const
{
    return m_TxtInside->text();
}

void TextUpDown::setText(const QString &text)
{
    const qsizetype position = m_List1.indexOf(text);
    if (position >= 0)
        m_udVertical->setValue(position);
    showValue();
}

void TextUpDown::setAlignment(int alignment)
{
    if (alignment < 0 || alignment >= static_cast<int>(kHorizontalAlignments.size()))
        return;
    m_alignment = alignment;
    m_TxtInside->setAlignment(kHorizontalAlignments[static_cast<std::size_t>(alignment)]
                              | Qt::AlignVCenter);
}

void TextUpDown::spinChanged()
{
    if (!showValue())
        emit valueChanged(value());
}

bool TextUpDown::showValue()
{
    const qint64 v = m_udVertical->value();
    const qint64 entries = m_List1.size();
    if (v >= entries)
        m_TxtInside->setText(QString::fromUtf8(m_family.overflowText));
    else if (v >= 0)
        m_TxtInside->setText(m_List1.at(v));

    if (m_family.leavesMin && v == m_udVertical->min()) {
        const qint64 before = m_udVertical->value();
        m_udVertical->setValue(1);
        // When 1 is out of reach (no entries yet) nothing moved and nothing was reported.
        return m_udVertical->value() != before;
    }
    if (m_family.minusOneShowsEmpty && v == kNoTime)
        m_TxtInside->clear();
    fitText();
    return false;
}

void TextUpDown::fitText()
{
    // A text wider than its box is drawn a little narrower rather than cut: "固定" in a step's
    // 23-pixel box needs about 24.
    constexpr int kNarrowestStretch = 75; // percent
    QFont font = windowsFont(kTextFace, kTextPointSize);
    const int needed = QFontMetrics(font).horizontalAdvance(m_TxtInside->text());
    const int room = m_TxtInside->contentsRect().width();
    if (needed > room && needed > 0 && room > 0)
        font.setStretch(std::max(kNarrowestStretch, room * 100 / needed));
    m_TxtInside->setFont(font);
    m_TxtInside->setCursorPosition(0);
}

void TextUpDown::resizeEvent(QResizeEvent *event)
{
    layoutChildren();
    QWidget::resizeEvent(event);
}

void TextUpDown::layoutChildren()
{
    const int spinWidth = m_udVertical->width();
    const QRect textBox(kTextBoxInsetPx,
                        kTextBoxInsetPx,
                        width() - spinWidth - 2 * kTextBoxInsetPx,
                        height() - 2 * kTextBoxInsetPx);
    m_TxtInside->setGeometry(textBox);
    fitText();
    // The box's right edge is left + width; the spin control keeps one pixel off it.
    m_udVertical->setGeometry(textBox.x() + textBox.width() + 1,
                              kSpinTopPx,
                              spinWidth,
                              height() - 2 * kSpinTopPx);
}

JRTextUpDown::JRTextUpDown(QWidget *parent)
    : TextUpDown(kTimeSelectorFamily, parent)
{}

JRTextUpDown_Cycle::JRTextUpDown_Cycle(QWidget *parent)
    : TextUpDown(kCountSelectorFamily, parent)
{}

QStringList timeSelectorEntries()
{
    constexpr int kHalfSecondSteps = 19; // 0.5 s … 9.5 s
    QStringList entries{QString()};
    for (int k = 1; k <= kHalfSecondSteps; ++k)
        entries.append(QString::number(k * 0.5, 'f', 1));
    entries.append(QStringLiteral("固定"));
    return entries;
}

QStringList countSelectorEntries()
{
    constexpr int kHighestCount = 20;
    QStringList entries;
    for (int count = 1; count <= kHighestCount; ++count)
        entries.append(QString::number(count));
    entries.append(QStringLiteral("連続点灯"));
    return entries;
}

namespace {

template<typename Selector>
Selector *createFilled(QWidget *parent, const QStringList &entries)
{
    auto *selector = new Selector(parent);
    for (const QString &entry : entries)
        selector->AddItem(entry);
    selector->setAlignment(TextUpDown::kAlignCentre);
    return selector;
}

} // namespace

JRTextUpDown *createTimeSelector(QWidget *parent)
{
    return createFilled<JRTextUpDown>(parent, timeSelectorEntries());
}

JRTextUpDown_Cycle *createCountSelector(QWidget *parent)
{
    return createFilled<JRTextUpDown_Cycle>(parent, countSelectorEntries());
}

} // namespace lumora
