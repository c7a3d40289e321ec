#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct RpClump;
struct RpPrtStdEmitter;
struct RwFrame;

namespace QNTools {

// A particle emitter of the standard particle plug-in, on the first atomic
// of its frame. Its particles carry a position and a velocity; colours,
// sizes, rotations and texture coordinates over their lives come with the
// settings that ask for them. Times in seconds, angles in radians, colours
// 0-255. A description line "emitter FRAME" starts one; each following
// "particle KEY VALUES..." line sets it:
//   seed S | max N | batch N | count N VAR | gap SECONDS VAR | life SECONDS VAR
//   speed S VAR | direction X Y Z VX VY VZ | box PX PY PZ HX HY HZ | force X Y Z
//   size W H | colour R G B A | spin RADIANS_PER_SECOND | texture NAME | pointsprites
//   colours START(4) STARTVAR(4) END(4) ENDVAR(4)
//   sizes START(2) STARTVAR(2) END(2) ENDVAR(2)
//   rotation START STARTVAR END ENDVAR
//   uvs START0(2) START0VAR(2) END0(2) END0VAR(2) START1(2) START1VAR(2) END1(2) END1VAR(2)
struct SEmitterDescription {
    int32_t frame = 0;
    uint32_t seed = 1;
    int32_t maxParticles = 100;
    int32_t batch = 64;
    std::array<int32_t, 2> count{1, 0};
    std::array<float, 2> gap{0.1f, 0.0f};
    std::array<float, 2> life{1.0f, 0.0f};
    std::array<float, 2> speed{0.0f, 0.0f};
    std::array<float, 6> direction{0, 1, 0, 0, 0, 0};
    std::array<float, 6> box{};
    std::array<float, 3> force{};
    std::array<float, 2> size{1, 1};
    std::array<uint8_t, 4> colour{255, 255, 255, 255};
    float spin = 0.0f;
    std::string texture;
    bool pointSprites = false;
    std::vector<float> colours;  // 16 when asked for
    std::vector<float> sizes;    // 8
    std::vector<float> rotation;  // 4
    std::vector<float> uvs;       // 16
};

// Applies one "particle" line's words to the emitter; the reason on failure, else "".
std::string ParseParticleSetting(const std::string& words, SEmitterDescription& emitter);

// The standard tables an emitter's settings ask for ((id, bytes) in table
// order) and the id of their classes; other particle steps build on them.
struct SParticleLayout {
    int32_t classId = 1;
    std::vector<std::pair<int32_t, int32_t>> emitter = {{0, 40}, {1, 172}};
    std::vector<std::pair<int32_t, int32_t>> particle = {{0, 16}, {1, 12}, {6, 12}};
};
SParticleLayout ParticleLayoutOf(const SEmitterDescription& emitter);
// Sets the standard properties, the tank's platform flags and the texture of
// an emitter whose classes hold at least that layout; the emitter owns the
// texture as one read from a file would. False when the texture could not be made.
bool FillEmitter(RpPrtStdEmitter* emitter, const SEmitterDescription& description);

// Gives each emitter to the first atomic of its frame, built with the
// engine's own classes and emitters. False with the reason in `error` when
// its frame has no atomic or the engine refused it.
bool AddEmitters(const std::vector<SEmitterDescription>& emitters, RpClump* clump,
                 const std::vector<RwFrame*>& frames, std::string& error);

}  // namespace QNTools
