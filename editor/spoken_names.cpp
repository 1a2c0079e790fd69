/*
 * Turns program values into the words a screen reader says: colour names with one character
 * swapped, times with 秒 added when timed, repeat marks as fixed words or a count, and numbers with
 * an explicit plus sign.
 */
#include "editor/spoken_names.h"

#include <string>

namespace lumora {

QString spokenColour(LedColour colour)
{
    QString name = QString::fromStdString(std::string(colourName(colour)));
    name.replace(QChar(0x9751), QChar(0x9752));
    return name;
}

QString spokenTime(int timeIndex)
{
    const QString text = QString::fromStdString(timeText(timeIndex));
    if (timeIndex >= kFirstTimeIndex && timeIndex <= kLastTimedIndex)
        return text + QStringLiteral(" 秒");
    return text;
}

QString spokenMark(const RepeatMark &mark)
{
    switch (mark.kind) {
    case RepeatMark::Kind::None:
        return QStringLiteral("なし");
    case RepeatMark::Kind::Start:
        return QStringLiteral("開始");
    case RepeatMark::Kind::End:
        return QStringLiteral("%1 回").arg(mark.count);
    case RepeatMark::Kind::ContinuousEnd:
        return QStringLiteral("連続点灯");
    }
    // Reached only for a kind value outside the four enumerators, which yields an empty name.
    return {};
}

QString signedNumber(int value)
{
    return value > 0 ? QStringLiteral("+%1").arg(value) : QString::number(value);
}

} // namespace lumora
