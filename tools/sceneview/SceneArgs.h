#pragma once

#include <array>
#include <string>
#include <vector>

namespace QNSceneView {

// One model of the scene, as "Name[@X,Y,Z[,YAW]][:ANIMATION][+TIME[%]]":
// the model "Data\Graphics\Models\<Name>.dff" (with "<Name>.uva" from
// "Data\Graphics\Animations\" when there is one) placed at X, Y, Z turned by
// YAW degrees about the up axis; a skinned model plays
// "Data\Graphics\Animations\<ANIMATION>.anm". The first frame shows the model
// TIME seconds after it started (with "%", that share of its animation).
struct SSceneModel {
    std::string name;
    std::array<float, 3> position{0.0f, 0.0f, 0.0f};
    float yaw = 0.0f;
    std::string animation;
    float time = 0.0f;
    bool timeIsShare = false;  // time is a percentage of the animation's length
};

// The command line of sceneview.
struct SSceneArgs {
    std::vector<std::string> mounts;  // archives (".qna") or folders, earlier ones first
    std::string log;                  // the engine's log file; none when empty
    int width = 320;
    int height = 240;
    int frames = 1;
    float step = 1.0f / 30.0f;  // seconds between frames, and the update step
    unsigned seed = 1;          // of the emitters' random states
    std::array<float, 3> eye{0.0f, 1.6f, -5.0f};
    std::array<float, 3> look{0.0f, 1.0f, 0.0f};
    std::array<int, 3> clear{64, 80, 112};
    std::string grab;  // the last frame's file, written by the screen grab; none when empty
    bool forceFFP = false;  // the fixed-function path whatever the device offers, as the registry's "ForceFFP" 1
    std::vector<SSceneModel> models;
};

// False with a message naming the argument that is wrong.
bool ParseSceneArgs(const std::vector<std::string>& args, SSceneArgs& out, std::string& error);
const char* SceneUsage();

}  // namespace QNSceneView
