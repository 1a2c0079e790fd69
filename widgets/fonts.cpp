#include "widgets/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QSet>
#include <QStringList>

#include <optional>

#if LUMORA_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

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
//
// Every hasFamily() runs the name through the system's font rules and lists every family again,
// which for the thirty names asked here was four tenths of the editor's start-up. Where the
// fonts come from fontconfig, all names of every installed face (in every language) are read
// from it once instead, from the configuration Qt has loaded or will load.
class FamilyNames
{
public:
    FamilyNames()
    {
#if LUMORA_HAVE_FONTCONFIG
        FcPattern *pattern = FcPatternCreate();
        FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, static_cast<char *>(nullptr));
        FcFontSet *fonts = pattern != nullptr && objects != nullptr
                               ? FcFontList(nullptr, pattern, objects)
                               : nullptr;
        if (fonts != nullptr) {
            m_listed = true;
            for (int i = 0; i < fonts->nfont; ++i) {
                FcChar8 *family = nullptr;
                for (int k = 0;
                     FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &family) == FcResultMatch;
                     ++k)
                    m_names.insert(
                        QString::fromUtf8(reinterpret_cast<const char *>(family)).toCaseFolded());
            }
            FcFontSetDestroy(fonts);
        }
        if (objects != nullptr)
            FcObjectSetDestroy(objects);
        if (pattern != nullptr)
            FcPatternDestroy(pattern);
#endif
    }

    bool has(const QString &family) const
    {
        // Names compare as the font database compares them, without regard to case.
        return m_listed ? m_names.contains(family.toCaseFolded())
                        : QFontDatabase::hasFamily(family);
    }

private:
    bool m_listed = false;
    QSet<QString> m_names;
};

template<std::size_t N>
QStringList installed(const FamilyNames &names, const std::array<const char *, N> &wanted)
{
    QStringList found;
    for (const char *family : wanted) {
        const QString name = QString::fromUtf8(family);
        if (names.has(name))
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
        const FamilyNames names;
        proportionalJapanese = installed(names, kProportionalJapaneseFaces);
        if (proportionalJapanese.isEmpty())
            proportionalJapanese = otherJapaneseFaces();
        fixedPitchJapanese = installed(names, kFixedPitchJapaneseFaces);
        for (const QString &face : std::as_const(proportionalJapanese)) {
            if (!fixedPitchJapanese.contains(face))
                fixedPitchJapanese.append(face);
        }
        // Japanese text in a Latin face comes in the windows' Japanese face, not in whatever
        // the system's rules pick for the missing glyphs.
        sans = installed(names, kSansFaces) + proportionalJapanese;
        arial = installed(names, kArialFaces) + proportionalJapanese;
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

std::optional<InstalledFaces> &knownFaces()
{
    static std::optional<InstalledFaces> faces;
    return faces;
}

// Looked for at the first font the windows ask for, or when the substitutions are registered,
// whichever comes first. Fonts are made on the GUI thread only.
const InstalledFaces &installedHere()
{
    std::optional<InstalledFaces> &faces = knownFaces();
    if (!faces)
        faces.emplace();
    return *faces;
}

} // namespace

QStringList installedFaces(const QString &faceName)
{
    if (!isOneOf(faceName, kJapaneseFaceNames) && !isOneOf(faceName, kLatinFaceNames))
        return {faceName};
    return installedHere().standingFor(faceName);
}

QString japaneseFontFamily()
{
    const QStringList &faces = installedHere().proportionalJapanese;
    return faces.isEmpty() ? QString() : faces.first();
}

QString sansFontFamily()
{
    const QStringList &faces = installedHere().sans;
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
    // Looked for again when called once more: faces may have been installed since.
    static bool registeredBefore = false;
    if (registeredBefore || !knownFaces())
        knownFaces().emplace();
    registeredBefore = true;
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
