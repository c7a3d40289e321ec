#pragma once

#include "tools/sceneview/SceneArgs.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct RpClump;
struct RpWorld;

namespace QNSceneView {

// Lets a test put its own objects into the scene: `loaded` runs once the
// models are in the world (their clumps in argument order), `closing` before
// the scene is taken down.
struct SSceneHooks {
    std::function<void(RpWorld* world, const std::vector<RpClump*>& clumps)> loaded;
    std::function<void()> closing;
};

// Draws models as the game does: the engine started through
// QNRw::CreateEngine, the game data mounted, every model loaded with
// QNRw::LoadClump and given its effect, in a world with a camera and the
// global light. Each frame runs the display's order (fixed-function reset,
// camera matrices, global light, fixed-function lighting, options, begin
// update, clear, world render, restore, end update) and is presented; the
// device's back end and frame dump (QN_D3D9_BACKEND, QN_D3D9_FRAME_DUMP)
// decide where it goes. Time moves in fixed steps, so the same arguments
// give the same frames. Messages go to stderr.
// The exit code: 0 when every frame was presented, 1 on a failure.
int RunSceneView(const SSceneArgs& args, const SSceneHooks& hooks = {});

// The command line's entry: parses, then runs.
int SceneViewMain(const std::vector<std::string>& args);

}  // namespace QNSceneView
