#pragma once

#include "render/world/PluginSceneEngine.h"

namespace SkinTest {

// The plug-in scene engine with the world, animation and skin plug-ins.
class SkinD3D9Engine : public WorldTest::CPluginSceneEngine {
public:
    SkinD3D9Engine();
};

}  // namespace SkinTest
