#pragma once

// Units, paper sizes and character sets of the page output component: the tables it measures
// and sizes its pages by, and the conversions between them.

#include <QLocale>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace lumora {

// Horizontal and vertical lengths differ only for the character unit, whose cell is twice as
// high as it is wide.
enum class Axis { Horizontal, Vertical };

// Every unit is converted through twips (1/1440 inch), the finest one the component knows.
inline constexpr double kTwipsPerInch = 1440.0;
// The pixel unit is a pixel of the preview page picture, which is drawn at 96 dots per inch;
// the printer gets the same physical length, so a document lays out alike on both.
inline constexpr double kPixelsPerInch = 96.0;
inline constexpr double kCentimetresPerInch = 2.54;
inline constexpr double kMillimetresPerInch = 25.4;
inline constexpr double kPointsPerInch = 72.0;

// `ScaleMode` values.
enum ScaleModeValue {
    kScaleTwip = 1,
    kScalePoint = 2,
    kScalePixel = 3,
    kScaleCharacter = 4,
    kScaleInch = 5,
    kScaleMillimetre = 6,
    kScaleCentimetre = 7,
};

struct UnitRow
{
    int scaleMode;
    const char *suffix; // the unit suffix a position text may carry
    double twipsHorizontal;
    double twipsVertical;
};

inline constexpr std::array<UnitRow, 7> kUnitTable{{
    {kScaleTwip, "tw", 1.0, 1.0},
    {kScalePoint, "pt", kTwipsPerInch / kPointsPerInch, kTwipsPerInch / kPointsPerInch},
    {kScalePixel, "px", kTwipsPerInch / kPixelsPerInch, kTwipsPerInch / kPixelsPerInch},
    // A character cell: 120 twips wide, 240 twips high.
    {kScaleCharacter, "ch", 120.0, 240.0},
    {kScaleInch, "in", kTwipsPerInch, kTwipsPerInch},
    {kScaleMillimetre,
     "mm",
     kTwipsPerInch / kMillimetresPerInch,
     kTwipsPerInch / kMillimetresPerInch},
    {kScaleCentimetre,
     "cm",
     kTwipsPerInch / kCentimetresPerInch,
     kTwipsPerInch / kCentimetresPerInch},
}};

// True for the seven units 1..7.
bool isScaleMode(int scaleMode);
// Twips in one unit of `scaleMode` along `axis`; 0 for a value that is no unit.
double twipsPerUnit(int scaleMode, Axis axis);
// `value` in unit `from` as a length in unit `to`, not rounded. Unknown units give 0.
double convertLength(double value, int from, int to, Axis axis);
// Converted values are handed out rounded to 3 decimals.
double roundTo3Decimals(double value);

// A position text taken apart: its number and what its suffix says about the unit.
struct LengthText
{
    double number = 0.0;
    // The unit the suffix names; empty without a suffix (the current unit) and for "%".
    std::optional<int> scaleMode;
    bool percent = false;
    // False when the text is no number with an optional known suffix.
    bool valid = false;
};

// Reads "2.5", "2.5cm", " 12 pt", "50%": a decimal number with a point (whatever the locale),
// then optionally one of the suffixes of the unit table or "%", in any letter case.
LengthText parseLengthText(QStringView text);

// `PaperSize` codes are the Windows paper numbers; each sets the unit of the document and the
// portrait size of the page in it.
enum class PaperUnit { Inch, Centimetre, Unchanged };

struct PaperRow
{
    int code;
    PaperUnit unit;
    double width;  // portrait, in `unit`
    double height; // portrait, in `unit`
};

inline constexpr int kPaperA4 = 9;

inline constexpr std::array<PaperRow, 39> kPaperTable{{
    {1, PaperUnit::Inch, 8.5, 11.0},
    {2, PaperUnit::Inch, 8.5, 11.0},
    {18, PaperUnit::Inch, 8.5, 11.0},
    {3, PaperUnit::Inch, 11.0, 17.0},
    {17, PaperUnit::Inch, 11.0, 17.0},
    {4, PaperUnit::Inch, 17.0, 11.0},
    {5, PaperUnit::Inch, 8.5, 14.0},
    {6, PaperUnit::Inch, 5.5, 8.5},
    {7, PaperUnit::Inch, 7.25, 10.5},
    {8, PaperUnit::Centimetre, 29.7, 42.0},
    {9, PaperUnit::Centimetre, 21.0, 29.7},
    {10, PaperUnit::Centimetre, 21.0, 29.7},
    {11, PaperUnit::Centimetre, 14.8, 21.0},
    {12, PaperUnit::Centimetre, 25.0, 35.4},
    {13, PaperUnit::Centimetre, 18.2, 25.7},
    {14, PaperUnit::Inch, 8.5, 13.0},
    {15, PaperUnit::Centimetre, 21.5, 27.5},
    {16, PaperUnit::Inch, 10.0, 14.0},
    {19, PaperUnit::Inch, 3.875, 8.875},
    {20, PaperUnit::Inch, 4.125, 9.5},
    {21, PaperUnit::Inch, 4.5, 10.375},
    {22, PaperUnit::Inch, 4.75, 11.0},
    {23, PaperUnit::Inch, 5.0, 11.5},
    {27, PaperUnit::Centimetre, 11.0, 22.0},
    {28, PaperUnit::Centimetre, 16.2, 22.9},
    {29, PaperUnit::Centimetre, 32.4, 45.8},
    {30, PaperUnit::Centimetre, 22.9, 32.4},
    {31, PaperUnit::Centimetre, 11.4, 16.2},
    {32, PaperUnit::Centimetre, 11.4, 22.9},
    {33, PaperUnit::Centimetre, 25.0, 36.3},
    {34, PaperUnit::Centimetre, 17.6, 25.0},
    {35, PaperUnit::Centimetre, 17.6, 12.5},
    {36, PaperUnit::Centimetre, 11.0, 23.0},
    {37, PaperUnit::Inch, 3.875, 7.5},
    {38, PaperUnit::Inch, 3.625, 6.5},
    {39, PaperUnit::Inch, 14.875, 11.0},
    {40, PaperUnit::Inch, 8.5, 12.0},
    {41, PaperUnit::Inch, 8.5, 13.0},
    // A custom paper: A4's numbers in whatever unit the document has.
    {256, PaperUnit::Unchanged, 21.0, 29.7},
}};

