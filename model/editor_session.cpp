/*
 * Wraps one editable LightProgram with an undo history and a saved copy. Each editing call checks
 * its arguments, changes the program through LightProgram or the drop rules, and then records a
 * snapshot in the history. undo and redo swap in a snapshot without recording one. open replaces
 * the program, its saved copy and its history all at once.
 */
#include "model/editor_session.h"

namespace lumora {

namespace {

bool isStep(int step)
{
    return step >= 0 && step < kStepCount;
}

} // namespace

// With no detail the sentence stands alone. Otherwise the detail follows on its own line after a
// fixed prefix.
std::string withTeacherLine(const std::string &sentence, const std::string &detail)
{
    return detail.empty() ? sentence : sentence + "\n先生へ: " + detail;
}

// Seeds the history with the starting program, so there is a state for undo to return to.
EditorSession::EditorSession()
{
    m_history.reset(m_program);
}

void EditorSession::record()
{
    m_history.record(m_program);
}

// A snapshot is recorded whether or not the drop was taken; a refused drop records an unchanged
// program.
std::string EditorSession::dropOnStep(int step, const std::optional<TileRef> &tile)
{
    std::string refusal = lumora::dropOnStep(m_program, step, tile);
    record();
    return refusal;
}

std::string EditorSession::dropOnMarker(int step, const std::optional<TileRef> &tile)
{
    std::string refusal = lumora::dropOnMarker(m_program, step, tile);
    record();
    return refusal;
}

std::string EditorSession::dropOnCell(int cell, const std::optional<TileRef> &tile)
{
    std::string refusal = lumora::dropOnCell(m_program, cell, tile);
    record();
    return refusal;
}

// Nothing is recorded when the step or the time index is rejected.
bool EditorSession::setTime(int step, int timeIndex)
{
    if (!isStep(step) || !m_program.setTime(step, timeIndex))
        return false;
    record();
    return true;
}

bool EditorSession::setRepeatCount(int step, const std::string &count)
{
    const std::optional<RepeatMark> mark = repeatMarkFromText(count);
    // isStep must come first, because steps[step] is indexed only after it. The step must already
    // hold an end, so this changes an existing end's count and never places a new end.
    if (!isStep(step) || !mark || !mark->isEnd() || !m_program.steps[step].repeatMark.isEnd()
        || !m_program.setRepeatEnd(step, *mark))
        return false;
    record();
    return true;
}

bool EditorSession::clearStep(int step)
{
    if (!isStep(step))
        return false;
    m_program.clearStep(step);
    record();
    return true;
}

bool EditorSession::deleteRow(int step)
{
    if (!isStep(step))
        return false;
    m_program.deleteRow(step);
    record();
    return true;
}

bool EditorSession::insertRow(int step)
{
    if (!isStep(step))
        return false;
    m_program.insertRow(step);
    record();
    return true;
}

bool EditorSession::clearMark(int step)
{
    if (!isStep(step))
        return false;
    m_program.clearRepeatMark(step);
    record();
    return true;
}

bool EditorSession::clearCell(int cell)
{
    if (cell < 0 || cell >= kLightSlotCount)
        return false;
    m_program.clearLightPair(cell);
    record();
    return true;
}

bool EditorSession::setLightSensitivity(int value)
{
    if (!m_program.setLightSensitivity(value))
        return false;
    record();
    return true;
}

bool EditorSession::setSoundSensitivity(int value)
{
    if (!m_program.setSoundSensitivity(value))
        return false;
    record();
    return true;
}

bool EditorSession::setSoundOn(bool on)
{
    if (!m_program.setSoundOn(on))
        return false;
    record();
    return true;
}

bool EditorSession::setInfraredOn(bool on)
{
    if (!m_program.setInfraredOn(on))
        return false;
    record();
    return true;
}

// The toggles cannot fail, so they always record.
void EditorSession::toggleSoundShown()
{
    m_program.setSoundShown(!m_program.sensors.soundShown);
    record();
}

void EditorSession::toggleInfraredShown()
{
    m_program.setInfraredShown(!m_program.sensors.infraredShown);
    record();
}

void EditorSession::initialise()
{
    m_program.initialise();
    record();
}

// The restored program is not recorded again, so the history's position moves instead of growing.
bool EditorSession::undo()
{
    const std::optional<LightProgram> earlier = m_history.undo();
    if (!earlier)
        return false;
    m_program = *earlier;
    return true;
}

bool EditorSession::redo()
{
    const std::optional<LightProgram> later = m_history.redo();
    if (!later)
        return false;
    m_program = *later;
    return true;
}

FileImage EditorSession::save()
{
    markSaved();
    return fileImage();
}

// A file that cannot be read leaves the program untouched, and the reader's message becomes the
// detail line. On success the program counts as unchanged and becomes the saved copy. The history
// restarts, so undo cannot go back to the program that was open before.
std::string EditorSession::open(std::span<const std::uint8_t> bytes)
{
    Expected<LightProgram> opened = readProgramFile(bytes);
    if (!opened)
        return withTeacherLine(kNotAProgramSentence, opened.message());
    m_program = *opened;
    m_program.changed = false;
    m_saved = m_program;
    m_history.reset(m_program);
    return {};
}

} // namespace lumora
