#pragma once

// Font substitutions: the faces the windows name, which come from another platform, resolve to
// faces installed here.

#include <QFont>
#include <QString>
#include <QStringList>

#include <array>

namespace lumora {

// Japanese faces named by the windows and the printout. The first four are proportional
// ("Ｐ"), the others fixed-pitch.
inline constexpr std::array<const char *, 6> kJapaneseFaceNames{"ＭＳ Ｐゴシック",
                                                                "HGPｺﾞｼｯｸM",
                                                                "MS UI Gothic",
                                                                "MS PGothic",
                                                                "ＭＳ ゴシック",
                                                                "MS Gothic"};

// Latin faces named by the small windows' buttons, the value tip and the "+" signs.
inline constexpr std::array<const char *, 3> kLatinFaceNames{"Verdana", "Tahoma", "Arial"};

// Makes every name above resolve to an installed face: the Japanese names to an installed
// Japanese sans-serif face (IPA P Gothic where present, then Noto Sans CJK JP), the Latin
// names to an installed sans-serif face (DejaVu Sans where present). Text that still names a
// face by one of these names (a page's font name) finds it this way; the windows ask for the
// installed faces themselves (windowsFont()). Safe to call more than once: it also looks again
// at what is installed. Needs a QGuiApplication.
void registerFontSubstitutions();

// The installed faces that stand for `faceName` (one of the names above), most wanted first,
// each by its own name. A name that is none of the above stands for itself.
QStringList installedFaces(const QString &faceName);

// The installed proportional Japanese face the Japanese names resolve to first; empty when no
// installed face has Japanese glyphs.
QString japaneseFontFamily();

// The installed sans-serif face the Latin names resolve to first.
QString sansFontFamily();

// `faceName` (one of the names above) at `points`, asked for by the installed faces' own
// names: a Japanese system's font rules answer every name they do not know, and every generic
// family, with a fixed-pitch Gothic, so a name they could re-map must never reach them. A
// Latin face draws Japanese in the windows' Japanese face.
QFont windowsFont(const QString &faceName, double points, bool bold = false);

// The windows' proportional Japanese face ("ＭＳ Ｐゴシック") at `points`.
QFont japaneseFont(double points, bool bold = false);

// The face Qt's own windows (message boxes, file and print dialogs) draw in: the windows'
// Japanese face at the platform's size, the same under every locale.
QFont applicationFont();

} // namespace lumora
