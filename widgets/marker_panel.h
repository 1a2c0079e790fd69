#pragma once

#include "widgets/focus_cue.h"

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace lumora {

// The repeat marker panel above each step: an empty rounded frame, or the marker picture.
//
// The panel keeps no program data; the window keeps each step's mark text beside it.
//
// Drag and drop: the panel neither accepts nor handles drag events. A window that wants a
// panel as a drop target calls setAcceptDrops(true) on it and watches QEvent::DragEnter,
// DragMove and Drop with an event filter (or a subclass); the panel leaves those events
// unaccepted, so whatever the window decides stands.
class Panel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QPixmap Picture READ picture WRITE setPicture)
    Q_PROPERTY(QColor FillColor READ fillColor WRITE setFillColor)
    Q_PROPERTY(QColor BackColor READ backColor WRITE setBackColor)
    Q_PROPERTY(QPixmap Image READ image WRITE setImage)

public:
    // The size of every panel in the main window's strip, in pixels.
    static constexpr QSize kEditorSize{22, 21};

    explicit Panel(QWidget *parent = nullptr);

    // The system window colour: what a new panel is filled with, and what the window puts
    // back into the frame whenever it changes a panel's marker.
    static QColor systemWindowColour();

    // The marker picture; a null pixmap (no picture, or one without content) shows the frame.
    QPixmap picture() const { return m_picture; }
    void setPicture(const QPixmap &picture);
    // Whether the marker picture is on show (and the frame hidden).
    bool showsPicture() const { return !m_picture.isNull(); }

    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor &colour);

    QColor backColor() const { return m_backColor; }
    void setBackColor(const QColor &colour);

    // The background picture of the panel's own surface, drawn unscaled from its top left.
    QPixmap image() const { return m_image; }
    void setImage(const QPixmap &image);

    // The picture area: the whole panel but its 1-pixel rim. Mouse positions are given in it.
    QRect imageArea() const;

    QSize sizeHint() const override { return kEditorSize; }

signals:
    void DblClick();
    // position is within the picture area (its top left is 0, 0).
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint position);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint position);
    // A key pressed while the panel has the focus; taken by the panel when `taken` is set.
    void KeyDown(int key, Qt::KeyboardModifiers shift, bool *taken);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPoint toImageArea(const QMouseEvent *event) const;

    QPixmap m_picture;
    QColor m_fillColor;
    QColor m_backColor;
    QPixmap m_image;
    // Buttons pressed inside the picture area: their release is reported even when the pointer
    // has left it, as the press was.
    Qt::MouseButtons m_pressedInside;
    FocusCue *m_focusCue;
};

} // namespace lumora
