/*
 * Lays out per-node key lists as one animation in playback order, either as standard float keys or
 * as compressed ones. Both builders check the input, create the animation, sort the keys into
 * slots and find each key's predecessor, then fill the key array with pointers into itself. The
 * compressed builder first measures the range of the translations, because its keys store them
 * relative to that range.
 */
#include "render/world/hanim/RpHAnimKeyBuilder.h"

#include "render/world/hanim/RtCompressedKey.h"

#include <algorithm>
#include <cstddef>

namespace {

// A key's place: node and position among the node's keys.
struct Slot {
    // `index` counts within the node's own list, so index - 1 is the key before it in time.
    int node;
    size_t index;
};

// The playback order of every key.
std::vector<Slot> Order(const RpHAnimSourceNodes& nodes) {
    // Relies on each node having two keys, which the builders check first. With A at times 0, 1, 2
    // and B at 0, 0.5, 2, 3 the order is A0 B0 A1 B1, then B2 (previous at 0.5), A2 (previous at
    // 1), B3 (previous at 2).
    std::vector<Slot> order;
    for (size_t index : {size_t(0), size_t(1)})
        for (size_t node = 0; node < nodes.size(); ++node)
            order.push_back(Slot{int(node), index});
    std::vector<Slot> rest;
    for (size_t node = 0; node < nodes.size(); ++node)
        for (size_t index = 2; index < nodes[node].size(); ++index)
            rest.push_back(Slot{int(node), index});
    // By the time of the previous key; ties keep node order.
    std::stable_sort(rest.begin(), rest.end(), [&nodes](const Slot& a, const Slot& b) {
        // The list holds indices from 2 up, so index - 1 exists. Key times must not decrease
        // within a node, or its keys would come out of sequence.
        return nodes[size_t(a.node)][a.index - 1].time < nodes[size_t(b.node)][b.index - 1].time;
    });
    order.insert(order.end(), rest.begin(), rest.end());
    return order;
}

// Position in the animation of every (node, index), and each key's previous key.
std::vector<int32_t> PreviousKeys(const RpHAnimSourceNodes& nodes, const std::vector<Slot>& order) {
    // The table is filled completely before any lookup, because a first key refers ahead to its
    // node's second key.
    std::vector<std::vector<int32_t>> position(nodes.size());
    for (size_t node = 0; node < nodes.size(); ++node)
        position[node].resize(nodes[node].size());
    for (size_t i = 0; i < order.size(); ++i)
        position[size_t(order[i].node)][order[i].index] = int32_t(i);
    std::vector<int32_t> previous(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const Slot& slot = order[i];
        // For the order A0 B0 A1 B1 B2 A2 B3 this gives 2, 3, 0, 1, 3, 2, 4.
        previous[i] = position[size_t(slot.node)][slot.index == 0 ? 1 : slot.index - 1];
    }
    return previous;
}

bool Usable(const RpHAnimSourceNodes& nodes) {
    return std::all_of(nodes.begin(), nodes.end(), [](const auto& keys) { return keys.size() >= 2; });
}

int32_t KeyCount(const RpHAnimSourceNodes& nodes) {
    size_t count = 0;
    for (const auto& keys : nodes)
        count += keys.size();
    return int32_t(count);
}

// Maps a value into [-1, 1] around the offset. A scale of 0 means the axis never changes; the
// offset alone then holds the value, and 0 avoids a division by zero.
float Pack(float value, float offset, float scale) {
    return scale != 0.0f ? (value - offset) / scale : 0.0f;
}

}  // namespace

RtAnimAnimation* RpHAnimBuildStdAnimation(const RpHAnimSourceNodes& nodes, float duration) {
    if (!Usable(nodes))
        return nullptr;
    RtAnimAnimation* animation = RtAnimAnimationCreate(RpHAnimStdKeySchemeId, KeyCount(nodes), 0, duration);
    if (!animation)
        return nullptr;
    const std::vector<Slot> order = Order(nodes);
    const std::vector<int32_t> previous = PreviousKeys(nodes, order);
    auto* keys = static_cast<RpHAnimKeyFrame*>(animation->pFrames);
    for (size_t i = 0; i < order.size(); ++i) {
        const RpHAnimSourceKey& source = nodes[size_t(order[i].node)][order[i].index];
        // The predecessor may be a slot not filled yet; just its address is taken, and the array
        // does not move.
        keys[i] = RpHAnimKeyFrame{&keys[previous[i]], source.time, source.q, source.t};
    }
    return animation;
}

RtAnimAnimation* RpHAnimBuildCompressedAnimation(const RpHAnimSourceNodes& nodes, float duration) {
    if (!Usable(nodes))
        return nullptr;
    RtAnimAnimation* animation = RtAnimAnimationCreate(RtCompressedKeySchemeId, KeyCount(nodes), 0, duration);
    if (!animation)
        return nullptr;
    // Starting from a real key, not from zero, keeps the range as tight as the data.
    RwV3d low = nodes[0][0].t;
    RwV3d high = low;
    for (const auto& keys : nodes)
        for (const RpHAnimSourceKey& key : keys) {
            low = RwV3d{std::min(low.x, key.t.x), std::min(low.y, key.t.y), std::min(low.z, key.t.z)};
            high = RwV3d{std::max(high.x, key.t.x), std::max(high.y, key.t.y), std::max(high.z, key.t.z)};
        }
    auto* custom = static_cast<RtCompressedKeyFrameCustomData*>(animation->customData);
    // Midpoint and half the range: an axis from 2 to 6 gets offset 4 and scale 2, so 2 packs to
    // -1, 3 to -0.5 and 6 to 1. Both must be stored before the loop below, which reads them back.
    custom->offset = RwV3d{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
    custom->scalar = RwV3d{(high.x - low.x) / 2, (high.y - low.y) / 2, (high.z - low.z) / 2};
    const std::vector<Slot> order = Order(nodes);
    const std::vector<int32_t> previous = PreviousKeys(nodes, order);
    auto* keys = static_cast<RtCompressedKeyFrame*>(animation->pFrames);
    for (size_t i = 0; i < order.size(); ++i) {
        const RpHAnimSourceKey& source = nodes[size_t(order[i].node)][order[i].index];
        const RwV3d& o = custom->offset;
        const RwV3d& s = custom->scalar;
        // The quaternion parts are packed without scaling because the parts of a unit quaternion
        // already lie in [-1, 1].
        keys[i] = RtCompressedKeyFrame{&keys[previous[i]],
                                       source.time,
                                       RtCompressedKeyPackFloat(source.q.imag.x),
                                       RtCompressedKeyPackFloat(source.q.imag.y),
                                       RtCompressedKeyPackFloat(source.q.imag.z),
                                       RtCompressedKeyPackFloat(source.q.real),
                                       RtCompressedKeyPackFloat(Pack(source.t.x, o.x, s.x)),
                                       RtCompressedKeyPackFloat(Pack(source.t.y, o.y, s.y)),
                                       RtCompressedKeyPackFloat(Pack(source.t.z, o.z, s.z))};
    }
    return animation;
}
