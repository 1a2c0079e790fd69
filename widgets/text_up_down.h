#pragma once

// The time and repeat-count selectors: a read-only text box beside a self-drawn spin control
// whose value picks one of a hidden list of entry texts.

#include "widgets/focus_cue.h"

#include <QColor>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QLineEdit;

namespace lumora {

// What tells the two spin controls apart.
struct SpinFamily
{
    // -1 is the time selector's "no time" state, so its spin control lets it stand below Min.
    bool keepsMinusOne;
};

// A pair of arrow buttons that steps a whole-number value, with hover and pressed looks and
// auto-repeat while a button is held.
class SpinControl : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qint64 Value READ value WRITE setValue NOTIFY Change)
    Q_PROPERTY(qint64 Min READ min WRITE setMin)
    Q_PROPERTY(qint64 Max READ max WRITE setMax)
    Q_PROPERTY(qint64 SmallChange READ smallChange WRITE setSmallChange)
    Q_PROPERTY(int MouseInterval READ mouseInterval WRITE setMouseInterval)
    Q_PROPERTY(int Direction READ direction WRITE setDirection)
    Q_PROPERTY(QColor ArrowColor READ arrowColor WRITE setArrowColor)
    Q_PROPERTY(QColor BorderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(QColor FrontColor READ frontColor WRITE setFrontColor)
    Q_PROPERTY(QColor DownColor READ downColor WRITE setDownColor)
    Q_PROPERTY(QColor MouseHoverColor READ mouseHoverColor WRITE setMouseHoverColor)
    Q_PROPERTY(bool UnRefreshControl READ unRefreshControl WRITE setUnRefreshControl)
    Q_PROPERTY(QString SkinID READ skinID WRITE setSkinID)
    Q_PROPERTY(bool EnableTheme READ enableTheme WRITE setEnableTheme)
    Q_PROPERTY(int Increment READ increment WRITE setIncrement)
    Q_PROPERTY(bool Wrap READ wrap WRITE setWrap)

public:
    // Button looks, one per button (`upState`, `downState`).
    enum ButtonState { Normal = 0, Hover = 1, Pressed = 2 };
    Q_ENUM(ButtonState)

    // Direction values.
    static constexpr int kSideBySide = 0;
    static constexpr int kStacked = 1;

    static constexpr int kMinimumWidthPx = 15;
    static constexpr int kMinimumHeightPx = 17;
    static constexpr QColor kDisabledArrowColor{172, 168, 153};

    explicit SpinControl(const SpinFamily &family, QWidget *parent = nullptr);

    const SpinFamily &family() const { return m_family; }

    qint64 value() const { return m_value; }
    // Raises Change when the value, once kept in range, differs from the current one.
    void setValue(qint64 value);
    qint64 min() const { return m_min; }
    void setMin(qint64 min);
    qint64 max() const { return m_max; }
    void setMax(qint64 max);
    qint64 smallChange() const { return m_smallChange; }
    void setSmallChange(qint64 step) { m_smallChange = step; }
    int mouseInterval() const { return m_timer1.interval(); }
    void setMouseInterval(int intervalMs) { m_timer1.setInterval(intervalMs); }
    int direction() const { return m_direction; }
    void setDirection(int direction);

    QColor arrowColor() const { return m_arrowColor; }
    void setArrowColor(const QColor &colour);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &colour);
    QColor frontColor() const { return m_frontColor; }
    void setFrontColor(const QColor &colour);
    QColor downColor() const { return m_downColor; }
    void setDownColor(const QColor &colour);
    QColor mouseHoverColor() const { return m_mouseHoverColor; }
    void setMouseHoverColor(const QColor &colour);
    bool unRefreshControl() const { return m_unRefreshControl; }
    void setUnRefreshControl(bool on) { m_unRefreshControl = on; }

    // Kept for the hosts that set them; they change nothing.
    QString skinID() const { return m_skinID; }
    void setSkinID(const QString &id) { m_skinID = id; }
    bool enableTheme() const { return m_enableTheme; }
    void setEnableTheme(bool on) { m_enableTheme = on; }
    int increment() const { return m_increment; }
    void setIncrement(int increment) { m_increment = increment; }
    bool wrap() const { return false; }
    void setWrap(bool) {}

    ButtonState upState() const { return m_upState; }
    ButtonState downState() const { return m_downState; }
    bool isRepeating() const { return m_timer1.isActive(); }

    // One tick of the auto-repeat timer; public so that tests can count ticks instead of
    // waiting for them.
    void repeatTick();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void Change(qint64 value);
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void KeyPress(const QString &text);
    void KeyUp(int key, Qt::KeyboardModifiers modifiers);
    // Once each time the pointer comes to rest on the control.
    void MouseHover();
    void MouseLeave();
    // towardsUser is true when the wheel turns towards the user; the value stays as it is.
    void MouseWheel(bool towardsUser);
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint position);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint position);
    void MouseDblClick(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint position);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    qint64 keptInRange(qint64 value) const;
    void keepInRange();
    void stepBy(qint64 delta);
    void trackPointer(QPoint position);
    void pointerLeft();
    void refresh();

    const SpinFamily &m_family;
    qint64 m_value = 50;
    qint64 m_min = 0;
    qint64 m_max = 100;
    qint64 m_smallChange = 1;
    int m_direction = kStacked;
    QColor m_arrowColor{Qt::black};
    QColor m_borderColor{128, 128, 255};
    QColor m_frontColor{191, 208, 240};
    QColor m_downColor{141, 158, 190};
    QColor m_mouseHoverColor{Qt::white};
    bool m_unRefreshControl = false;
    QString m_skinID;
    bool m_enableTheme = false;
    int m_increment = 0;

    ButtonState m_upState = Normal;
    ButtonState m_downState = Normal;
    bool m_pointerInside = false;
    bool m_hoverRaised = false;
    QTimer m_timer1;
};

