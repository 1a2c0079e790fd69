/*
 * Looks up the unit, paper, character-set and code-page tables declared in the header by linear
 * search and converts between them. Lengths pass through twips, position texts are split into a
 * number and a unit suffix, and the locale is mapped to a code page and then to a character set. A
 * lookup that finds no row falls back to nullptr, 0, 1252 or a 0 × 0 paper that keeps the unit.
 */
#include "page_output/page_units.h"

#include <cmath>

namespace lumora {

namespace {

// Searches the seven unit rows in order and returns nullptr for any other value.
const UnitRow *unitRow(int scaleMode)
{
    for (const UnitRow &row : kUnitTable) {
        if (row.scaleMode == scaleMode)
            return &row;
    }
    return nullptr;
}

} // namespace

bool isScaleMode(int scaleMode)
{
    return unitRow(scaleMode) != nullptr;
}

double twipsPerUnit(int scaleMode, Axis axis)
{
    const UnitRow *row = unitRow(scaleMode);
    // An unknown mode gives 0, which convertLength takes as failure.
    if (!row)
        return 0.0;
    return axis == Axis::Horizontal ? row->twipsHorizontal : row->twipsVertical;
}

double convertLength(double value, int from, int to, Axis axis)
{
    const double fromTwips = twipsPerUnit(from, axis);
    const double toTwips = twipsPerUnit(to, axis);
    if (fromTwips == 0.0 || toTwips == 0.0)
        return 0.0;
    // Example: 2.54 cm to inches is 2.54 × (1440 / 2.54) / 1440 = 1.0; 1 character vertically in
    // points is 240 / 20 = 12.
    return value * fromTwips / toTwips;
}

double roundTo3Decimals(double value)
{
    if (!std::isfinite(value))
        return value;
    // Infinities and NaN pass through unchanged; 1.23456 becomes round(1234.56) / 1000 = 1.235.
    return std::round(value * 1000.0) / 1000.0;
}

LengthText parseLengthText(QStringView text)
{
    LengthText result;
    QStringView rest = text.trimmed();
    // "%" is checked first, and at most one suffix is removed; the space in "12 pt" is trimmed
    // afterwards.
    if (rest.endsWith(u'%')) {
        result.percent = true;
        rest.chop(1);
    } else {
        // No suffix is the tail of another, so the table order does not matter; an unknown suffix
        // such as "km" stays in the text, and the number then fails to parse.
        for (const UnitRow &row : kUnitTable) {
            const QLatin1String suffix(row.suffix);
            if (rest.endsWith(suffix, Qt::CaseInsensitive)) {
                result.scaleMode = row.scaleMode;
                rest.chop(suffix.size());
                break;
            }
        }
    }
    rest = rest.trimmed();
    bool ok = false;
    // Positions are written with a decimal point in every locale, as the host's code writes them.
    const double number = QLocale::c().toDouble(rest, &ok);
    // Leftover text, an empty text or a non-finite value leaves valid false, but any percent or
    // unit already found is kept.
    if (ok && std::isfinite(number)) {
        result.number = number;
        result.valid = true;
    }
    return result;
}

PaperRow paperRow(int code)
{
    for (const PaperRow &row : kPaperTable) {
        if (row.code == code)
            return row;
    }
    return PaperRow{code, PaperUnit::Unchanged, 0.0, 0.0};
}

int charSetForCodePage(int codePage)
{
    for (const CharSetRow &row : kCharSetTable) {
        if (row.codePage == codePage)
            return row.charSet;
    }
    return 0;
}

int ansiCodePage(const QLocale &locale)
{
    for (const CodePageRow &row : kCodePageTable) {
        // A row with a specific script stands before the AnyScript row of its language, and the
        // first match wins: Latin Serbian gives 1250, other Serbian gives 1251.
        if (row.language == locale.language()
            && (row.script == QLocale::AnyScript || row.script == locale.script()))
            return row.codePage;
    }
    return kWesternCodePage;
}

int localeCharSet()
{
    return charSetForCodePage(ansiCodePage(QLocale()));
}

} // namespace lumora
