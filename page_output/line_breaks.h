#pragma once

// Where the page output component may break a line of text, and how much of a text goes on one
// line of a given width. Widths come from a measuring function, so the rules can be exercised
// without fonts.

#include <QString>

#include <functional>
#include <vector>

namespace lumora {

// The width of text[from, to) in whatever unit the caller lays out in.
using MeasureRange = std::function<double(qsizetype from, qsizetype to)>;

// True for characters below "!": spaces and control characters, after which a line may break.
bool isBreakingSpace(QChar c);

// True for the characters of Japanese, Chinese and Korean text (ideographs, kana, hangul and
// their full-width punctuation), which are written without spaces between words.
bool isWideScriptCharacter(char32_t codePoint);

// For each character, whether a line may break after it. A line may break after every
// character below "!". Text written without spaces may break between two characters when
// either of them is a wide-script character and the Unicode line breaking rules allow it, so
// that a Japanese sentence wraps between characters but never puts "。", "、", "」" or a small
// kana at the start of a line, nor leaves "「" at the end of one.
std::vector<bool> breaksAfter(const QString &text);

// The end of the line that starts at `start`, by the paragraph rule: characters are taken one
// by one until the line is at least `width` wide; the line then ends after the last break
// opportunity in it (after the character that made it too wide only when that is a space) or,
// without one, just before that character (but always after at least one character). The whole
// rest when it is narrower than `width`.
//
// `estimate`, when given, is a cheap near guess of `measure`: the search for the character that
// makes the line too wide starts where the estimate puts it and `measure` only confirms it, which
// takes a couple of measurements instead of one per halving. Both searches find the same
// character as long as widths never shrink as characters are added.
qsizetype cutLine(const QString &text,
                  qsizetype start,
                  double width,
                  const std::vector<bool> &breaks,
                  const MeasureRange &measure,
                  const MeasureRange &estimate = {});

// The end of the line that starts at `start`, by the greedy word rule: the text is a sequence
// of tokens (a run of non-space characters with the spaces after it; wide-script text gives a
// token per break opportunity), and a token joins the line while the line stays narrower than
// `width`; the first token always does, however wide it is. `estimate` as for cutLine.
qsizetype wrapLineEnd(const QString &text,
                      qsizetype start,
                      double width,
                      const std::vector<bool> &breaks,
                      const MeasureRange &measure,
                      const MeasureRange &estimate = {});

} // namespace lumora
