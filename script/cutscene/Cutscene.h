#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A cutscene: camera-position, look-at and script tracks of flights that start
// at given times. Times are seconds (32-bit floats); maps are ordered by their
// float key and keep the first of equal keys.
namespace ECS {

// A tangent whose x is at or below this counts as not set.
inline constexpr float UnsetTangent = -1000000.0f;

struct CVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// A frame's camera: where it is and what it looks at.
struct CCamera {
    CVector position;
    CVector lookAt;
};

struct CKey {
    CVector position{UnsetTangent, 0.0f, 0.0f};
    CVector inTangent{UnsetTangent, 0.0f, 0.0f};
    CVector outTangent{UnsetTangent, 0.0f, 0.0f};
};

// Keys by time after the flight's start.
struct CCameraFlight {
    std::map<float, CKey> keys;
};

// Flights by start time after the cutscene's start.
using CCameraTrack = std::map<float, CCameraFlight>;
// Function names by call time after the flight's start.
using CScriptFlight = std::map<float, std::string>;
using CScriptTrack = std::map<float, CScriptFlight>;

enum class ECutsceneState : uint32_t { Stopped = 0, Running = 1, Finished = 2 };

struct CCutscene {
    std::string name;
    CCameraTrack cameraPos;
    CCameraTrack cameraLookAt;
    CScriptTrack script;
    ECutsceneState state = ECutsceneState::Stopped;
    float gameStart = 0.0f;
    float logicStart = 0.0f;
    float previousGameTime = 0.0f;
    float currentGameTime = 0.0f;
    float previousLogicTime = 0.0f;
    float currentLogicTime = 0.0f;
    float duration = 0.0f;
};

// Last key time minus first (0 without keys).
float FlightDuration(const CCameraFlight& flight);
// (last start - first start) + the last flight's duration (0 when empty).
float TrackLength(const CCameraTrack& track);
// The track's value at t seconds after the cutscene's start; false without flights or keys.
bool EvaluateTrack(const CCameraTrack& track, float t, CVector& out);

// Running, from the given times; the duration is the longer camera track.
void StartCutscene(CCutscene& cutscene, float gameTime, float logicTime);
// Moves the times on; finished once the elapsed game time reaches the duration.
void AdvanceCutscene(CCutscene& cutscene, float gameTime, float logicTime);
void StopCutscene(CCutscene& cutscene);
// Both camera tracks at the elapsed game time; false unless both give a value.
bool EvaluateCamera(const CCutscene& cutscene, CVector& position, CVector& lookAt);
// The script calls of this frame's logic-time step [previous, current), in order.
void CollectScriptCalls(const CCutscene& cutscene, std::vector<std::string>& names);

}  // namespace ECS
