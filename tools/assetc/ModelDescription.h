#pragma once

#include "tools/assetc/AdvParticleStep.h"
#include "tools/assetc/ParticleStep.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace QNTools {

// A model (".dff") in a few lines of text, one directive a line; "#" starts a
// comment, words are separated by blanks. Names are single words; objects are
// named before they are used. Angles are in degrees, colours 0-255 unless said.
//
//   frame NAME [parent FRAME] [position X Y Z] [rotate AX AY AZ DEGREES]
//         [bone ID] [hierarchy]
//       The first frame is the clump's; every later one needs a parent. bone
//       gives the frame an animation id (0 or more, once a model); hierarchy
//       puts the hierarchy of the bones at and below it on the frame.
//   property FRAME TEXT...      adds TEXT to the frame's user properties
//   material NAME [colour R G B A] [surface AMBIENT SPECULAR DIFFUSE]
//                 [texture NAME] [mask NAME] [filter MODE] [address U V]
//       filter and addressing as the texture chunk stores them (default 2, 1 1)
//   geometry NAME [normals] [prelit] [uvsets 0|1|2] [collision]
//       collision: a collision tree over its triangles is written with it
//   vertex GEOMETRY X Y Z [normal X Y Z] [uv U V] [uv2 U V] [colour R G B A]
//   triangle GEOMETRY A B C MATERIAL   vertex indices in the order declared
//   box GEOMETRY MATERIAL HX HY HZ [centre X Y Z] [colour R G B A]
//       a box of half extents HX HY HZ: 24 vertices, 12 triangles, each face
//       mapped 0-1 (the second set as the first)
//   morphtarget GEOMETRY DX DY DZ   another morph target: the first one moved
//   morph GEOMETRY START END DURATION   a morph record; the records loop in
//       the order declared
//   atomic FRAME GEOMETRY [flags N]     flags: 1 collision test, 4 render (default 5)
//   light FRAME directional|ambient|point|spot|softspot [radius R]
//         [colour R G B] (0-1 each) [cone DEGREES] [flags N] (1 atomics, 2 world; default 3)
//   camera FRAME [near D] [far D] [window W H] [parallel]
//   tube GEOMETRY MATERIAL FRAME X Y Z RADIUS [to RADIUS] [rings N] [sides N]
//       a cylinder from FRAME's origin along X Y Z (SkinStep.h)
//   skin GEOMETRY FRAME [weights 1-4] [split]
//       binds the geometry to the hierarchy on FRAME; split writes split data
//   emitter FRAME    a particle emitter on the frame's first atomic, set by the
//   particle KEY VALUES...   lines after it (ParticleStep.h lists the keys)
//   advanced KEY VALUES...   the last emitter's shape, triggers, keys and
//       frames (AdvParticleStep.h lists the keys)
//
// At least one frame and one atomic; at most 65535 vertices a geometry.
struct CModelDescription {
    struct Frame {
        std::string name;
        int32_t parent = -1;
        std::array<float, 3> position{};
        std::array<float, 4> rotation{};  // axis and degrees; 0 degrees: none
        std::vector<std::string> properties;
        int32_t bone = -1;  // -1: none
        bool hierarchy = false;
    };
    struct Material {
        std::string name;
        std::array<uint8_t, 4> colour{255, 255, 255, 255};
        std::array<float, 3> surface{1, 1, 1};
        std::string texture;
        std::string mask;
        uint32_t filter = 2;
        uint32_t addressU = 1;
        uint32_t addressV = 1;
        // Material effects (MatFxStep.h): the kind, its texture, blends and coefficient.
        uint32_t effect = 0;
        std::string effectTexture;
        std::array<uint32_t, 2> blend{5, 6};
        float coefficient = 1;
        // bumpenv: the environment map laid over the bump map, and its coefficient.
        std::string envTexture;
        float envCoefficient = 1;
        std::array<std::string, 8> uvAnimations;  // by slot; empty: none
    };
    struct Vertex {
        std::array<float, 3> position{};
        std::array<float, 3> normal{};
        std::array<float, 2> uv[2]{};
        std::array<uint8_t, 4> colour{255, 255, 255, 255};
    };
    struct Triangle {
        std::array<uint16_t, 3> vertices{};
        int32_t material = 0;
    };
    struct Morph {
        int16_t start = 0;
        int16_t end = 0;
        float duration = 0;
    };
    struct Geometry {
        std::string name;
        bool normals = false;
        bool prelit = false;
        int32_t uvSets = 0;
        bool collision = false;
        std::vector<Vertex> vertices;
        std::vector<Triangle> triangles;
        std::vector<std::array<float, 3>> targetOffsets;  // the morph targets after the first
        std::vector<Morph> morphs;
        // A skin to the hierarchy on `frame` (-1: none); the bone axes its tubes gave.
        struct Skin {
            int32_t frame = -1;
            int32_t maxWeights = 4;
            bool split = false;
            std::vector<std::pair<int32_t, std::array<float, 6>>> axes;  // frame, start and end
        } skin;
    };
    struct Atomic {
        int32_t frame = 0;
        int32_t geometry = 0;
        uint32_t flags = 5;
    };
    struct Light {
        int32_t frame = 0;
        int32_t kind = 0;
        float radius = 0;
        std::array<float, 3> colour{1, 1, 1};
        float coneDegrees = 0;
        uint32_t flags = 3;
    };
    struct Camera {
        int32_t frame = 0;
        float nearPlane = 0.05f;
        float farPlane = 10.0f;
        std::array<float, 2> window{1, 1};
        bool parallel = false;
    };

    std::vector<Frame> frames;
    std::vector<Material> materials;
    std::vector<Geometry> geometries;
    std::vector<Atomic> atomics;
    std::vector<Light> lights;
    std::vector<Camera> cameras;
    std::vector<SEmitterDescription> emitters;
    std::vector<SAdvEmitterDescription> advancedEmitters;
};

// Parses a description; false with "line N: what" in `error`.
bool ParseModelDescription(const std::string& text, CModelDescription& model, std::string& error);

}  // namespace QNTools
