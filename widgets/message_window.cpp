#include "widgets/message_window.h"

#include "widgets/artwork.h"
#include "widgets/fonts.h"
#include "widgets/styled_button.h"

#include <QApplication>
#include <QLabel>
#include <QShowEvent>
#include <QTimer>

namespace lumora {

namespace {

constexpr QSize kWindowSize(230, 127); // pixels, client area
constexpr QRect kIconGeometry(22, 30, 35, 33);
constexpr QRect kMessageGeometry(76, 37, 136, 22);
constexpr QRect kOkGeometry(77, 91, 76, 26);

constexpr double kWindowFontPt = 8.25;
constexpr double kMessageFontPt = 9.75;
constexpr double kOkFontPt = 8.25;
constexpr QRgb kOkBackColour = qRgb(236, 235, 231);

const char *const kWindowFace = "HGPｺﾞｼｯｸM";
const char *const kOkFace = "Verdana";

QFont faceAt(const char *face, double points)
{
    return windowsFont(QString::fromUtf8(face), points);
}

} // namespace

frmMsgbox::frmMsgbox(QWidget *owner)
    : QDialog(owner,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_picIcon(new QLabel(this))
    , m_lblMsg(new QLabel(this))
    , m_btnOK(new Button2(this))
    , m_timExit(new QTimer(this))
{
    setObjectName(QStringLiteral("frmMsgbox"));
    // What a screen reader says first, and what the title bar shows: never blank, never a name
    // a pupil sees nowhere else. The editor's callers name what the message is about.
    setWindowTitle(defaultTitle());
    setFixedSize(kWindowSize);
    setFont(faceAt(kWindowFace, kWindowFontPt));

    m_picIcon->setObjectName(QStringLiteral("picIcon"));
    m_picIcon->setGeometry(kIconGeometry);
    m_picIcon->setPixmap(artworkPixmap(QStringLiteral("info_symbol"), kIconGeometry.size()));

    m_lblMsg->setObjectName(QStringLiteral("lblMsg"));
    m_lblMsg->setGeometry(kMessageGeometry);
    m_lblMsg->setFont(faceAt(kWindowFace, kMessageFontPt));
    m_lblMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnOK->setButtonStyle(Button2::kRaisedStyle);
    m_btnOK->setText(QStringLiteral("OK"));
    m_btnOK->setFont(faceAt(kOkFace, kOkFontPt));
    m_btnOK->setBackColor(QColor(kOkBackColour));
    m_btnOK->setGeometry(kOkGeometry);
    connect(m_btnOK, &Button2::clicked, this, &QDialog::accept);
    m_btnOK->setAccessibleName(QStringLiteral("OK（閉じる）"));

    m_timExit->setObjectName(QStringLiteral("timExit"));
    m_timExit->setSingleShot(true);
    m_timExit->setInterval(kExitDelayMs);
    connect(m_timExit, &QTimer::timeout, this, &QDialog::accept);
}

void frmMsgbox::setMessage(const QString &text)
{
    m_lblMsg->setText(text);
    // Said with the window's title when it opens, while the focus is on OK.
    setAccessibleDescription(text);
}

QString frmMsgbox::message() const
{
    return m_lblMsg->text();
}

int frmMsgbox::showMessage(QWidget *owner, const QString &text, const QString &title)
{
    frmMsgbox window(owner);
    window.setWindowTitle(title.trimmed().isEmpty() ? defaultTitle() : title);
    window.setMessage(text);
    return window.exec();
}

void frmMsgbox::showEvent(QShowEvent *event)
{
    // Restoring a minimised window is no new showing: the two seconds keep counting.
    if (!event->spontaneous()) {
        QApplication::beep();
        emit beepSounded();
        m_timExit->start();
    }
    QDialog::showEvent(event);
}

void frmMsgbox::hideEvent(QHideEvent *event)
{
    // Closed by OK: the pending tick must not close a later showing.
    if (!event->spontaneous())
        m_timExit->stop();
    QDialog::hideEvent(event);
}

} // namespace lumora
