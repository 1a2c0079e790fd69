#pragma once

// The small picture controls the main window is built from: tiles that are dragged, pictures
// that take drops, picture buttons, switch buttons and the rounded frames.

#include "widgets/picture_button.h"

#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <optional>

class QMimeData;

namespace lumora {

// A tile the pupil drags: one of the palette tiles `picLed`(0..9) (eight colours, repeat
// start, repeat end) or one of the light tiles `picLedA`(0..3).
struct TileRef
{
    enum class Family { Palette, Light };

    Family family = Family::Palette;
    int index = 0;

    friend bool operator==(const TileRef &, const TileRef &) = default;
};

constexpr int kRepeatStartTile = 8;
constexpr int kRepeatEndTile = 9;

// Drag data of our tiles; any other drag reads as no tile.
QMimeData *tileMimeData(const TileRef &tile);
std::optional<TileRef> tileFromMimeData(const QMimeData *data);

// A palette or light tile: a picture that starts a drag when pressed with the left button,
// showing its own drag image.
class DragTile : public QLabel
{
    Q_OBJECT

public:
    DragTile(const TileRef &tile, QWidget *parent = nullptr);

    const TileRef &tile() const { return m_tile; }
    // The picture that follows the pointer while dragging: drawn at the first drag, not at
    // start-up, since most tiles are never dragged in a lesson.
    void setDragArtwork(const QString &name, const QSize &size)
    {
        m_dragArtwork = name;
        m_dragSize = size;
    }
    QPixmap dragImage() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    TileRef m_tile;
    QString m_dragArtwork;
    QSize m_dragSize;
};

// A picture that takes drops and reports presses: the step pictures and the condition cells.
// Every drop is reported, ours or not, because a drop of anything counts as an edit.
class DropPicture : public QLabel
{
    Q_OBJECT

public:
    explicit DropPicture(QWidget *parent = nullptr);

signals:
    void dropped(std::optional<lumora::TileRef> tile);
    void pressed(Qt::MouseButton button, QPoint globalPosition);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

// An on or off button of a sensor switch: the raised picture, and the pressed picture while a
// mouse button is held on it. Any button's release over it clicks.
class SwitchButton : public QLabel
{
    Q_OBJECT

public:
    SwitchButton(const QPixmap &raised, const QPixmap &pressed, QWidget *parent = nullptr);

    bool isHeld() const { return m_held; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPixmap m_raised;
    QPixmap m_pressed;
    bool m_held = false;
};

// A white-bordered rounded rectangle filled with the colour behind it.
class RoundedFrame : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A straight line in the system window colour, one pixel wide.
class RuleLine : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace lumora

Q_DECLARE_METATYPE(std::optional<lumora::TileRef>)
