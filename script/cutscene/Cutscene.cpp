/*
 * Plays a cutscene back from its data alone. StartCutscene stamps the start times and the
 * duration, and AdvanceCutscene then has to run once a frame before EvaluateCamera and
 * CollectScriptCalls, which read the times it stored. The camera follows the game clock, while
 * script calls follow the logic clock.
 */
#include "script/cutscene/Cutscene.h"

#include <algorithm>

namespace ECS {

namespace {

// Only x is tested, so a tangent left at its default, whose x equals UnsetTangent, counts as not
// set.
bool IsSet(const CVector& tangent) {
    return tangent.x > UnsetTangent;
}

template <class Map>
float KeySpan(const Map& map) {
    return map.empty() ? 0.0f : map.rbegin()->first - map.begin()->first;
}

// The flight running at t, else the latest one started by t, else the first.
CCameraTrack::const_iterator ChooseFlight(const CCameraTrack& track, float t) {
    // Where flights overlap, the one that started first wins until it ends: with a 5 second flight
    // at 0 and another at 3, t = 4 gives the first and t = 5 the second. A flight with one key
    // lasts 0 seconds and is reached only by the fallback below.
    for (auto it = track.begin(); it != track.end(); ++it) {
        if (it->first <= t && t < it->first + FlightDuration(it->second))
            return it;
    }
    auto after = track.upper_bound(t);
    return after == track.begin() ? after : std::prev(after);
}

// The key at u exactly, else the last one before u, else the first.
std::map<float, CKey>::const_iterator ChooseKey(const std::map<float, CKey>& keys, float u) {
    auto after = keys.upper_bound(u);
    return after == keys.begin() ? after : std::prev(after);
}

// Blends from p0 at s = 0 to p1 at s = 1. Halfway, the weights are 0.5, 0.125, 0.5 and -0.125 for
// p0, m0, p1 and m1.
float Hermite(float p0, float m0, float p1, float m1, float s) {
    const float s2 = s * s;
    const float s3 = s2 * s;
    return (2.0f * s3 - 3.0f * s2 + 1.0f) * p0 + (s3 - 2.0f * s2 + s) * m0 + (-2.0f * s3 + 3.0f * s2) * p1 +
           (s3 - s2) * m1;
}

}  // namespace

float FlightDuration(const CCameraFlight& flight) {
    return KeySpan(flight.keys);
}

float TrackLength(const CCameraTrack& track) {
    return track.empty() ? 0.0f : KeySpan(track) + FlightDuration(track.rbegin()->second);
}

bool EvaluateTrack(const CCameraTrack& track, float t, CVector& out) {
    if (track.empty())
        return false;
    const auto flight = ChooseFlight(track, t);
    const std::map<float, CKey>& keys = flight->second.keys;
    if (keys.empty())
        return false;
    const float u = t - flight->first;
    const auto key = ChooseKey(keys, u);
    const auto next = std::next(key);
    // Without an outgoing tangent the key holds its position until the next key, which gives a
    // hard cut. The last key holds as well.
    if (!IsSet(key->second.outTangent) || next == keys.end()) {
        out = key->second.position;
        return true;
    }
    // Map keys are unique and ascending, so the divisor is above 0. Keys at 1 and 3 with u = 1.5
    // give s = 0.25.
    const float s = (u - key->first) / (next->first - key->first);
    const CVector& p0 = key->second.position;
    const CVector& m0 = key->second.outTangent;
    const CVector& p1 = next->second.position;
    const CVector& m1 = next->second.inTangent;
    out = {Hermite(p0.x, m0.x, p1.x, m1.x, s), Hermite(p0.y, m0.y, p1.y, m1.y, s),
           Hermite(p0.z, m0.z, p1.z, m1.z, s)};
    return true;
}

void StartCutscene(CCutscene& cutscene, float gameTime, float logicTime) {
    cutscene.state = ECutsceneState::Running;
    cutscene.gameStart = cutscene.previousGameTime = cutscene.currentGameTime = gameTime;
    cutscene.logicStart = cutscene.previousLogicTime = cutscene.currentLogicTime = logicTime;
    cutscene.duration = std::max(TrackLength(cutscene.cameraPos), TrackLength(cutscene.cameraLookAt));
}

void AdvanceCutscene(CCutscene& cutscene, float gameTime, float logicTime) {
    cutscene.previousGameTime = cutscene.currentGameTime;
    cutscene.currentGameTime = gameTime;
    cutscene.previousLogicTime = cutscene.currentLogicTime;
    cutscene.currentLogicTime = logicTime;
    // Written as a negated "less than" so that a NaN time also finishes the cutscene. A duration
    // of 0 finishes at the first call.
    if (!(cutscene.currentGameTime - cutscene.gameStart < cutscene.duration))
        cutscene.state = ECutsceneState::Finished;
}

void StopCutscene(CCutscene& cutscene) {
    cutscene.state = ECutsceneState::Stopped;
}

bool EvaluateCamera(const CCutscene& cutscene, CVector& position, CVector& lookAt) {
    const float t = cutscene.currentGameTime - cutscene.gameStart;
    const bool hasPosition = EvaluateTrack(cutscene.cameraPos, t, position);
    const bool hasLookAt = EvaluateTrack(cutscene.cameraLookAt, t, lookAt);
    return hasPosition && hasLookAt;
}

void CollectScriptCalls(const CCutscene& cutscene, std::vector<std::string>& names) {
    const float p = cutscene.previousLogicTime - cutscene.logicStart;
    const float c = cutscene.currentLogicTime - cutscene.logicStart;
    for (const auto& [start, flight] : cutscene.script) {
        if (start > c || start + KeySpan(flight) < p)
            continue;
        // With p = 1.0, c = 1.5 and start = 0.5 this takes calls from 0.5 up to but not including
        // 1.0. A call exactly at c falls to the next step, so neighbouring steps don't repeat it.
        for (auto it = flight.lower_bound(p - start); it != flight.end() && it->first < c - start; ++it)
            names.push_back(it->second);
    }
}

}  // namespace ECS
