#pragma once

#include <QColor>
#include <QWidget>

namespace lumora {

// The horizontal progress bar of the transfer window: a bordered bar filled in proportion.
//
// Min, Max and Value are taken only while 0 <= Min < Max < 65535 and Min <= Value <= Max would
// hold; a refused setting changes nothing and is never clamped. The setters return whether
// they took the value. The range checks look only at the value being set, so a Max set below
// the current Value is taken and Value keeps its number until it is set again; the bar then
// shows itself full (or empty for a Value below Min).
class progress : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int Min READ min WRITE setMin)
    Q_PROPERTY(int Max READ max WRITE setMax)
    Q_PROPERTY(int Value READ value WRITE setValue)
    Q_PROPERTY(QColor BackColor READ backColor WRITE setBackColor)
    Q_PROPERTY(QColor FillColor READ fillColor WRITE setFillColor)

public:
    // Max stays below this: the bar's range is a 16-bit quantity.
    static constexpr int kMaxLimit = 65535;
    static constexpr QColor kDefaultBackColor{0, 128, 0};
    static constexpr QColor kDefaultFillColor{192, 255, 255};

    explicit progress(QWidget *parent = nullptr);

    int min() const { return m_min; }
    // Taken only when 0 <= n < Max.
    bool setMin(int n);

    int max() const { return m_max; }
    // Taken only when Min < n < 65535.
    bool setMax(int n);

    int value() const { return m_value; }
    // Taken only when Min <= n <= Max.
    bool setValue(int n);

    QColor backColor() const { return m_backColor; }
    void setBackColor(const QColor &colour);

    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor &colour);

    // The area inside the border; the filled part starts at its left.
    QRect barArea() const;
    // How many pixels of the bar area's width are filled for the current settings.
    int filledWidth() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_min = 0;
    int m_max = 100;
    int m_value = 0;
    QColor m_backColor = kDefaultBackColor;
    QColor m_fillColor = kDefaultFillColor;
};

} // namespace lumora
