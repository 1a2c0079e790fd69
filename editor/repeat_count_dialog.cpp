#include "editor/repeat_count_dialog.h"

#include "widgets/fonts.h"
#include "widgets/styled_button.h"
#include "widgets/text_up_down.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace lumora {

namespace {

constexpr QSize kClientSize(261, 135);
constexpr QRect kSelectorGeometry(70, 39, 123, 25);
constexpr QRect kOkGeometry(50, 94, 68, 25);
constexpr QRect kCancelGeometry(138, 94, 68, 25);
const QColor kBackground(246, 219, 229);
const QColor kButtonBack(236, 235, 231);

Button2 *makeButton(QWidget *parent, const QString &caption, const QFont &font, const QRect &place)
{
    auto *button = new Button2(parent);
    button->setButtonStyle(2);
    button->setText(caption);
    button->setFont(font);
    button->setBackColor(kButtonBack);
    button->setGeometry(place);
    return button;
}

} // namespace

frmCycle::frmCycle(const QString &repeatCountText, QWidget *owner)
    : QDialog(owner,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                  | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_repeatCountText(repeatCountText)
{
    setObjectName(QStringLiteral("frmCycle"));
    setWindowTitle(QStringLiteral("リピート回数"));
    setFixedSize(kClientSize);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kBackground);
    setPalette(colours);

    m_selector = createCountSelector(this);
    m_selector->setObjectName(QStringLiteral("JRTextUpDown1"));
    m_selector->setGeometry(kSelectorGeometry);
    m_selector->setAlignment(2);
    m_selector->setText(repeatCountText.isEmpty() ? QStringLiteral("1") : repeatCountText);

    m_ok = makeButton(this,
                      QStringLiteral("OK"),
                      windowsFont(QStringLiteral("Verdana"), 8.25),
                      kOkGeometry);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_cancel = makeButton(this,
                          QStringLiteral("キャンセル"),
                          windowsFont(QStringLiteral("ＭＳ Ｐゴシック"), 9),
                          kCancelGeometry);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));

    // "OK" alone is no word a pupil's screen reader can say in Japanese.
    m_ok->setAccessibleName(QStringLiteral("OK（この回数にする）"));
    // The arrows are where the count changes, so they take the focus for the whole selector
    // and carry its name, which says the count shown: their own number is only a position.
    m_selector->setFocusProxy(m_selector->udVertical());
    const QString help = QStringLiteral("数字を打つか、上と下の矢印キーでえらびます");
    m_selector->setAccessibleDescription(help);
    m_selector->udVertical()->setAccessibleDescription(help);
    m_selector->TxtInside()->setAccessibleName(QStringLiteral("リピート回数"));
    nameCount();
    setTabOrder(m_selector, m_ok);
    setTabOrder(m_ok, m_cancel);
    m_selector->setFocus();
    // A count chosen with the arrows is no start for typed digits.
    connect(m_selector, &TextUpDown::valueChanged, this, [this] {
        if (m_selector->text() != m_typed)
            m_typed.clear();
        nameCount();
    });

    connect(m_ok, &QAbstractButton::clicked, this, [this] {
        m_repeatCountText = m_selector->text();
        accept();
    });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        m_repeatCountText.clear();
        reject();
    });
}

void frmCycle::nameCount()
{
    const QString shown = m_selector->text();
    bool number = false;
    shown.toInt(&number);
    const QString name = QStringLiteral("リピート回数、%1")
                             .arg(number ? QStringLiteral("%1 回").arg(shown) : shown);
    m_selector->setAccessibleName(name);
    m_selector->udVertical()->setAccessibleName(name);
}

void frmCycle::keyPressEvent(QKeyEvent *event)
{
    // The buttons take Enter for themselves when focused; what reaches the window comes from
    // the selector, where Enter means the count shown.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!event->isAutoRepeat())
            m_ok->click();
        return;
    case Qt::Key_Escape:
        m_cancel->click();
        return;
    default:
        break;
    }
    // Full-width digits count too: a Japanese keyboard may be typing them.
    const QString text = event->text();
    if (text.size() == 1 && text.front().digitValue() >= 0
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        typeDigit(text.front().digitValue());
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmCycle::typeDigit(int digit)
{
    // A digit goes on from the ones before when together they name a count ("1", "2" → 12);
    // otherwise it starts a new count ("2", "5" → 5).
    const QString typed = QString::number(digit);
    for (const QString &candidate : {m_typed + typed, typed}) {
        if (m_selector->List1().contains(candidate)) {
            m_typed = candidate;
            m_selector->setText(candidate);
            return;
        }
    }
    // "0" on its own is no count.
    m_typed.clear();
    QApplication::beep();
}

QString frmCycle::askRepeatCount(QWidget *owner, const QString &repeatCountText)
{
    frmCycle dialog(repeatCountText, owner);
    dialog.exec();
    return dialog.repeatCountText();
}

} // namespace lumora