// The row of `code`; any code not in the table keeps the unit and gives a 0 × 0 page.
PaperRow paperRow(int code);

// Font character sets by Windows ANSI code page.
struct CharSetRow
{
    int codePage;
    int charSet;
};

inline constexpr int kShiftJisCodePage = 932;
inline constexpr int kShiftJisCharSet = 128;
inline constexpr int kWesternCodePage = 1252;

inline constexpr std::array<CharSetRow, 12> kCharSetTable{{
    {932, 128},
    {936, 134},
    {949, 129},
    {950, 136},
    {1250, 238},
    {1251, 204},
    {1252, 0},
    {1253, 161},
    {1254, 162},
    {1255, 177},
    {1256, 178},
    {1257, 186},
}};

// The character set of `codePage`; 0 for a code page not in the table.
int charSetForCodePage(int codePage);

// Linux and macOS have no ANSI code page, so the one Windows would use for the same language is
// derived from the locale: Japanese → 932, simplified Chinese → 936, Korean → 949, traditional
// Chinese → 950, central European languages → 1250, Cyrillic ones → 1251, Greek → 1253,
// Turkish → 1254, Hebrew → 1255, Arabic script → 1256, Baltic → 1257, everything else
// (including the C locale) → 1252.
struct CodePageRow
{
    QLocale::Language language;
    QLocale::Script script; // AnyScript matches every script of the language
    int codePage;
};

inline constexpr std::array<CodePageRow, 35> kCodePageTable{{
    {QLocale::Japanese, QLocale::AnyScript, 932},
    {QLocale::Chinese, QLocale::TraditionalHanScript, 950},
    {QLocale::Chinese, QLocale::AnyScript, 936},
    {QLocale::Korean, QLocale::AnyScript, 949},
    {QLocale::Polish, QLocale::AnyScript, 1250},
    {QLocale::Czech, QLocale::AnyScript, 1250},
    {QLocale::Slovak, QLocale::AnyScript, 1250},
    {QLocale::Hungarian, QLocale::AnyScript, 1250},
    {QLocale::Slovenian, QLocale::AnyScript, 1250},
    {QLocale::Croatian, QLocale::AnyScript, 1250},
    {QLocale::Romanian, QLocale::AnyScript, 1250},
    {QLocale::Albanian, QLocale::AnyScript, 1250},
    {QLocale::Bosnian, QLocale::LatinScript, 1250},
    {QLocale::Serbian, QLocale::LatinScript, 1250},
    {QLocale::Serbian, QLocale::AnyScript, 1251},
    {QLocale::Bosnian, QLocale::AnyScript, 1251},
    {QLocale::Russian, QLocale::AnyScript, 1251},
    {QLocale::Ukrainian, QLocale::AnyScript, 1251},
    {QLocale::Belarusian, QLocale::AnyScript, 1251},
    {QLocale::Bulgarian, QLocale::AnyScript, 1251},
    {QLocale::Macedonian, QLocale::AnyScript, 1251},
    {QLocale::Kazakh, QLocale::AnyScript, 1251},
    {QLocale::Kyrgyz, QLocale::AnyScript, 1251},
    {QLocale::Mongolian, QLocale::AnyScript, 1251},
    {QLocale::Greek, QLocale::AnyScript, 1253},
    {QLocale::Turkish, QLocale::AnyScript, 1254},
    {QLocale::Azerbaijani, QLocale::LatinScript, 1254},
    {QLocale::Hebrew, QLocale::AnyScript, 1255},
    {QLocale::Arabic, QLocale::AnyScript, 1256},
    {QLocale::Persian, QLocale::AnyScript, 1256},
    {QLocale::Urdu, QLocale::AnyScript, 1256},
    {QLocale::Lithuanian, QLocale::AnyScript, 1257},
    {QLocale::Latvian, QLocale::AnyScript, 1257},
    {QLocale::Estonian, QLocale::AnyScript, 1257},
    {QLocale::English, QLocale::AnyScript, 1252},
}};

// The ANSI code page Windows would use for `locale` (see the table above).
int ansiCodePage(const QLocale &locale);

// The font character set for the user's locale (the application's default QLocale, which is the
// system locale unless the application set another).
int localeCharSet();

} // namespace lumora
