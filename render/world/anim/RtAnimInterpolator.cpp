/*
 * Plays an animation by holding, for each node, the two stored keys around the current time and
 * letting the scheme's callback interpolate between them. Binding an animation pairs the first two
 * keys of each node and sets pNextFrame to the key after them. A forward step moves that one
 * cursor through the stored keys for all nodes together, while a backward step follows the keys'
 * prevFrame links and drops the cursor. Passing either end rebinds the animation and continues
 * from the wrapped time. Stepping does nothing until an animation is bound.
 */
#include "render/world/anim/RtAnim.h"

#include "render/core/RwError.h"
#include "render/core/RwMemory.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t InterpolatorHint = RtAnimPluginId | RwHintLifetimeObject;
// Wrap-arounds done by repeated subtraction before the remainder is taken at
// once: a huge step over a short animation costs no more than this.
constexpr int MaxWrapSteps = 64;
// Node keys begin with two 4-byte pointer slots; bigger keys than this no scheme has.
constexpr int32_t MinKeySize = 8;
constexpr int32_t MaxKeySize = 4096;
// With 8-byte pointers the largest block is 65536 nodes of 4104 bytes, about 269 million, so the
// size computed in Allocate cannot overflow.
constexpr int32_t MaxNodes = 1 << 16;

RtAnimKeyFrameHeader* Key(const RtAnimAnimation* animation, int32_t index) {
    return static_cast<RtAnimKeyFrameHeader*>(RtAnimAnimationGetKey(animation, index));
}

RtAnimInterpFrameHeader* NodeKey(RtAnimInterpolator* interpolator, int32_t index) {
    return static_cast<RtAnimInterpFrameHeader*>(RtAnimInterpolatorGetInterpFrame(interpolator, index));
}

// One past the last key: a limit to compare the cursor with, not a key to read.
char* KeysEnd(const RtAnimAnimation* animation) {
    return static_cast<char*>(RtAnimAnimationGetKey(animation, animation->numFrames));
}

void InterpolateAll(RtAnimInterpolator* interpolator) {
    RtAnimAnimation* animation = interpolator->pCurrentAnim;
    // The callback writes its result into the node key that also holds the pair. It must leave
    // keyFrame1 and keyFrame2 intact, because the next step starts from them.
    for (int32_t i = 0; i < interpolator->numNodes; ++i) {
        RtAnimInterpFrameHeader* node = NodeKey(interpolator, i);
        interpolator->keyFrameInterpolateCB(node, node->keyFrame1, node->keyFrame2, interpolator->currentTime,
                                            animation->customData);
    }
}

// Brings `time`, past the duration, back into the animation; true when the
// time callback became due on the way.
bool WrapForward(float& time, float duration, float callbackTime) {
    bool due = false;
    // Written as a negation so that a NaN duration also ends here instead of entering the loop.
    if (!(duration > 0.0f)) {
        time = 0.0f;
        return 0.0f >= callbackTime;
    }
    for (int step = 0; time > duration; ++step) {
        // Nothing is lost for the callback: the last subtraction still left more than a whole
        // duration, so a callback time within the duration is already due.
        if (step == MaxWrapSteps) {
            time = std::fmod(time, duration);
            break;
        }
        time -= duration;
        // Each remainder is a stretch replayed from 0. With duration 2 and callback time 0.5, time
        // 2.75 wraps to 0.75 and is due, while 2.25 wraps to 0.25 and is not due by this test.
        due = due || time >= callbackTime;
    }
    return due;
}

float WrapBackward(float time, float duration) {
    if (!(duration > 0.0f))
        return 0.0f;
    for (int step = 0; time < 0.0f; ++step) {
        if (step == MaxWrapSteps) {
            // fmod keeps the sign of the time, so the duration is added once more: with duration
            // 2, -73 leaves -1 and becomes 1.
            time = duration + std::fmod(time, duration);
            return time < 0.0f || time > duration ? 0.0f : time;
        }
        time += duration;
    }
    return time;
}

void Rebuild(RtAnimInterpolator* interpolator) {
    // Binding resets the time to 0 and the pairs to the first keys, so the time is saved around
    // it. The caller must then run TakeOnKeys to bring the pairs up to that time.
    const float time = interpolator->currentTime;
    RtAnimInterpolatorSetCurrentAnim(interpolator, interpolator->pCurrentAnim);
    interpolator->currentTime = time;
}

