#pragma once

// Font substitutions: the faces the windows name, which come from another platform, resolve to
// faces installed here.

#include <QFont>
#include <QString>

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
// names to an installed sans-serif face (DejaVu Sans where present). Safe to call more than
// once. Needs a QGuiApplication.
void registerFontSubstitutions();

// The installed proportional Japanese face the Japanese names resolve to first; empty when no
// installed face has Japanese glyphs.
QString japaneseFontFamily();

// The installed sans-serif face the Latin names resolve to first.
QString sansFontFamily();

// The windows' proportional Japanese face ("ＭＳ Ｐゴシック", through the substitutions above)
// at `points`.
QFont japaneseFont(double points, bool bold = false);

} // namespace lumora
