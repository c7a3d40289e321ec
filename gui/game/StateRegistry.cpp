#include "gui/game/StateRegistry.h"

#include <set>

namespace GGUI {
namespace {

// Filled by static initialisers, so made on first use.
std::set<uint32_t>& StateClasses() {
    static std::set<uint32_t> classes;
    return classes;
}

}  // namespace

bool IsStateClass(uint32_t classId) {
    return StateClasses().count(classId) != 0;
}

void AddStateClass(uint32_t classId) {
    StateClasses().insert(classId);
}

}  // namespace GGUI
