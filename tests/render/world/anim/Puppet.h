#pragma once

#include "render/core/RwFrame.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/hanim/RpHAnimKeyBuilder.h"

#include <cmath>
#include <vector>

// "Puppet", our jointed figure: twelve bones in depth-first order with the
// hierarchy on the root frame, and "Puppet_Wave", two seconds of its right arm
// waving while the pelvis bobs. Shared by the animation tests and the seeds.
namespace Puppet {

constexpr int NumBones = 12;
constexpr float WaveDuration = 2.0f;

struct Bone {
    const char* name;
    int32_t id;
    int32_t flags;
    int parent;  // -1 for the root
    RwV3d rest;  // translation from the parent
};

inline const Bone* Bones() {
    static const Bone bones[NumBones] = {
        {"Pelvis", 100, 0, -1, {0.0f, 0.9f, 0.0f}},        {"Spine", 101, 2, 0, {0.0f, 0.15f, 0.0f}},
        {"Chest", 102, 0, 1, {0.0f, 0.25f, 0.0f}},         {"Head", 103, 3, 2, {0.0f, 0.3f, 0.0f}},
        {"LUpperArm", 104, 2, 2, {0.2f, 0.2f, 0.0f}},      {"LForearm", 105, 1, 4, {0.28f, 0.0f, 0.0f}},
        {"RUpperArm", 106, 0, 2, {-0.2f, 0.2f, 0.0f}},     {"RForearm", 107, 1, 6, {-0.28f, 0.0f, 0.0f}},
        {"LThigh", 108, 2, 0, {0.1f, -0.05f, 0.0f}},       {"LShin", 109, 1, 8, {0.0f, -0.42f, 0.0f}},
        {"RThigh", 110, 0, 0, {-0.1f, -0.05f, 0.0f}},      {"RShin", 111, 1, 10, {0.0f, -0.42f, 0.0f}},
    };
    return bones;
}

// A rotation of `degrees` about the unit axis.
inline RtQuat Rotation(RwV3d axis, float degrees) {
    const double half = double(degrees) * 3.14159265358979323846 / 360.0;
    const float s = float(std::sin(half));
    return RtQuat{{axis.x * s, axis.y * s, axis.z * s}, float(std::cos(half))};
}

// The wave's keys per bone.
inline RpHAnimSourceNodes WaveKeys() {
    RpHAnimSourceNodes nodes(NumBones);
    const RtQuat still = {{0, 0, 0}, 1};
    for (int i = 0; i < NumBones; ++i) {
        const RwV3d rest = Bones()[i].rest;
        nodes[size_t(i)] = {{0.0f, still, rest}, {WaveDuration, still, rest}};
    }
    const RwV3d pelvis = Bones()[0].rest;
    nodes[0] = {{0.0f, still, pelvis},
                {1.0f, Rotation({0, 1, 0}, 20.0f), {pelvis.x, pelvis.y - 0.05f, pelvis.z}},
                {WaveDuration, still, pelvis}};
    const RwV3d arm = Bones()[6].rest;
    nodes[6] = {{0.0f, still, arm},
                {0.5f, Rotation({0, 0, 1}, -120.0f), arm},
                {1.0f, Rotation({0, 0, 1}, -150.0f), arm},
                {1.5f, Rotation({0, 0, 1}, -120.0f), arm},
                {WaveDuration, still, arm}};
    const RwV3d forearm = Bones()[7].rest;
    for (int k = 0; k <= 8; ++k)
        if (k == 0)
            nodes[7] = {{0.0f, still, forearm}};
        else
            nodes[7].push_back({0.25f * float(k), Rotation({0, 0, 1}, k % 2 ? -45.0f : 15.0f), forearm});
    nodes[7].back().q = still;
    return nodes;
}

// The puppet's frames (root first, bones in order) with ids and the hierarchy
// (flags 0x1000, standard keys) on the root frame, not yet attached.
inline std::vector<RwFrame*> MakeFrames() {
    std::vector<RwFrame*> frames;
    int32_t flags[NumBones];
    int32_t ids[NumBones];
    for (int i = 0; i < NumBones; ++i) {
        const Bone& bone = Bones()[i];
        RwFrame* frame = RwFrameCreate();
        RwFrameTranslate(frame, &bone.rest, 0);
        RpHAnimFrameSetID(frame, bone.id);
        if (bone.parent >= 0)
            RwFrameAddChild(frames[size_t(bone.parent)], frame);
        frames.push_back(frame);
        flags[i] = bone.flags;
        ids[i] = bone.id;
    }
    RpHAnimHierarchy* hierarchy =
        RpHAnimHierarchyCreate(NumBones, flags, ids, rpHANIMHIERARCHYUPDATEMODELLINGMATRICES, RpHAnimStdInterpKeySize);
    RpHAnimFrameSetHierarchy(frames[0], hierarchy);
    return frames;
}

}  // namespace Puppet
