/*
 * Opens the report window either through a function handed over with setReportOpener or through a
 * shared library loaded on first use. When a function has been handed over it is always used.
 * Otherwise the module at `modulePath`, or at reportModulePath(), is loaded and its two exported
 * functions are resolved and version-checked; the result is kept in a function-level static, and
 * later calls for the same path reuse the kept entry point. When loading fails, nothing opens and
 * a DialogMessage for the pupil is returned instead.
 */
#include "editor/report_opener.h"

#include "report/report_module_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <cstring>

namespace lumora {

namespace {

// Function-local static: nullptr until setReportOpener stores a function, and setting nullptr
// sends later calls back to the module.
ReportOpener &registeredOpener()
{
    static ReportOpener opener = nullptr;
    return opener;
}

// The module as loaded, kept for the program's life: its windows' code must stay mapped.
struct LoadedModule
{
    QString path;
    ReportModuleOpen open = nullptr;
};

DialogMessage moduleFailure(const QString &detail)
{
    return {QStringLiteral("レポート"),
            QStringLiteral("レポートの画面を開けませんでした。\n"
                           "先生に知らせてください。\n%1")
                .arg(detail)};
}

} // namespace

void setReportOpener(ReportOpener opener)
{
    registeredOpener() = opener;
}

// With the program in /x/bin this builds /x/bin/../lib/lumora/liblumora-report.so, which cleanPath
// turns into /x/lib/lumora/liblumora-report.so.
QString reportModulePath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath()
                           + QStringLiteral("/../lib/lumora/liblumora-report.so"));
}

std::optional<DialogMessage> openReport(QWidget *owner,
                                        const ReportTexts &texts,
                                        const QString &programText,
                                        const QString &sensorText,
                                        const QString &modulePath)
{
    if (ReportOpener opener = registeredOpener()) {
        opener(owner, texts, programText, sensorText);
        return std::nullopt;
    }

    const QString path = modulePath.isEmpty() ? reportModulePath() : modulePath;
    static LoadedModule loaded;
    // Loads only when nothing is kept yet or another path is asked for; each failed attempt below
    // returns before `loaded` changes, so the next call tries again.
    if (loaded.open == nullptr || loaded.path != path) {
        QLibrary library(path);
        // Never unloaded: windows and objects made by its code may outlive any one call.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!library.load())
            return moduleFailure(QStringLiteral("先生へ: %1").arg(library.errorString()));
        // Both symbols are resolved before either is called, so a library lacking one is refused
        // before its version function runs.
        const auto version = reinterpret_cast<ReportModuleVersion>(
            library.resolve(kReportModuleVersionSymbol));
        const auto open = reinterpret_cast<ReportModuleOpen>(
            library.resolve(kReportModuleOpenSymbol));
        if (version == nullptr || open == nullptr)
            return moduleFailure(
                QStringLiteral("先生へ: %1 はレポートのモジュールではありません。").arg(path));
        // Built from the same sources as this program, or its objects cannot be handed over.
        if (std::strcmp(version(), kReportModuleVersion) != 0) {
            return moduleFailure(
                QStringLiteral("先生へ: %1 は版 %2 のもので、この Lumora は版 %3 です。")
                    .arg(path,
                         QString::fromUtf8(version()),
                         QString::fromLatin1(kReportModuleVersion)));
        }
        // Stored only after every check passed; a later call with another path replaces it, while
        // the earlier library stays mapped because of the unload hint.
        loaded = {path, open};
    }
    // The request points at the caller's arguments, which stay alive until open returns.
    const ReportRequest request{owner, &texts, &programText, &sensorText};
    loaded.open(&request);
    return std::nullopt;
}

} // namespace lumora
