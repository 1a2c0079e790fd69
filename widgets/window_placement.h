#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace lumora {

// Where a window whose frame would be `wanted` goes so that it lies on `available` (a screen's
// area without panels and docks), moved as little as possible. A window larger than the area
// keeps its top-left corner on it, where its title bar and menus are.
QPoint keepInside(const QRect &wanted, const QRect &available);

// The editor and the window beside it (the virtual light), each given by its frame size.
struct SideBySide
{
    QPoint first;
    QPoint second;
};
// Both side by side, `gap` apart, centred together on `available` when they fit across it; on a
// narrower screen (a 1024-pixel projector) the first at the left edge and the second at the
// right edge, over the first's right part, so that every control of both can still be reached.
SideBySide placeSideBySide(QSize first, QSize second, int gap, const QRect &available);

// Makes all of `window`'s frame lie on the available geometry of the screen it is on: smaller
// where it is larger than that and may be resized, then moved onto it. Call it once the window is
// shown, when its frame is known.
void fitOntoScreen(QWidget &window);

} // namespace lumora