// The node whose later key is `previous`, searched cyclically from `start`;
// -1 when none is (the key belongs to no node: a malformed animation).
int32_t FindNode(RtAnimInterpolator* interpolator, const void* previous, int32_t start) {
    // With three nodes and start 2 the order is 2, 0, 1. Starting after the last match finds the
    // node at once when keys are stored in node order.
    const int32_t n = interpolator->numNodes;
    for (int32_t k = 0, i = start; k < n; ++k, i = i + 1 == n ? 0 : i + 1)
        if (NodeKey(interpolator, i)->keyFrame2 == previous)
            return i;
    return -1;
}

// Takes on every key whose previous key's time has been reached.
void TakeOnKeys(RtAnimInterpolator* interpolator) {
    // Relies on keys being stored in the order in which their previous keys are reached, since the
    // first one not yet due ends the loop. Say node B holds keys at 0 and 0.5, and its third key
    // comes next. At time 0.6 that key's predecessor, at 0.5, has been reached, so B's pair
    // becomes the keys at 0.5 and after. If the following key's predecessor lies at 1.0, the loop
    // stops there.
    RtAnimAnimation* animation = interpolator->pCurrentAnim;
    const char* end = KeysEnd(animation);
    const size_t stride = RtAnimKeyStride(animation->interpInfo->animKeyFrameSize);
    int32_t node = 0;
    while (static_cast<char*>(interpolator->pNextFrame) < end) {
        auto* next = static_cast<RtAnimKeyFrameHeader*>(interpolator->pNextFrame);
        auto* previous = static_cast<RtAnimKeyFrameHeader*>(next->prevFrame);
        if (!previous || previous->time > interpolator->currentTime)
            break;
        node = FindNode(interpolator, previous, node);
        if (node < 0)
            break;
        RtAnimInterpFrameHeader* key = NodeKey(interpolator, node);
        // The old later key becomes the earlier one; in the other order it would be overwritten
        // before it was saved.
        key->keyFrame1 = key->keyFrame2;
        key->keyFrame2 = next;
        interpolator->pNextFrame = reinterpret_cast<char*>(next) + stride;
        node = node + 1 == interpolator->numNodes ? 0 : node + 1;
    }
}

void RunCallBacks(RtAnimInterpolator* interpolator, bool timeDue, bool wrapped) {
    // Runs after the node keys are up to date, so a callback sees the new state. The interpolator
    // is touched again after a call, so a callback must not free it. One that installs a
    // replacement for itself must answer non-null, or the replacement is cleared.
    if (timeDue && interpolator->pAnimCallBack &&
        !interpolator->pAnimCallBack(interpolator, interpolator->pAnimCallBackData))
        interpolator->pAnimCallBack = nullptr;
    if (wrapped && interpolator->pAnimLoopCallBack &&
        !interpolator->pAnimLoopCallBack(interpolator, interpolator->pAnimLoopCallBackData))
        interpolator->pAnimLoopCallBack = nullptr;
}

RtAnimInterpolator* Allocate(int32_t numNodes, int32_t maxKeySize) {
    if (numNodes < 0 || numNodes > MaxNodes || maxKeySize < MinKeySize || maxKeySize > MaxKeySize) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrBadValue, "interpolator of %d nodes, keys of %d bytes", numNodes,
                     maxKeySize);
        return nullptr;
    }
    const size_t size = sizeof(RtAnimInterpolator) + size_t(numNodes) * RtAnimInterpStride(maxKeySize);
    auto* interpolator = static_cast<RtAnimInterpolator*>(RwMalloc(size, InterpolatorHint));
    if (!interpolator) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "interpolator of %zu bytes", size);
        return nullptr;
    }
    // The node keys are cleared too, so a hierarchy updated before any
    // animation is set reads no stray bytes.
    std::memset(interpolator, 0, size);
    // Lies before time 0, so a forward step that does not wrap never crosses it.
    interpolator->animCallBackTime = -1.0f;
    interpolator->maxInterpKeyFrameSize = maxKeySize;
    // Gives the node keys valid addresses before an animation sets the real size.
    interpolator->currentInterpKeyFrameSize = maxKeySize;
    interpolator->currentAnimKeyFrameSize = -1;
    interpolator->numNodes = numNodes;
    interpolator->parentAnimation = interpolator;
    return interpolator;
}

}  // namespace

