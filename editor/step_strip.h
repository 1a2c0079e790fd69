#pragma once

#include "editor/editor_controls.h"
#include "model/light_program.h"

#include <QRect>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QScrollBar;
class QWheelEvent;

namespace lumora {

class JRTextUpDown;
class Panel;

// The control program's strip: the 24 steps side by side, each with its repeat marker panel
// above, its number, its colour picture and its time below, in a viewport that scrolls sideways.
//
// The strip shows a program and reports what the pupil does to it, by mouse or by keyboard, as
// the same gestures; the window decides what a gesture does to the program. Moving along the
// strip is the strip's own business: the arrows go from step to step and between a step's
// parts, and the part with the keyboard's focus is always scrolled into sight.
class StepStrip : public QWidget
{
    Q_OBJECT

public:
    enum class Part { Marker, Picture, Time };

    // Where the strip lies in the window's client area.
    static constexpr QRect kGeometry{148, 116, 458, 138};

    explicit StepStrip(QWidget *parent = nullptr);

    // Whether a drop of `tile` on a part of `step` is refused, and why, in a pupil's words.
    using DropRule = std::function<QString(int step, const std::optional<TileRef> &tile)>;
    void setDropRules(DropRule onPicture, DropRule onMarker);

    // Shows every step of `program`: colour, time, repeat mark, and each part's spoken name.
    void showSteps(const LightProgram &program);
    // Only the spoken names, after a gesture the controls already show (a time spun).
    void nameSteps(const LightProgram &program);

    DropPicture *picture(int step) const { return m_pictures[step]; }
    Panel *marker(int step) const { return m_markers[step]; }
    JRTextUpDown *time(int step) const { return m_times[step]; }
    QWidget *content() const { return m_content; }
    QScrollBar *scrollBar() const { return m_scroll; }

    // The step the keyboard was last on in the strip, step 1 at first.
    int cursor() const { return m_cursor; }
    // Gives a part the keyboard's focus; a step without a colour has no time, so its picture
    // takes it instead. A step outside the strip changes nothing.
    void focusPart(Part part, int step);
    // The widgets in the order Tab takes them: per step its marker, picture and time, then the
    // scroll bar.
    QList<QWidget *> tabOrder() const;
    // Whether a time's arrow is held down and spinning: its change is not yet one step.
    bool timeSpinning() const;

signals:
    // A drop the part's rule takes, and the rule's verdict while a tile passes over a part.
    void dropped(lumora::StepStrip::Part part, int step, std::optional<lumora::TileRef> tile);
    void dragJudged(const QString &refusal);
    void pressed(lumora::StepStrip::Part part,
                 int step,
                 Qt::MouseButton button,
                 QPoint globalPosition);
    void markerDoubleClicked(int step);
    // A gesture key on a marker or a picture: Activate, Cancel, Clear or Menu.
    void keyGesture(lumora::StepStrip::Part part, int step, lumora::KeyGesture gesture);
    // A time the pupil changed; `settled` unless an arrow is still held and spinning.
    void timeChanged(int step, int value, bool settled);
    // A held arrow let go: the spun time is now one step.
    void timeSpinEnded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    // A wheel or a touch pad's swipe over the strip scrolls it sideways.
    void scrollByWheel(const QWheelEvent &wheel);
    void scrollIntoView(QWidget *part);
    // Moves along the strip from `part` of `step`; false for a key that is not a move.
    bool move(Part part, int step, KeyGesture gesture);
    bool markerEvent(int step, QEvent *event);

    DropRule m_pictureRule;
    DropRule m_markerRule;
    std::array<Panel *, kStepCount> m_markers{};
    std::array<DropPicture *, kStepCount> m_pictures{};
    std::array<JRTextUpDown *, kStepCount> m_times{};
    QWidget *m_content = nullptr;
    QScrollBar *m_scroll = nullptr;
    bool m_showing = false;
    int m_cursor = 0;
    // The part of a single step the wheel has turned or the pad has swiped but not yet scrolled.
    double m_wheelStepsPending = 0;
};

} // namespace lumora

Q_DECLARE_METATYPE(lumora::StepStrip::Part)
