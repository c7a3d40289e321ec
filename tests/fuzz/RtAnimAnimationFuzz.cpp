// ".anm" chunks of any bytes, read with both rotation schemes registered: a
// read either fails leaving nothing, or gives an animation that is played
// forwards and backwards on an interpolator of its node count and turned
// into matrices by a flat hierarchy; everything is destroyed again.
#include "RwD3D9FuzzEngine.h"
#include "support/FuzzSupport.h"

#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwMemory.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/hanim/RtCompressedKey.h"
#include "render/world/objects/RpObjectModules.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

RwBool AttachAnimation() {
    return RpObjectModulesAttach() && RtAnimInitialize() && RpHAnimPluginAttach() && RtCompressedKeyFrameRegister();
}

// Bounds the playback work of one input.
constexpr int32_t MaxPlayedNodes = 256;

void Play(RtAnimAnimation* animation) {
    const int32_t nodes = RtAnimAnimationGetNumNodes(animation);
    if (nodes <= 0 || nodes > MaxPlayedNodes)
        return;
    std::vector<int32_t> flags(size_t(nodes), 3);
    RpHAnimHierarchy* hierarchy =
        RpHAnimHierarchyCreate(nodes, flags.data(), nullptr, 0, animation->interpInfo->keyFrameSize);
    if (!hierarchy)
        return;
    if (RtAnimInterpolatorSetCurrentAnim(hierarchy->currentAnim, animation)) {
        for (float step : {0.1f, 0.37f, -0.2f, 1.5f, -3.0f, 0.05f}) {
            if (step > 0)
                RtAnimInterpolatorAddAnimTime(hierarchy->currentAnim, step);
            else
                RtAnimInterpolatorSubAnimTime(hierarchy->currentAnim, -step);
            RpHAnimHierarchyUpdateMatrices(hierarchy);
        }
    }
    RpHAnimHierarchyDestroy(hierarchy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RwFuzz::ExtraAttach = AttachAnimation;
    if (size > UINT32_MAX || !RwFuzz::StartD3D9Engine())
        return 0;
    RwMemory memory = {const_cast<uint8_t*>(data), uint32_t(size)};
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
    if (!stream)
        return 0;
    uint32_t length = 0;
    RtAnimAnimation* animation = RwStreamFindChunk(stream, RtAnimChunkAnimation, &length, nullptr)
                                     ? RtAnimAnimationStreamReadChunk(stream, length)
                                     : nullptr;
    RwStreamClose(stream, nullptr);
    if (animation) {
        if (animation->numFrames < 0)
            QnFuzz::Violated("a read animation has a negative key count");
        Play(animation);
        RtAnimAnimationDestroy(animation);
    }
    RwError error;
    RwErrorGet(&error);
    return 0;
}
