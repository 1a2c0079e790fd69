#pragma once

#include <QAbstractButton>
#include <QColor>

namespace lumora {

// A colour lightened (fraction > 0) or darkened (fraction < 0) by fraction × 255 on each of red,
// green and blue, clamped to 0..255; the shades of the raised look are all made this way.
QColor shadeColour(const QColor &base, double fraction);

// The push button of the editor's dialog windows, drawing itself in the raised look (style 2) or
// the flat look (style 13).
class Button2 : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(int ButtonStyle READ buttonStyle WRITE setButtonStyle)
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(QColor BackColor READ backColor WRITE setBackColor RESET resetBackColor)
    Q_PROPERTY(QColor ForeColor READ foreColor WRITE setForeColor RESET resetForeColor)
    Q_PROPERTY(
        QColor ForeColorHover READ foreColorHover WRITE setForeColorHover RESET resetForeColorHover)
    Q_PROPERTY(bool ShowFocusRect READ showFocusRect WRITE setShowFocusRect)

public:
    // The looks the editor uses; any other value draws as the raised look.
    static constexpr int kRaisedStyle = 2;
    static constexpr int kFlatStyle = 13;
    static constexpr int kDefaultStyle = 1;

    // What the pointer and the keyboard are doing to the button.
    enum class DrawState { Normal, Hot, Pressed };
    Q_ENUM(DrawState)

    explicit Button2(QWidget *parent = nullptr);

    int buttonStyle() const { return m_buttonStyle; }
    void setButtonStyle(int style);

    // Unset colours follow the palette, so a theme change reaches them.
    QColor backColor() const;
    void setBackColor(const QColor &colour);
    void resetBackColor();
    QColor foreColor() const;
    void setForeColor(const QColor &colour);
    void resetForeColor();
    QColor foreColorHover() const;
    void setForeColorHover(const QColor &colour);
    void resetForeColorHover();

    bool showFocusRect() const { return m_showFocusRect; }
    void setShowFocusRect(bool show);

    DrawState drawState() const;
    bool isHot() const { return m_hot; }

    QSize sizeHint() const override;

signals:
    void pointerEntered();
    void pointerLeft();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setHot(bool hot);
    QColor greyTextColour() const;
    QColor captionColour() const;
    void paintRaised(QPainter &painter) const;
    void paintFlat(QPainter &painter) const;
    void paintCaption(QPainter &painter) const;

    int m_buttonStyle = kDefaultStyle;
    QColor m_backColor;
    QColor m_foreColor;
    QColor m_foreColorHover;
    bool m_showFocusRect = false;
    bool m_hot = false;
    bool m_spaceHeld = false;
    bool m_focusedByMouse = false;
};

} // namespace lumora
