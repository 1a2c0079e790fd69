#include "editor/repeat_count_dialog.h"

#include "widgets/fonts.h"
#include "widgets/styled_button.h"
#include "widgets/text_up_down.h"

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

    connect(m_ok, &QAbstractButton::clicked, this, [this] {
        m_repeatCountText = m_selector->text();
        accept();
    });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        m_repeatCountText.clear();
        reject();
    });
}

QString frmCycle::askRepeatCount(QWidget *owner, const QString &repeatCountText)
{
    frmCycle dialog(repeatCountText, owner);
    dialog.exec();
    return dialog.repeatCountText();
}

} // namespace lumora
