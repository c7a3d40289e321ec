#pragma once

#include "render/world/PluginSceneEngine.h"

namespace PTankTest {

// The plug-in scene engine with the world and tank plug-ins.
class PTankEngine : public WorldTest::CPluginSceneEngine {
public:
    PTankEngine();
};

}  // namespace PTankTest
