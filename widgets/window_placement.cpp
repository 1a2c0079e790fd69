/*
 * Works out where windows go on a screen. Clamping a span on one axis underlies keeping a frame
 * inside an area, centring, and placing two windows side by side. fitOntoScreen first shrinks a
 * shown window and then moves it, using the same clamp. Everything except fitOntoScreen is
 * arithmetic on rectangles.
 */
#include "widgets/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace lumora {

namespace {

// One axis: the start of a span of `length` that wants to begin at `wanted`, kept within
// [`low`, `low + room`); the low end wins when the span is longer than the room.
int keepSpanInside(int wanted, int length, int low, int room)
{
    // The min pulls the start back so the end fits, and the max keeps it no earlier than low. With
    // low 0 and room 1024, wanted 900 and length 300 give min(900, 724) = 724, while length 1200
    // gives max(0, -176) = 0.
    return std::max(low, std::min(wanted, low + room - length));
}

int centred(int length, int low, int room)
{
    return keepSpanInside(low + (room - length) / 2, length, low, room);
}

} // namespace

QPoint keepInside(const QRect &wanted, const QRect &available)
{
    return {keepSpanInside(wanted.left(), wanted.width(), available.left(), available.width()),
            keepSpanInside(wanted.top(), wanted.height(), available.top(), available.height())};
}

SideBySide placeSideBySide(QSize first, QSize second, int gap, const QRect &available)
{
    const int across = first.width() + gap + second.width();
    SideBySide placement;
    if (across <= available.width()) {
        const int left = available.left() + (available.width() - across) / 2;
        const int top = centred(std::max(first.height(), second.height()),
                                available.top(),
                                available.height());
        placement.first = {left, top};
        placement.second = {left + first.width() + gap, top};
    } else {
        placement.first = {available.left(),
                           centred(first.height(), available.top(), available.height())};
        // right() + 1 is the area's end, so the second window's right edge meets it; the clamp
        // keeps its left edge on the area when it is wider than the area.
        placement.second = {keepSpanInside(available.right() + 1 - second.width(),
                                           second.width(),
                                           available.left(),
                                           available.width()),
                            centred(second.height(), available.top(), available.height())};
    }
    // These clamps handle a single window that is itself larger than the area.
    placement.first = keepInside(QRect(placement.first, first), available);
    placement.second = keepInside(QRect(placement.second, second), available);
    return placement;
}

void fitOntoScreen(QWidget &window)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QSize excess = window.frameGeometry().size() - available.size();
    if (excess.width() > 0 || excess.height() > 0) {
        // Only the positive parts of the excess shrink the window. The minimum size still wins, so
        // the window may stay larger than the area and then just keep its top-left on it.
        const QSize smaller = window.size() - excess.expandedTo(QSize(0, 0));
        window.resize(smaller.expandedTo(window.minimumSize()));
    }
    const QRect frame = window.frameGeometry();
    const QPoint topLeft = keepInside(frame, available);
    // Shifts pos() by the frame's offset, so the frame moves exactly onto topLeft.
    if (topLeft != frame.topLeft())
        window.move(window.pos() + (topLeft - frame.topLeft()));
}

} // namespace lumora
