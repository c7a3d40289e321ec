/*
 * Hands the scene engine an attach step adding the world, then the tank plug-in.
 */
#include "PTankEngine.h"

#include "render/world/PluginAttach.h"

namespace PTankTest {

namespace {

RwBool Attach() {
    return RpWorldPluginAttach() && RpPTankPluginAttach();
}

}  // namespace

PTankEngine::PTankEngine() : CPluginSceneEngine("PTankTest", Attach) {}

}  // namespace PTankTest
