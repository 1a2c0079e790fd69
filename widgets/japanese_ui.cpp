#include "widgets/japanese_ui.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace lumora {

bool installJapaneseUserInterface()
{
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(japanese);

    // Owned by the application, which keeps it for its whole life.
    auto *translator = new QTranslator(QCoreApplication::instance());
    // "qt" is the catalogue that pulls in the catalogues of every Qt module.
    if (!translator->load(japanese,
                          QStringLiteral("qt"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace lumora
