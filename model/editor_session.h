#pragma once

// One pupil's editing session without any window: the program on screen, its undo history and
// the program as last opened or saved. Every gesture of a front end is one call here, which
// changes the program through the core's own rules and records one undo step. The browser
// edition is built on it; what a gesture may do is never decided in script.

#include "model/drop_rules.h"
#include "model/light_program.h"
#include "model/program_file.h"
#include "model/transfer_frame.h"
#include "model/undo_history.h"

#include <cstdint>
#include <span>
#include <string>

namespace lumora {

class EditorSession
{
public:
    EditorSession();

    const LightProgram &program() const { return m_program; }
    // Differs from what was last opened or saved.
    bool changed() const { return !m_program.sameProgram(m_saved); }
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }

    // A tile put down; the refusal in a pupil's words, empty when it was taken.
    std::string dropOnStep(int step, const std::optional<TileRef> &tile);
    std::string dropOnMarker(int step, const std::optional<TileRef> &tile);
    std::string dropOnCell(int cell, const std::optional<TileRef> &tile);

    // The other gestures; each returns whether it was one (a place out of range, or a step
    // without the colour a time needs, is none).
    bool setTime(int step, int timeIndex);
    // A count from the repeat count's list: "1" … "20" or "連続点灯", on a step with an end mark.
    bool setRepeatCount(int step, const std::string &count);
    bool clearStep(int step);
    bool deleteRow(int step);
    bool insertRow(int step);
    bool clearMark(int step);
    bool clearCell(int cell);
    bool setLightSensitivity(int value);
    bool setSoundSensitivity(int value);
    bool setSoundOn(bool on);
    bool setInfraredOn(bool on);
    void toggleSoundShown();
    void toggleInfraredShown();
    void initialise();
    bool undo();
    bool redo();

    // The 76 bytes Save As writes; the session counts as saved from then on.
    FileImage save();
    // The same bytes without counting them saved, for a writer that may still fail; once they
    // are safely written, markSaved().
    FileImage fileImage() const { return buildFileImage(m_program); }
    void markSaved() { m_saved = m_program; }
    // Opens a file's bytes: the program is replaced only by a whole program, which then counts
    // as saved and starts a fresh history. Otherwise nothing changes and the reason is given, in
    // the pupil's sentence with the detail for the teacher on a line of its own.
    std::string open(std::span<const std::uint8_t> bytes);
    // The frame a transfer sends.
    TransferFrame frame() const { return buildTransferFrame(m_program); }

private:
    // Records the program as the gesture left it: one undo step, unless nothing changed.
    void record();

    LightProgram m_program;
    LightProgram m_saved;
    UndoHistory m_history;
};

// What File Open says of bytes that are not a program.
inline constexpr const char *kOpenFailureTitle = "ファイルを開けません";
inline constexpr const char *kNotAProgramSentence
    = "このファイルはライトのプログラムではないので開けません。";
// A sentence for the pupil with the detail for the teacher on a line of its own.
std::string withTeacherLine(const std::string &sentence, const std::string &detail);

} // namespace lumora
