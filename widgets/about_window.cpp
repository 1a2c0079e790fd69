#include "widgets/about_window.h"

#include "widgets/artwork.h"
#include "widgets/fonts.h"
#include "widgets/styled_button.h"

#include <QApplication>
#include <QLabel>

namespace lumora {

namespace {

constexpr QSize kWindowSize(313, 237); // pixels, client area
// The artwork is wider than the window and starts left of it, so its edges stay out of sight.
constexpr QRect kArtworkGeometry(-8, 0, 393, 241);
constexpr QRect kOkGeometry(112, 160, 89, 25);

constexpr double kOkFontPt = 8.25;
const char *const kOkFace = "Verdana";

} // namespace

frmAbout::frmAbout(QWidget *owner)
    : QDialog(owner,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_picBg(new QLabel(this))
    , m_cmdOK(new Button2(this))
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    setFixedSize(kWindowSize);

    m_picBg->setObjectName(QStringLiteral("PicBg"));
    m_picBg->setGeometry(kArtworkGeometry);
    m_picBg->setPixmap(artworkPixmap(QStringLiteral("about_artwork"), kArtworkGeometry.size()));

    // Created after the artwork, so it lies above it.
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setButtonStyle(Button2::kFlatStyle);
    m_cmdOK->setText(QStringLiteral("OK"));
    m_cmdOK->setFont(windowsFont(QString::fromUtf8(kOkFace), kOkFontPt));
    m_cmdOK->setGeometry(kOkGeometry);
    // The flat button sits on the artwork's plain white band; in the button face colour it
    // would show as a grey patch.
    m_cmdOK->setBackColor(Qt::white);
    connect(m_cmdOK, &Button2::clicked, this, &QDialog::accept);
    m_cmdOK->setAccessibleName(QStringLiteral("OK（閉じる）"));

    // The version is written in the artwork, which a screen reader cannot read.
    QString words = QStringLiteral("Lumora　LED ライト プログラミング");
    if (!QApplication::applicationVersion().isEmpty())
        words += QStringLiteral("　バージョン ") + QApplication::applicationVersion();
    m_picBg->setAccessibleName(words);
    setAccessibleDescription(words);
}

int frmAbout::showVersion(QWidget *owner)
{
    frmAbout window(owner);
    return window.exec();
}

} // namespace lumora
