#include "widgets/japanese_ui.h"

#include "widgets/fonts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QTreeView>

namespace lumora {

bool installJapaneseUserInterface()
{
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(japanese);
    // Qt's default is the system's sans-serif family, which a Japanese system's font rules
    // answer with a fixed-pitch Gothic, and any other with a Latin face and a borrowed Japanese
    // one: the dialogs would look different on every machine.
    QApplication::setFont(applicationFont());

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

void fitFileDialogColumns(QFileDialog &dialog)
{
    // The detail view is Qt's own; without it (a desktop's dialog) there is nothing to widen.
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view)
        return;
    // Size, type and date follow what the folder holds, whenever it has been read; the name
    // takes the rest, so nothing lies beyond the view's right edge.
    QHeaderView *header = view->header();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

} // namespace lumora
