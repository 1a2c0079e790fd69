/*
 * Keeps whole-program snapshots: m_current is the last recorded program, m_undo the earlier ones
 * and m_redo those stepped back from. Undo and redo each push the current program onto the
 * opposite deque and take the other deque's back, so stepping back and forth loses nothing.
 */
#include "model/undo_history.h"

#include <utility>

namespace lumora {

UndoHistory::UndoHistory(std::size_t depth)
    : m_depth(depth)
{}

void UndoHistory::reset(const LightProgram &current)
{
    m_undo.clear();
    m_redo.clear();
    m_current = current;
}

bool UndoHistory::record(const LightProgram &current)
{
    if (current.sameProgram(m_current))
        return false;
    m_undo.push_back(std::move(m_current));
    // A pupil who has used up the history loses the oldest gesture, never the newest.
    while (m_undo.size() > m_depth)
        m_undo.pop_front();
    m_redo.clear();
    m_current = current;
    return true;
}

std::optional<LightProgram> UndoHistory::undo()
{
    if (m_undo.empty())
        return std::nullopt;
    m_redo.push_back(std::move(m_current));
    m_current = std::move(m_undo.back());
    m_undo.pop_back();
    return m_current;
}

std::optional<LightProgram> UndoHistory::redo()
{
    if (m_redo.empty())
        return std::nullopt;
    m_undo.push_back(std::move(m_current));
    m_current = std::move(m_redo.back());
    m_redo.pop_back();
    return m_current;
}

} // namespace lumora
