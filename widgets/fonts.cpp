#include "widgets/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QSet>
#include <QStringList>

namespace lumora {

namespace {

// Installed Japanese faces, most wanted first. The windows' captions were laid out for the
// metrics of "ＭＳ Ｐゴシック", which IPA P Gothic shares (one em from line to line); Noto
// Sans CJK JP is half as tall again and would cut or wrap captions in their boxes, so it comes
// second, then what other systems commonly ship. The printout uses IPA P Gothic too, so the
// windows and the paper show one face.
constexpr std::array kProportionalJapaneseFaces{"IPAPGothic",
                                                "Noto Sans CJK JP",
                                                "Noto Sans JP",
                                                "Source Han Sans JP",
                                                "IPAexGothic",
                                                "VL PGothic",
                                                "TakaoPGothic",
                                                "Hiragino Sans",
                                                "Hiragino Kaku Gothic ProN",
                                                "Yu Gothic UI",
                                                "Yu Gothic",
                                                "Meiryo UI",
                                                "Meiryo",
                                                "IPAGothic",
                                                "VL Gothic",
                                                "Takao Gothic",
                                                "Noto Sans Mono CJK JP"};

// The fixed-pitch names keep their columns with a fixed-pitch face where there is one.
constexpr std::array kFixedPitchJapaneseFaces{"Noto Sans Mono CJK JP",
                                              "IPAGothic",
                                              "VL Gothic",
                                              "Takao Gothic"};

constexpr std::array kSansFaces{"DejaVu Sans", "Liberation Sans", "Noto Sans", "FreeSans", "Arimo"};

// Arial's metric twin first, so text laid out for it keeps its width.
constexpr std::array kArialFaces{"Liberation Sans", "Arimo", "DejaVu Sans", "Noto Sans", "FreeSans"};

bool isFixedPitchName(const QString &name)
{
    return name == QStringLiteral("ＭＳ ゴシック") || name == QStringLiteral("MS Gothic");
}

bool looksSerif(const QString &family)
{
    return family.contains(QStringLiteral("Serif"), Qt::CaseInsensitive)
           || family.contains(QStringLiteral("Mincho"), Qt::CaseInsensitive)
           || family.contains(QStringLiteral("明朝"));
}

// What is installed, asked of the font database once: asking it face by face costs a good part
// of the editor's start-up.
struct InstalledFaces
{
    QStringList japanese; // faces with Japanese glyphs, in the database's order
    QString general;

    InstalledFaces()
    {
        for (const QString &family : QFontDatabase::families())
            m_all.insert(key(family));
        japanese = QFontDatabase::families(QFontDatabase::Japanese);
        for (const QString &family : japanese)
            m_japanese.insert(key(family));
        general = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }

    bool has(const QString &family) const { return m_all.contains(key(family)); }
    bool hasJapanese(const QString &family) const { return m_japanese.contains(key(family)); }

private:
    // Family names match as the database matches them: without regard to case, and without
    // the foundry it adds in brackets where two foundries share a name.
    static QString key(const QString &family)
    {
        const qsizetype bracket = family.indexOf(QStringLiteral(" ["));
        return (bracket < 0 ? family : family.left(bracket)).toCaseFolded();
    }

    QSet<QString> m_all;
    QSet<QString> m_japanese;
};

template<std::size_t N>
QStringList installedJapanese(const InstalledFaces &installed,
                              const std::array<const char *, N> &wanted)
{
    QStringList found;
    for (const char *family : wanted) {
        const QString name = QString::fromUtf8(family);
        if (installed.hasJapanese(name))
            found.append(name);
    }
    return found;
}

// Every installed Japanese face, sans-serif before serif, for systems that have none of the
// faces we know by name.
QStringList otherJapaneseFaces(const InstalledFaces &installed, const QStringList &already)
{
    QStringList sans;
    QStringList serif;
    for (const QString &family : installed.japanese) {
        if (already.contains(family) || QFontDatabase::isPrivateFamily(family))
            continue;
        bool alias = false;
        for (const char *name : kJapaneseFaceNames)
            alias = alias || family == QString::fromUtf8(name);
        if (alias)
            continue;
        (looksSerif(family) ? serif : sans).append(family);
    }
    return sans + serif;
}

QStringList japaneseSubstitutes(const InstalledFaces &installed, bool fixedPitch)
{
    QStringList faces;
    if (fixedPitch)
        faces = installedJapanese(installed, kFixedPitchJapaneseFaces);
    for (const QString &face : installedJapanese(installed, kProportionalJapaneseFaces)) {
        if (!faces.contains(face))
            faces.append(face);
    }
    return faces + otherJapaneseFaces(installed, faces);
}

template<std::size_t N>
QStringList installedSans(const InstalledFaces &installed, const std::array<const char *, N> &wanted)
{
    QStringList found;
    for (const char *family : wanted) {
        const QString name = QString::fromUtf8(family);
        if (installed.has(name))
            found.append(name);
    }
    if (!installed.general.isEmpty() && !found.contains(installed.general))
        found.append(installed.general);
    return found;
}

} // namespace

QString japaneseFontFamily()
{
    const QStringList faces = japaneseSubstitutes(InstalledFaces(), false);
    return faces.isEmpty() ? QString() : faces.first();
}

QString sansFontFamily()
{
    const QStringList faces = installedSans(InstalledFaces(), kSansFaces);
    return faces.isEmpty() ? QString() : faces.first();
}

QFont japaneseFont(double points, bool bold)
{
    QFont font(QString::fromUtf8(kJapaneseFaceNames.front()));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void registerFontSubstitutions()
{
    // QFont::insertSubstitutions skips names already in the list, so a second call adds only
    // faces installed since the first.
    const InstalledFaces installed;
    const QStringList proportional = japaneseSubstitutes(installed, false);
    const QStringList fixedPitch = japaneseSubstitutes(installed, true);
    for (const char *alias : kJapaneseFaceNames) {
        const QString name = QString::fromUtf8(alias);
        QFont::insertSubstitutions(name, isFixedPitchName(name) ? fixedPitch : proportional);
    }
    const QStringList arial = installedSans(installed, kArialFaces);
    const QStringList sans = installedSans(installed, kSansFaces);
    for (const char *alias : kLatinFaceNames) {
        const QString name = QString::fromUtf8(alias);
        QFont::insertSubstitutions(name, name == QStringLiteral("Arial") ? arial : sans);
    }
}

} // namespace lumora
