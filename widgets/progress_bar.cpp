/*
 * Draws the transfer window's progress bar. A one-pixel border in the palette's Dark colour
 * surrounds an area filled from the left with FillColor, in proportion to Value within Min..Max,
 * and with BackColor for the rest. Each setter checks only the value it sets and schedules a
 * repaint when it takes it.
 */
#include "widgets/progress_bar.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

// The thin border around the bar.
constexpr int kBorderWidthPx = 1;

} // namespace

progress::progress(QWidget *parent)
    : QWidget(parent)
{
    // Qt need not clear the background first, as paintEvent paints the border and both parts of
    // the bar itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool progress::setMin(int n)
{
    if (n < 0 || n >= m_max)
        return false;
    m_min = n;
    update();
    return true;
}

bool progress::setMax(int n)
{
    if (n <= m_min || n >= kMaxLimit)
        return false;
    m_max = n;
    update();
    return true;
}

bool progress::setValue(int n)
{
    if (n < m_min || n > m_max)
        return false;
    m_value = n;
    update();
    return true;
}

void progress::setBackColor(const QColor &colour)
{
    m_backColor = colour;
    update();
}

void progress::setFillColor(const QColor &colour)
{
    m_fillColor = colour;
    update();
}

QRect progress::barArea() const
{
    return rect().adjusted(kBorderWidthPx, kBorderWidthPx, -kBorderWidthPx, -kBorderWidthPx);
}

int progress::filledWidth() const
{
    const int width = std::max(0, barArea().width());
    // Value may lie outside Min..Max after the range was moved under it; the bar cannot show
    // more than full or less than empty.
    const double share = std::clamp(double(m_value - m_min) / double(m_max - m_min), 0.0, 1.0);
    // The rounding is to the nearest pixel, halves up: Min 0, Max 100, Value 33 and a width of 98
    // give 32.34 + 0.5, floored to 32.
    return int(std::floor(share * width + 0.5));
}

void progress::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen outline reaches one pixel past the rectangle's right and bottom, so
    // shrinking by one puts the border on the widget's last column and row.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    const QRect bar = barArea();
    if (bar.isEmpty())
        return;
    const int filled = filledWidth();
    // A fill of 0 gives an empty rectangle here, and a full fill gives an empty BackColor
    // rectangle below, so neither end draws stray pixels.
    painter.fillRect(QRect(bar.left(), bar.top(), filled, bar.height()), m_fillColor);
    painter.fillRect(QRect(bar.left() + filled, bar.top(), bar.width() - filled, bar.height()),
                     m_backColor);
}

} // namespace lumora