RtAnimInterpolator* EngineAnimInterpolatorCreate(int32_t numNodes, int32_t maxKeySize) {
    return Allocate(numNodes, maxKeySize);
}

RtAnimInterpolator* RtAnimInterpolatorCreateSub(RtAnimInterpolator* parent, int32_t firstNode, int32_t numNodes,
                                                int32_t keySize) {
    // The sub-interpolator gets node keys of its own and shares none with the parent, whose
    // address and first node are merely recorded.
    RtAnimInterpolator* sub = Allocate(numNodes, keySize == -1 ? parent->maxInterpKeyFrameSize : keySize);
    if (!sub)
        return nullptr;
    sub->parentAnimation = parent;
    sub->offsetInParent = firstNode;
    sub->isSubInterpolator = 1;
    return sub;
}

RwBool RtAnimInterpolatorSetCurrentAnim(RtAnimInterpolator* interpolator, RtAnimAnimation* animation) {
    const int32_t n = interpolator->numNodes;
    // Each node needs a first and a second key: 5 keys give 2, too few for 3 nodes. On failure the
    // old animation is unbound as well, so later time steps do nothing.
    if (!animation || animation->numFrames / 2 < n ||
        animation->interpInfo->keyFrameSize > interpolator->maxInterpKeyFrameSize) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrBadValue, "animation of %d keys on an interpolator of %d nodes",
                     animation ? animation->numFrames : 0, n);
        interpolator->pCurrentAnim = nullptr;
        interpolator->pNextFrame = nullptr;
        return 0;
    }
    const RtAnimKeyFrameScheme* scheme = animation->interpInfo;
    interpolator->pCurrentAnim = animation;
    interpolator->currentTime = 0.0f;
    // Must precede the loop below, since NodeKey takes its stride from this size.
    interpolator->currentInterpKeyFrameSize = scheme->keyFrameSize;
    interpolator->currentAnimKeyFrameSize = scheme->animKeyFrameSize;
    interpolator->keyFrameApplyCB = scheme->keyFrameApplyCB;
    interpolator->keyFrameBlendCB = scheme->keyFrameBlendCB;
    interpolator->keyFrameInterpolateCB = scheme->keyFrameInterpolateCB;
    interpolator->keyFrameAddCB = scheme->keyFrameAddCB;
    for (int32_t i = 0; i < n; ++i) {
        RtAnimInterpFrameHeader* node = NodeKey(interpolator, i);
        interpolator->keyFrameInterpolateCB(node, Key(animation, i), Key(animation, n + i), 0.0f,
                                            animation->customData);
        // Stored after the callback, so the pair stands whatever the callback wrote to those two
        // slots.
        node->keyFrame1 = Key(animation, i);
        node->keyFrame2 = Key(animation, n + i);
    }
    interpolator->pNextFrame = Key(animation, 2 * n);
    return 1;
}

RwBool RtAnimInterpolatorAddAnimTime(RtAnimInterpolator* interpolator, float timeStep) {
    RtAnimAnimation* animation = interpolator->pCurrentAnim;
    if (!(timeStep > 0.0f) || !animation)
        return 1;
    const float callbackTime = interpolator->animCallBackTime;
    // Due when the step starts before the callback time and reaches or passes it, so landing
    // exactly on it counts once and the next step does not count it again.
    bool timeDue = interpolator->currentTime < callbackTime && interpolator->currentTime + timeStep >= callbackTime;
    interpolator->currentTime += timeStep;
    bool wrapped = false;
    if (interpolator->currentTime > animation->duration) {
        wrapped = true;
        float time = interpolator->currentTime;
        timeDue = WrapForward(time, animation->duration, callbackTime) || timeDue;
        // Resets the time to 0, hence the local copy. With duration 2, a step of 0.5 from 1.75
        // gives 2.25, and playback resumes at 0.25.
        RtAnimInterpolatorSetCurrentAnim(interpolator, animation);
        interpolator->currentTime = time;
    }
    // Must come before TakeOnKeys, which reads through the cursor.
    if (!interpolator->pNextFrame)
        Rebuild(interpolator);
    TakeOnKeys(interpolator);
    InterpolateAll(interpolator);
    RunCallBacks(interpolator, timeDue, wrapped);
    return 1;
}

