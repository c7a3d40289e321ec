/*
 * Answers animation lengths from a table built once, in the constructor, for the ids of the init
 * data.
 */
#include "Main/GameModes/NullDisplay.h"

#include "core/Log.h"

namespace Framework {

CNullDisplay::CNullDisplay(const GD::SDisplayInitData& init) : m_lengths(LoggedLengths(init)) {}

ED::CAnimationLengths CNullDisplay::LoggedLengths(const GD::SDisplayInitData& init) {
    // Shared by all displays, so the notice appears once per process, not once per game.
    static bool logged = false;
    if (!logged) {
        logged = true;
        QN::Log("The game display is not there yet: animation lengths come from Data\\Config\\Animations.xml.\n");
    }
    return ED::CAnimationLengths(init.animationIds);
}

float CNullDisplay::GetAnimationLength(uint32_t animationId) const {
    return m_lengths.GetSeconds(animationId);
}

}  // namespace Framework
