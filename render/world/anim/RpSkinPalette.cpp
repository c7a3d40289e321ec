/*
 * Builds the matrices that carry skinned vertices from the bind pose to the atomic's space, in the
 * layout the chosen deformer or shader reads. RpSkinBuildPalette checks the buffer and the node
 * count, then compares the request with the one cached record. On a miss it calls
 * RpSkinWritePalette and records the request. There is one buffer for all callers, so a returned
 * palette holds only until the next build overwrites it.
 */
#include "render/world/anim/RpSkinPalette.h"

#include "core/Log.h"
#include "render/core/RwFrame.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/anim/RpSkinInternal.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/objects/RpAtomic.h"

#include <cstring>

namespace {

struct SCache {
    const RpHAnimHierarchy* hierarchy = nullptr;
    uint32_t frameNumber = 0;
    const RwFrame* atomicFrame = nullptr;
    bool valid = false;
};

// Describes what the shared buffer holds now, so it must change whenever the buffer is rewritten
// or replaced.
SCache g_cache;
uint32_t g_builds = 0;
bool g_toldTooLarge = false;

RwMatrix Identity() {
    RwMatrix matrix{};
    RwMatrixSetIdentity(&matrix);
    return matrix;
}

// Rows k = 0..2 of `m`: (right[k], up[k], at[k], pos[k]).
void WriteRows(float* out, const RwMatrix& m) {
    const float* r = &m.right.x;
    const float* u = &m.up.x;
    const float* a = &m.at.x;
    const float* p = &m.pos.x;
    for (int k = 0; k < 3; ++k) {
        out[k * 4 + 0] = r[k];
        out[k * 4 + 1] = u[k];
        out[k * 4 + 2] = a[k];
        out[k * 4 + 3] = p[k];
    }
}

void WriteEntry(float* palette, RpSkinPaletteKind kind, int32_t node, const RwMatrix& m) {
    switch (kind) {
    case RpSkinPaletteKind::Plain:
        // Slots are 16 floats apart but only 12 are written; the last four keep their old
        // contents.
        WriteRows(palette + node * 16, m);
        break;
    case RpSkinPaletteKind::Shader:
        // Packed without gaps: node 2 starts at float 24 here, at float 32 in the plain layout.
        WriteRows(palette + node * 12, m);
        break;
    case RpSkinPaletteKind::Sse: {
        RwMatrix clean = m;
        // The SSE routine loads four floats per vector, so these integer words would otherwise
        // enter its arithmetic as floats.
        clean.flags = clean.pad1 = clean.pad2 = clean.pad3 = 0;
        std::memcpy(palette + node * 16, &clean, sizeof(clean));
        break;
    }
    }
}

// The node's matrix in the hierarchy: its array entry, or its frame's world matrix without an array.
RwMatrix NodeMatrix(RpHAnimHierarchy* hierarchy, int32_t node) {
    if (!(hierarchy->flags & rpHANIMHIERARCHYNOMATRICES) && hierarchy->pMatrixArray)
        return hierarchy->pMatrixArray[node];
    RwFrame* frame = hierarchy->pNodeInfo[node].pFrame;
    return frame ? *RwFrameGetWorldMatrix(frame) : Identity();
}

}  // namespace

void RpSkinWritePalette(float* palette, RpSkinPaletteKind kind, const RwMatrix* atomicWorld, const RpSkin* skin,
                        RpHAnimHierarchy* hierarchy) {
    RwMatrix inverseWorld = Identity();
    const bool local = hierarchy->flags & rpHANIMHIERARCHYLOCALSPACEMATRICES;
    const bool matrices = !(hierarchy->flags & rpHANIMHIERARCHYNOMATRICES) && hierarchy->pMatrixArray;
    // Only a local-space hierarchy with its own matrices can skip the inverse. Frame world
    // matrices need it even when the local flag is set. Without an atomic matrix the inverse stays
    // the identity.
    if ((!local || !matrices) && atomicWorld)
        RwMatrixInvert(&inverseWorld, atomicWorld);
    // Bone indices stay below the skin's bone count, so nodes past it need no entry.
    const int32_t nodes = hierarchy->numNodes < skin->numBones ? hierarchy->numNodes : skin->numBones;
    for (int32_t node = 0; node < nodes; ++node) {
        const RwMatrix nodeMatrix = NodeMatrix(hierarchy, node);
        RwMatrix boneToNode{};
        // The order matters: the skin's inverse matrix applies first, then the node, then the
        // inverse world.
        RwMatrixMultiply(&boneToNode, &skin->inverseMatrices[node], &nodeMatrix);
        RwMatrix entry = boneToNode;
        if (!local || !matrices)
            RwMatrixMultiply(&entry, &boneToNode, &inverseWorld);
        WriteEntry(palette, kind, node, entry);
    }
}

const float* RpSkinBuildPalette(const RpAtomic* atomic, const RpSkin* skin, RpHAnimHierarchy* hierarchy,
                                RpSkinPaletteKind kind, uint16_t renderFrame) {
    float* palette = reinterpret_cast<float*>(RpSkinInternal::PaletteBuffer());
    if (!palette || !skin->inverseMatrices)
        return nullptr;
    if (hierarchy->numNodes > RpSkinPaletteSlots) {
        if (!g_toldTooLarge)
            QN::Log("Skin: a hierarchy of %d nodes overflows the %d-bone palette; its atomics are not drawn\n",
                    hierarchy->numNodes, RpSkinPaletteSlots);
        // Limits the log to one line; later oversized hierarchies still return null, but silently.
        g_toldTooLarge = true;
        return nullptr;
    }
    // Keeps the kinds apart within one frame: for frame 5 the key is 0x00005 for Plain, 0x10005
    // for Sse and 0xFFFA for Shader.
    const uint32_t frameNumber = kind == RpSkinPaletteKind::Shader ? uint32_t(uint16_t(~renderFrame))
                                                                   : uint32_t(renderFrame) | uint32_t(kind) << 16;
    RwFrame* frame = RpAtomicGetFrame(atomic);
    if (g_cache.valid && g_cache.hierarchy == hierarchy && g_cache.frameNumber == frameNumber &&
        g_cache.atomicFrame == frame)
        return palette;
    RpSkinWritePalette(palette, kind, frame ? RwFrameGetWorldMatrix(frame) : nullptr, skin, hierarchy);
    g_cache = {hierarchy, frameNumber, frame, true};
    ++g_builds;
    return palette;
}

uint32_t RpSkinPaletteBuildCount() {
    return g_builds;
}

// Needed when the buffer is allocated anew, as on engine start: a stale record could match and
// hand out a palette that was never written.
void RpSkinPaletteInvalidate() {
    g_cache = {};
}
