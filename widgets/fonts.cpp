#include "widgets/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#include <optional>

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

template<std::size_t N>
bool isOneOf(const QString &name, const std::array<const char *, N> &names)
{
    for (const char *candidate : names) {
        if (name == QString::fromUtf8(candidate))
            return true;
    }
    return false;
}

bool looksSerif(const QString &family)
{
    return family.contains(QStringLiteral("Serif"), Qt::CaseInsensitive)
           || family.contains(QStringLiteral("Mincho"), Qt::CaseInsensitive)
           || family.contains(QStringLiteral("明朝"));
}

// The database lists a face under its name in the system's language ("IPA Pゴシック" under
// a Japanese locale, "IPAPGothic" under any other) and knows the other names as aliases:
// hasFamily() answers for every name, families() and writingSystems() only for the listed one.
// So the faces we know are looked for by name, the same under every locale.
template<std::size_t N>
QStringList installed(const std::array<const char *, N> &wanted)
{
    QStringList found;
    for (const char *family : wanted) {
        const QString name = QString::fromUtf8(family);
        if (QFontDatabase::hasFamily(name))
            found.append(name);
    }
    return found;
}

// Every installed Japanese face, sans-serif before serif, for systems that have none of the
// faces we know by name.
QStringList otherJapaneseFaces()
{
    QStringList sans;
    QStringList serif;
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    for (const QString &family : japanese) {
        if (QFontDatabase::isPrivateFamily(family) || isOneOf(family, kJapaneseFaceNames))
            continue;
        (looksSerif(family) ? serif : sans).append(family);
    }
    return sans + serif;
}

// What is installed, asked of the font database once: asking it face by face for every font
// the windows make costs a good part of the editor's start-up.
struct InstalledFaces
{
    QStringList proportionalJapanese;
    QStringList fixedPitchJapanese;
    QStringList sans;
    QStringList arial;

    InstalledFaces()
    {
        proportionalJapanese = installed(kProportionalJapaneseFaces);
        if (proportionalJapanese.isEmpty())
            proportionalJapanese = otherJapaneseFaces();
        fixedPitchJapanese = installed(kFixedPitchJapaneseFaces);
        for (const QString &face : std::as_const(proportionalJapanese)) {
            if (!fixedPitchJapanese.contains(face))
                fixedPitchJapanese.append(face);
        }
        // Japanese text in a Latin face comes in the windows' Japanese face, not in whatever
        // the system's rules pick for the missing glyphs.
        sans = installed(kSansFaces) + proportionalJapanese;
        arial = installed(kArialFaces) + proportionalJapanese;
    }

    const QStringList &standingFor(const QString &faceName) const
    {
        if (isFixedPitchName(faceName))
            return fixedPitchJapanese;
        if (faceName == QStringLiteral("Arial"))
            return arial;
        if (isOneOf(faceName, kLatinFaceNames))
            return sans;
        return proportionalJapanese;
    }
};

// Built at the first font the windows ask for, built again when the substitutions are
// registered. Fonts are made on the GUI thread only.
std::optional<InstalledFaces> &installedHere()
{
    static std::optional<InstalledFaces> faces;
    if (!faces)
        faces.emplace();
    return faces;
}

} // namespace

QStringList installedFaces(const QString &faceName)
{
    if (!isOneOf(faceName, kJapaneseFaceNames) && !isOneOf(faceName, kLatinFaceNames))
        return {faceName};
    return installedHere()->standingFor(faceName);
}

QString japaneseFontFamily()
{
    const QStringList &faces = installedHere()->proportionalJapanese;
    return faces.isEmpty() ? QString() : faces.first();
}

QString sansFontFamily()
{
    const QStringList &faces = installedHere()->sans;
    return faces.isEmpty() ? QString() : faces.first();
}

QFont windowsFont(const QString &faceName, double points, bool bold)
{
    QStringList faces = installedFaces(faceName);
    if (faces.isEmpty())
        faces.append(faceName);
    QFont font;
    font.setFamilies(faces);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont japaneseFont(double points, bool bold)
{
    return windowsFont(QString::fromUtf8(kJapaneseFaceNames.front()), points, bold);
}

QFont applicationFont()
{
    return japaneseFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSizeF());
}

void registerFontSubstitutions()
{
    installedHere().emplace();
    // QFont::insertSubstitutions skips names already in the list, so a second call adds only
    // faces installed since the first.
    for (const char *alias : kJapaneseFaceNames) {
        const QString name = QString::fromUtf8(alias);
        QFont::insertSubstitutions(name, installedFaces(name));
    }
    for (const char *alias : kLatinFaceNames) {
        const QString name = QString::fromUtf8(alias);
        QFont::insertSubstitutions(name, installedFaces(name));
    }
}

} // namespace lumora
