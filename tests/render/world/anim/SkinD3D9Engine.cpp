/*
 * Passes the base engine one callback that attaches the plug-ins in order and stops at the first
 * failure.
 */
#include "SkinD3D9Engine.h"

#include "render/world/PluginAttach.h"

namespace SkinTest {

namespace {

RwBool Attach() {
    return RpWorldPluginAttach() && RtAnimInitialize() && RpHAnimPluginAttach() && RpSkinPluginAttach();
}

}  // namespace

SkinD3D9Engine::SkinD3D9Engine() : CPluginSceneEngine("SkinTest", Attach) {}

}  // namespace SkinTest
