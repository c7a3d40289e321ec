/*
 * Keeps the most recently constructed globals object reachable through a file-local pointer, which
 * destruction clears unless a newer object has taken its place.
 */
#include "display/GameGlobals.h"

namespace GD {

namespace {

CGlobalsBase* g_gameGlobals = nullptr;

}  // namespace

CGlobalsBase::CGlobalsBase(const void* entitiesDisplayView) : m_entitiesDisplayView(entitiesDisplayView) {
    g_gameGlobals = this;
}

CGlobalsBase::~CGlobalsBase() {
    if (g_gameGlobals == this)
        g_gameGlobals = nullptr;
}

CGlobalsBase* GetGameGlobals() {
    return g_gameGlobals;
}

}  // namespace GD
