#pragma once

// How our self-drawn controls show themselves to assistive technology. Qt describes its own
// buttons, sliders and boxes to a screen reader; a picture that acts as a button or a slider is
// to Qt only a picture, and a screen reader would read it as nothing at all. A control made here
// says which kind of control it is, and Qt's accessibility then reads its role, its state and,
// for a slider or a spin box, its value from it.

#include <QAccessible>
#include <QWidget>

namespace lumora {

// Gives `control` the role a screen reader announces: Button, CheckBox, Slider or SpinBox. A
// Slider or SpinBox reads its number from the control's Value, Min and Max properties; pressing
// it from assistive technology is the control's own Space key.
void setAccessibleRole(QWidget *control, QAccessible::Role role);

// The checked state of a CheckBox control, told to assistive technology when it changes.
void setAccessibleChecked(QWidget *control, bool checked);

// Hands a sentence that otherwise shows only as a picture to assistive technology: it becomes
// the description of `about` (read with it), and the screen reader is told it changed.
void announceToAssistiveTechnology(QWidget *about, const QString &sentence);

} // namespace lumora
