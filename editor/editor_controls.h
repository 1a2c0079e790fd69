#pragma once

// The small picture controls the main window is built from: tiles that are dragged, pictures
// that take drops, picture buttons, switch buttons and the rounded frames.

#include "model/drop_rules.h"
#include "widgets/focus_cue.h"
#include "widgets/picture_button.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class QDragMoveEvent;
class QMimeData;

namespace lumora {

// What a key means on the pictures a pupil composes with: the same few gestures on a tile, a step,
// a marker panel or a condition cell.
enum class KeyGesture {
    Activate, // Space or Enter: pick a tile up, put it down, open what the place opens
    Cancel,   // Escape: put a carried tile back
    Clear,    // Delete or Backspace: empty the place
    Menu,     // the Menu key or Shift+F10: the place's menu
    Left,
    Right,
    Up,
    Down,
};
std::optional<KeyGesture> keyGestureOf(int key, Qt::KeyboardModifiers modifiers);

// Drag data of our tiles; any other drag reads as no tile.
QMimeData *tileMimeData(const TileRef &tile);
std::optional<TileRef> tileFromMimeData(const QMimeData *data);

// A palette or light tile: a picture that starts a drag when pressed with the left button,
// showing its own drag image. From the keyboard it is picked up instead (the window decides what
// that means); while carried it shows lifted out of the palette.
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
    // Whether a tile is being carried now, from the press until the drop or the cancel.
    static bool isDragging() { return s_dragsUnderway > 0; }

    // Picked up from the keyboard and not yet put down.
    void setCarried(bool carried);
    bool isCarried() const { return m_carried; }

signals:
    void keyGesture(lumora::KeyGesture gesture);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static inline int s_dragsUnderway = 0;

    bool m_carried = false;

    TileRef m_tile;
    QString m_dragArtwork;
    QSize m_dragSize;
    FocusCue *m_focusCue;
};

// Whether a place takes a drag: an empty text where the drop would be taken, otherwise why not,
// in words a pupil reads. The same rule answers while the tile is dragged over the place and
// when it is dropped, so the cursor never promises a drop that then does nothing.
using DropRule = std::function<QString(const std::optional<TileRef> &tile)>;

// Takes the drag where `refusal` is empty; otherwise ignores it, which shows the no-drop cursor.
void answerDrag(QDragMoveEvent *event, const QString &refusal);

// A picture that takes drops and reports presses: the step pictures and the condition cells.
// Without a rule it takes every drag.
class DropPicture : public QLabel
{
    Q_OBJECT

public:
    explicit DropPicture(QWidget *parent = nullptr);

    void setDropRule(DropRule rule) { m_rule = std::move(rule); }

signals:
    // A drop the rule takes.
    void dropped(std::optional<lumora::TileRef> tile);
    // The rule's answer for a drag over the picture, and for a drop it refuses.
    void dragJudged(const QString &refusal);
    void pressed(Qt::MouseButton button, QPoint globalPosition);
    void keyGesture(lumora::KeyGesture gesture);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString refusalFor(const QMimeData *data) const;

    DropRule m_rule;
    FocusCue *m_focusCue;
};

// One half of a sensor's on/off switch. The half that is the switch's state is lit and pressed
// in, the other dark, so the state shows at a glance; a half also lights while a mouse button
// is held on it. Any mouse button's release over it clicks.
//
// To the keyboard and a screen reader the two halves are one switch: the "on" half takes the
// focus for both, is a check box whose name says the state, and Space or Enter on it asks for the
// switch to be turned over (keyboardToggle).
class SwitchButton : public QAbstractButton
{
    Q_OBJECT

public:
    SwitchButton(const QPixmap &dark, const QPixmap &lit, QWidget *parent = nullptr);

    // Makes `on` and `off` one switch called `sensor` (such as "音センサー").
    static void pair(SwitchButton *on, SwitchButton *off, const QString &sensor);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool isHeld() const { return m_held; }
    // The picture the button shows now.
    const QPixmap &pixmap() const { return isLit() ? m_lit : m_dark; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

signals:
    void keyboardToggle();

private:
    bool isLit() const { return m_selected || m_held || isDown(); }
    // The switch's name as a screen reader says it, with its state.
    void nameSwitch();

    QString m_sensor;
    SwitchButton *m_other = nullptr;
    bool m_isOnHalf = false;
    QPixmap m_dark;
    QPixmap m_lit;
    bool m_selected = false;
    bool m_held = false;
    FocusCue *m_focusCue;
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
