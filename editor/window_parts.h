#pragma once

// The plain parts the editor window is drawn with: white captions, pictures, rule lines and
// backgrounds, shared by the window and the classes that build its areas.

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

class QLabel;
class QWidget;

namespace lumora {

class RuleLine;

// The window's dark blue, behind everything that is not the strip.
inline const QColor kWindowBackground(17, 62, 140);
// The palette, step and light tiles.
inline constexpr QSize kTileSize(46, 46);

QLabel *caption(QWidget *parent,
                const QString &text,
                const QRect &geometry,
                double points = 9.75,
                Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);
QLabel *picture(QWidget *parent, const QPixmap &pixmap, const QRect &geometry);
void setBackground(QWidget *widget, const QColor &colour);
RuleLine *rule(QWidget *parent, const QRect &geometry);
// A tile's picture at the tiles' size.
QPixmap tilePicture(const char *name);

} // namespace lumora
