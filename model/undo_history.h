#pragma once

#include "model/light_program.h"

#include <cstddef>
#include <deque>
#include <optional>

namespace lumora {

// The programs the editor can step back and forth between. Each entry is the whole program as
// a gesture left it, so undoing puts an earlier value back instead of reversing an operation.
class UndoHistory
{
public:
    // How many gestures can be undone; beyond that the oldest is forgotten.
    static constexpr std::size_t kDefaultDepth = 100;

    explicit UndoHistory(std::size_t depth = kDefaultDepth);

    // Forgets every step; `current` is the program as it stands now.
    void reset(const LightProgram &current);

    // Takes `current` as what a gesture left behind. A program the same as the one recorded
    // last is no step at all; a new step forgets whatever could have been redone. Returns
    // whether a step was recorded.
    bool record(const LightProgram &current);

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    std::size_t undoCount() const { return m_undo.size(); }
    std::size_t redoCount() const { return m_redo.size(); }
    std::size_t depth() const { return m_depth; }

    // The program one step back or forward, which becomes the current one; nothing when there
    // is no such step.
    std::optional<LightProgram> undo();
    std::optional<LightProgram> redo();

    const LightProgram &current() const { return m_current; }

private:
    std::size_t m_depth;
    std::deque<LightProgram> m_undo; // oldest first
    std::deque<LightProgram> m_redo; // the next one to redo last
    LightProgram m_current;
};

} // namespace lumora
