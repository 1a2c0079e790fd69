#include "widgets/fonts.h"

#include <QFont>
#include <QFontDatabase>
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

bool hasJapaneseGlyphs(const QString &family)
{
    return QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese);
}

bool looksSerif(const QString &family)
{
    return family.contains(QStringLiteral("Serif"), Qt::CaseInsensitive)
           || family.contains(QStringLiteral("Mincho"), Qt::CaseInsensitive)
           || family.contains(QStringLiteral("明朝"));
}

template<std::size_t N>
QStringList installedJapanese(const std::array<const char *, N> &wanted)
{
    QStringList found;
    for (const char *family : wanted) {
        const QString name = QString::fromUtf8(family);
        if (QFontDatabase::hasFamily(name) && hasJapaneseGlyphs(name))
            found.append(name);
    }
    return found;
}

// Every installed Japanese face, sans-serif before serif, for systems that have none of the
// faces we know by name.
QStringList otherJapaneseFaces(const QStringList &already)
{
    QStringList sans;
    QStringList serif;
    const QStringList families = QFontDatabase::families(QFontDatabase::Japanese);
    for (const QString &family : families) {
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

QStringList japaneseSubstitutes(bool fixedPitch)
{
    QStringList faces;
    if (fixedPitch)
        faces = installedJapanese(kFixedPitchJapaneseFaces);
    for (const QString &face : installedJapanese(kProportionalJapaneseFaces)) {
        if (!faces.contains(face))
            faces.append(face);
    }
    return faces + otherJapaneseFaces(faces);
}

template<std::size_t N>
QStringList installedSans(const std::array<const char *, N> &wanted)
{
    QStringList found;
    for (const char *family : wanted) {
        const QString name = QString::fromUtf8(family);
        if (QFontDatabase::hasFamily(name))
            found.append(name);
    }
    const QString general = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    if (!general.isEmpty() && !found.contains(general))
        found.append(general);
    return found;
}

} // namespace

QString japaneseFontFamily()
{
    const QStringList faces = japaneseSubstitutes(false);
    return faces.isEmpty() ? QString() : faces.first();
}

QString sansFontFamily()
{
    const QStringList faces = installedSans(kSansFaces);
    return faces.isEmpty() ? QString() : faces.first();
}

void registerFontSubstitutions()
{
    // QFont::insertSubstitutions skips names already in the list, so a second call adds only
    // faces installed since the first.
    for (const char *alias : kJapaneseFaceNames) {
        const QString name = QString::fromUtf8(alias);
        QFont::insertSubstitutions(name, japaneseSubstitutes(isFixedPitchName(name)));
    }
    for (const char *alias : kLatinFaceNames) {
        const QString name = QString::fromUtf8(alias);
        const QStringList faces = name == QStringLiteral("Arial") ? installedSans(kArialFaces)
                                                                  : installedSans(kSansFaces);
        QFont::insertSubstitutions(name, faces);
    }
}

} // namespace lumora
