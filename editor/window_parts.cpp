/*
 * Builds the plain widgets the editor window is drawn with: white-text captions, pictures pinned
 * to the top left, rule lines and filled backgrounds. Each is created as a child of the given
 * parent and placed at a fixed geometry, so Qt's parent ownership frees them with it.
 */
#include "editor/window_parts.h"

#include "editor/editor_controls.h"
#include "widgets/artwork.h"
#include "widgets/fonts.h"

#include <QLabel>
#include <QPalette>

namespace lumora {

QLabel *caption(QWidget *parent,
                const QString &text,
                const QRect &geometry,
                double points,
                Qt::Alignment alignment)
{
    auto *label = new QLabel(text, parent);
    label->setFont(japaneseFont(points));
    label->setAlignment(alignment);
    label->setGeometry(geometry);
    // The palette is copied, changed and set back because setPalette replaces it whole. Only
    // WindowText is changed, so the other roles stay as they were.
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(colours);
    return label;
}

QLabel *picture(QWidget *parent, const QPixmap &pixmap, const QRect &geometry)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setPixmap(pixmap);
    label->setGeometry(geometry);
    return label;
}

void setBackground(QWidget *widget, const QColor &colour)
{
    // Without auto-fill, the Window colour is set but never painted behind the widget.
    widget->setAutoFillBackground(true);
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Window, colour);
    widget->setPalette(colours);
}

RuleLine *rule(QWidget *parent, const QRect &geometry)
{
    auto *line = new RuleLine(parent);
    line->setGeometry(geometry);
    return line;
}

QPixmap tilePicture(const char *name)
{
    // The name is read as Latin-1. Every tile picture is asked for at kTileSize, 46×46.
    return artworkPixmap(QString::fromLatin1(name), kTileSize);
}

} // namespace lumora
