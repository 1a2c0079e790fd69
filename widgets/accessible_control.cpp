#include "widgets/accessible_control.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QVariant>

namespace lumora {

namespace {

const char *const kRoleProperty = "lumoraAccessibleRole";
const char *const kCheckedProperty = "lumoraAccessibleChecked";

// A self-drawn control as assistive technology sees it: Qt's own description of a widget (name,
// description, focus and enabled states, geometry), with the role it was given, its checked
// state, its press action and its number.
class AccessibleControl : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    AccessibleControl(QWidget *control, QAccessible::Role role)
        : QAccessibleWidget(control, role)
    {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const QVariant checked = widget()->property(kCheckedProperty);
        if (role() == QAccessible::CheckBox) {
            state.checkable = true;
            state.checked = checked.toBool();
        }
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface && hasValue())
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (!hasValue() && widget()->isEnabled())
            names.prepend(pressAction());
        if (hasValue() && widget()->isEnabled())
            names << increaseAction() << decreaseAction();
        return names;
    }

    void doAction(const QString &name) override
    {
        // Assistive technology presses the control the way the keyboard does, so both go
        // through the one gesture the control already has.
        if (name == pressAction())
            sendKey(Qt::Key_Space);
        else if (name == increaseAction())
            sendKey(Qt::Key_Up);
        else if (name == decreaseAction())
            sendKey(Qt::Key_Down);
        else
            QAccessibleWidget::doAction(name);
    }

    QVariant currentValue() const override
    {
        // A selector showing nothing keeps a value below its range for itself; a screen reader
        // is told the range's start, not a number the pupil can never choose.
        const QVariant value = widget()->property("Value");
        const QVariant minimum = minimumValue();
        if (minimum.isValid() && value.toLongLong() < minimum.toLongLong())
            return minimum;
        return value;
    }
    void setCurrentValue(const QVariant &value) override { widget()->setProperty("Value", value); }
    QVariant maximumValue() const override { return widget()->property("Max"); }
    QVariant minimumValue() const override { return widget()->property("Min"); }
    QVariant minimumStepSize() const override { return 1; }

private:
    bool hasValue() const
    {
        return role() == QAccessible::Slider || role() == QAccessible::SpinBox;
    }

    void sendKey(Qt::Key key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "");
        QCoreApplication::sendEvent(widget(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &release);
    }
};

QAccessibleInterface *describeControl(const QString &, QObject *object)
{
    auto *control = qobject_cast<QWidget *>(object);
    if (!control)
        return nullptr;
    const QVariant role = control->property(kRoleProperty);
    if (!role.isValid())
        return nullptr;
    return new AccessibleControl(control, static_cast<QAccessible::Role>(role.toInt()));
}

} // namespace

void setAccessibleRole(QWidget *control, QAccessible::Role role)
{
    static const bool installed = [] {
        QAccessible::installFactory(describeControl);
        return true;
    }();
    (void) installed;
    control->setProperty(kRoleProperty, int(role));
}

void setAccessibleChecked(QWidget *control, bool checked)
{
    const QVariant before = control->property(kCheckedProperty);
    control->setProperty(kCheckedProperty, checked);
    if (before.isValid() && before.toBool() == checked)
        return;
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(control, changed);
    QAccessible::updateAccessibility(&event);
}

void announceToAssistiveTechnology(QWidget *about, const QString &sentence)
{
    // Qt raises DescriptionChanged itself, which is what a screen reader listens for.
    about->setAccessibleDescription(sentence);
}

} // namespace lumora