// The step time selector's spin control.
class xpUpDown : public SpinControl
{
    Q_OBJECT
public:
    explicit xpUpDown(QWidget *parent = nullptr);
};

// The repeat count selector's spin control.
class xpUpDown_Cycle : public SpinControl
{
    Q_OBJECT
public:
    explicit xpUpDown_Cycle(QWidget *parent = nullptr);
};

// What tells the two selectors apart.
struct SelectorFamily
{
    SpinControl *(*createSpinControl)(QWidget *parent);
    // Shown at and past the position after the last entry (Max is the number of entries).
    const char *overflowText;
    // The time selector's entry 0 is the empty text, which a pupil never chooses: arriving
    // at Min moves on to 1.
    bool leavesMin;
    bool minusOneShowsEmpty;
};

// A read-only text box beside a spin control; the value is a position in a hidden list of
// entries and the box shows the entry at that position.
class TextUpDown : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int Value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(int Alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(int ListIndex READ listIndex)

public:
    // Alignment values.
    static constexpr int kAlignLeft = 0;
    static constexpr int kAlignRight = 1;
    static constexpr int kAlignCentre = 2;

    static constexpr int kMinimumWidthPx = 44;
    static constexpr int kMinimumHeightPx = 18;

    TextUpDown(const SelectorFamily &family, QWidget *parent = nullptr);
    ~TextUpDown() override;

    // Max follows the number of entries, so the position after the last entry is reachable
    // and shows the overflow text.
    void AddItem(const QString &text);
    const QStringList &List1() const { return m_List1; }

    int value() const;
    void setValue(int value);
    QString text() const;
    // Selects the first entry equal to the text; a text that is no entry leaves the value.
    void setText(const QString &text);
    int alignment() const { return m_alignment; }
    void setAlignment(int alignment);
    int listIndex() const { return -1; }

    QLineEdit *TxtInside() const { return m_TxtInside; }
    SpinControl *udVertical() const { return m_udVertical; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Mirrors the spin control's Change once the shown value has settled: the time
    // selector's passing visit to 0 on its way to 1 is not reported.
    void valueChanged(int value);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void spinChanged();
    // With the keyboard's focus on its arrows, the box shows its entry as selected text, so a
    // pupil sees which time the arrow keys change.
    void showFocusLook();
    // Shows the entry of the current value; true when the value had to move on, in which
    // case the move has shown (and reported) the value already.
    bool showValue();
    void fitText();
    void layoutChildren();

    const SelectorFamily &m_family;
    QLineEdit *m_TxtInside = nullptr;
    SpinControl *m_udVertical = nullptr;
    QStringList m_List1;
    int m_alignment = kAlignLeft;
    FocusCue *m_focusCue = nullptr;
    QPalette m_boxPalette;
};

// The step time selector: "", "0.5" … "9.5", "固定".
class JRTextUpDown : public TextUpDown
{
    Q_OBJECT
public:
    explicit JRTextUpDown(QWidget *parent = nullptr);
};

// The repeat count selector: "1" … "20", "連続点灯".
class JRTextUpDown_Cycle : public TextUpDown
{
    Q_OBJECT
public:
    explicit JRTextUpDown_Cycle(QWidget *parent = nullptr);
};

// The 21 entries of a step time selector: the empty text (no time), 0.5 s to 9.5 s in halves,
// and "固定".
QStringList timeSelectorEntries();
// The 21 entries of a repeat count selector: "1" to "20" and "連続点灯".
QStringList countSelectorEntries();

// Selectors filled and centred the way the windows use them.
JRTextUpDown *createTimeSelector(QWidget *parent = nullptr);
JRTextUpDown_Cycle *createCountSelector(QWidget *parent = nullptr);

} // namespace lumora
