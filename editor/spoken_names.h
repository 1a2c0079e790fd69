#pragma once

// The words a screen reader says for what the program holds.

#include "model/light_program.h"

#include <QString>

namespace lumora {

// A colour as the pupil sees it on the tile, "赤色"; the report's old form of 青 would be read
// as an unfamiliar character.
QString spokenColour(LedColour colour);
// "1.0 秒", "固定"; empty for no time.
QString spokenTime(int timeIndex);
// "なし", "開始", "3 回", "連続点灯".
QString spokenMark(const RepeatMark &mark);
// "+2", "0", "-3".
QString signedNumber(int value);

} // namespace lumora
