#include "editor/connection_doctor.h"

#include "device/device_messages.h"
#include "device/device_worker.h"
#include "widgets/artwork.h"
#include "widgets/fonts.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora {

namespace {

constexpr int kWindowWidth = 440;
constexpr QSize kIconSize(30, 25);

bool adapterOpens(ConnectionCause cause)
{
    return cause == ConnectionCause::Ready || cause == ConnectionCause::SeveralAdapters;
}

} // namespace

frmDoctor::frmDoctor(DeviceLink &link, const QString &requestedPort, QWidget *owner)
    : QDialog(owner)
    , m_link(link)
    , m_requestedPort(requestedPort)
{
    setObjectName(QStringLiteral("frmDoctor"));
    setWindowTitle(QStringLiteral("ライトとのつながり"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setFont(japaneseFont(10.5));

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("lblSign"));
    m_icon->setPixmap(artworkPixmap(QStringLiteral("warning"), kIconSize));
    m_icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("lblMessage"));
    m_message->setFont(japaneseFont(11.25, true));
    m_message->setWordWrap(true);
    // Names another program chose come into these words: never read as markup.
    m_message->setTextFormat(Qt::PlainText);

    m_fixHeading = new QLabel(QStringLiteral("先生へ"), this);
    m_fixHeading->setFont(japaneseFont(9.75, true));
    m_fix = new QLabel(this);
    m_fix->setObjectName(QStringLiteral("lblFix"));
    m_fix->setWordWrap(true);
    m_fix->setTextFormat(Qt::PlainText);
    m_fix->setFont(japaneseFont(9.75));
    // The commands in it are for typing into a terminal: they can be selected and copied, with
    // the keyboard too, which reaches them with Tab.
    m_fix->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_fix->setFocusPolicy(Qt::StrongFocus);

    m_recheck = new QPushButton(QStringLiteral("もう一度確認"), this);
    m_recheck->setObjectName(QStringLiteral("btnRecheck"));
    m_close = new QPushButton(QStringLiteral("閉じる"), this);
    m_close->setObjectName(QStringLiteral("btnClose"));
    m_close->setDefault(true);
    // Enter always means 閉じる: a focused もう一度確認 would otherwise take Enter for itself
    // and look again each time a pupil presses it to close the window. Space still presses
    // the button that has the focus.
    m_recheck->setAutoDefault(false);
    m_close->setFocus();
    setTabOrder(m_fix, m_recheck);
    setTabOrder(m_recheck, m_close);
    connect(m_recheck, &QPushButton::clicked, this, &frmDoctor::recheck);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    auto *text = new QVBoxLayout;
    text->addWidget(m_message);
    text->addSpacing(8);
    text->addWidget(m_fixHeading);
    text->addWidget(m_fix);
    auto *top = new QHBoxLayout;
    top->addWidget(m_icon, 0, Qt::AlignTop);
    top->addSpacing(6);
    top->addLayout(text, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_recheck);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_message->setFixedWidth(kWindowWidth);
    m_fix->setFixedWidth(kWindowWidth);

    connect(&m_link, &DeviceLink::diagnosisFinished, this, &frmDoctor::showDiagnosis);
    connect(&m_link, &DeviceLink::checkFinished, this, [this](quint64 id, const CheckResult &r) {
        showCheck(id, r.devicePresent);
    });
    recheck();
}

void frmDoctor::recheck()
{
    if (checking())
        return;
    setChecking(true);
    m_diagnosisId = m_link.diagnose(m_requestedPort);
}

void frmDoctor::setChecking(bool checking)
{
    m_recheck->setEnabled(!checking);
    if (checking) {
        // What a look found before holds no longer: "OK" and the missing warning sign were
        // for a light that answered then.
        m_icon->show();
        setCloseCaption(QStringLiteral("閉じる"));
        m_message->setText(QStringLiteral("しらべています…"));
        m_fixHeading->hide();
        m_fix->clear();
        m_fix->hide();
        tellFindings();
    }
}

void frmDoctor::setCloseCaption(const QString &caption)
{
    m_close->setText(caption);
    // "OK" alone is no word a Japanese screen reader says as the pupil reads it.
    m_close->setAccessibleName(caption == QLatin1String("OK") ? QStringLiteral("OK（閉じる）")
                                                              : QString());
}

void frmDoctor::tellFindings()
{
    // The labels change while the focus stays on a button: the window's description carries
    // what was found, so that a screen reader hears each new finding as a whole.
    QString findings = m_message->text();
    if (!m_fix->isHidden() && !m_fix->text().isEmpty())
        findings += QStringLiteral("\n%1: %2").arg(m_fixHeading->text(), m_fix->text());
    setAccessibleDescription(findings);
}

void frmDoctor::showDiagnosis(quint64 id, const ConnectionDiagnosis &diagnosis)
{
    if (id == 0 || id != m_diagnosisId)
        return;
    m_diagnosisId = 0;
    m_port = diagnosis.port;
    m_seat = diagnosis.seat;
    m_message->setText(diagnosis.message);
    m_fix->setText(diagnosis.fix);
    m_fixHeading->setVisible(!diagnosis.fix.isEmpty());
    m_fix->setVisible(!diagnosis.fix.isEmpty());
    tellFindings();
    // The adapter is there and opens: whether the light is found depends on the light itself.
    if (adapterOpens(diagnosis.cause) && !m_port.isEmpty()) {
        m_checkId = m_link.check(m_port);
        return;
    }
    setChecking(false);
    emit checked();
}

void frmDoctor::showCheck(quint64 id, bool present)
{
    if (id == 0 || id != m_checkId)
        return;
    m_checkId = 0;
    setChecking(false);
    if (present) {
        m_icon->hide();
        // In a classroom, which light it is: the seat a teacher named.
        m_message->setText(
            m_seat.isEmpty()
                ? QStringLiteral("ライトが見つかりました。\nOK を押すと、続けられます。")
                : QStringLiteral("%1のライトが見つかりました。\nOK を押すと、続けられます。")
                      .arg(visibleText(m_seat)));
        m_fixHeading->hide();
        m_fix->hide();
        setCloseCaption(QStringLiteral("OK"));
        m_close->setFocus();
        emit lightFound(m_port);
    } else {
        m_message->setText(
            isVirtualLightPort(m_port)
                ? QStringLiteral("バーチャルライトはつながっていますが、答えません。"
                                 "バーチャルライトの「電源」が「オン」になっているか"
                                 "確かめてください。")
                : QStringLiteral("ケーブルはつながっていますが、ライトが答えません。"
                                 "ライトの電源が入っているか、ケーブルがライトにしっかりささって"
                                 "いるか確かめてください。"));
        m_fix->setText(QStringLiteral("%1 は開けました。ライトが 9600 bps で答えないときは、"
                                      "ライトの電源を入れ直してから「もう一度確認」を押して"
                                      "ください。")
                           .arg(m_seat.isEmpty()
                                    ? visibleText(m_port)
                                    : QStringLiteral("%1の %2").arg(visibleText(m_seat),
                                                                    visibleText(m_port))));
        m_fixHeading->show();
        m_fix->show();
    }
    tellFindings();
    emit checked();
}

} // namespace lumora