RwBool RtAnimInterpolatorSubAnimTime(RtAnimInterpolator* interpolator, float timeStep) {
    RtAnimAnimation* animation = interpolator->pCurrentAnim;
    if (!animation)
        return 1;
    const float callbackTime = interpolator->animCallBackTime;
    bool timeDue = interpolator->currentTime > callbackTime && interpolator->currentTime - timeStep <= callbackTime;
    interpolator->currentTime -= timeStep;
    bool wrapped = false;
    if (interpolator->currentTime < 0.0f) {
        const float time = WrapBackward(interpolator->currentTime, animation->duration);
        // Past the start, the animation is played forward from 0 to the wrapped time. With
        // duration 2, a step of 1 from 0.5 gives -0.5 and ends at 1.5, with pairs and cursor
        // valid.
        RtAnimInterpolatorSetCurrentAnim(interpolator, animation);
        RtAnimInterpolatorAddAnimTime(interpolator, time);
        wrapped = true;
        // Going back from the end to 1.5 also passes a callback time of 1.8.
        timeDue = timeDue || interpolator->currentTime < callbackTime;
    } else {
        const int32_t n = interpolator->numNodes;
        // Keys below this address are the nodes' first keys, where the backward walk has to stop.
        const char* firstKeysEnd = static_cast<char*>(RtAnimAnimationGetKey(animation, n));
        for (int32_t i = 0; i < n; ++i) {
            RtAnimInterpFrameHeader* node = NodeKey(interpolator, i);
            // A node's first key ends the walk: its previous key means nothing to
            // playback. The count bounds a malformed animation whose keys run in a ring.
            for (int32_t steps = 0; steps < animation->numFrames && static_cast<char*>(node->keyFrame1) >= firstKeysEnd &&
                                    interpolator->currentTime < static_cast<RtAnimKeyFrameHeader*>(node->keyFrame1)->time;
                 ++steps) {
                node->keyFrame2 = node->keyFrame1;
                node->keyFrame1 = static_cast<RtAnimKeyFrameHeader*>(node->keyFrame1)->prevFrame;
            }
            interpolator->keyFrameInterpolateCB(node, node->keyFrame1, node->keyFrame2, interpolator->currentTime,
                                                animation->customData);
        }
        // The cursor still stands beyond keys the walk has just given up; going on from it would
        // skip them.
        interpolator->pNextFrame = nullptr;
    }
    RunCallBacks(interpolator, timeDue, wrapped);
    return 1;
}

RwBool RtAnimInterpolatorSetCurrentTime(RtAnimInterpolator* interpolator, float time) {
    // A time past the duration wraps, and callbacks run as in ordinary steps. A step of 0 changes
    // nothing.
    const float step = time - interpolator->currentTime;
    return step >= 0.0f ? RtAnimInterpolatorAddAnimTime(interpolator, step)
                        : RtAnimInterpolatorSubAnimTime(interpolator, -step);
}

RwBool RtAnimInterpolatorBlend(RtAnimInterpolator* out, RtAnimInterpolator* a, RtAnimInterpolator* b, float alpha) {
    // The callback arrives with the first animation bound to out. Only node counts are compared,
    // so the caller must pass inputs whose keys suit out's callback.
    if (!out->keyFrameBlendCB || a->numNodes < out->numNodes || b->numNodes < out->numNodes)
        return 0;
    for (int32_t i = 0; i < out->numNodes; ++i)
        out->keyFrameBlendCB(NodeKey(out, i), NodeKey(a, i), NodeKey(b, i), alpha);
    return 1;
}

RwBool RtAnimInterpolatorCopy(RtAnimInterpolator* destination, const RtAnimInterpolator* source) {
    if (source->numNodes < destination->numNodes ||
        source->currentInterpKeyFrameSize != destination->currentInterpKeyFrameSize)
        return 0;
    // The copied pairs point at keys of the source's animation, while the destination keeps its
    // own animation, time and cursor.
    const size_t bytes = size_t(destination->numNodes) * RtAnimInterpStride(destination->currentInterpKeyFrameSize);
    std::memcpy(destination + 1, source + 1, bytes);
    return 1;
}
