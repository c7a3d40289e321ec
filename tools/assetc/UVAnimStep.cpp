/*
 * Turns the text description of UV animations into the bytes of an engine dictionary, in two
 * separate calls. Parsing goes line by line into a plain description, where a directive applies to
 * the animation or node added last, and a final pass checks each animation as a whole. Writing
 * then builds one engine animation after another, adds each to a dictionary and streams that into
 * memory. Writing repeats none of the checks, so it may only be given a description that parsed
 * successfully.
 */
#include "tools/assetc/UVAnimStep.h"

#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/fs/RtDict.h"
#include "render/world/uvanim/RpUVAnim.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace QNTools {

namespace {

using Animation = CUVAnimDescription::Animation;

// Reads exactly `count` finite numbers and fails if anything but whitespace follows them, so it
// has to be the last read of a line. On failure `out` may already be partly filled.
bool Numbers(std::istringstream& in, float* out, int count) {
    for (int i = 0; i < count; ++i)
        if (!(in >> out[i]) || !std::isfinite(out[i]))
            return false;
    std::string rest;
    return !(in >> rest);
}

// One directive; "" on success.
std::string ParseLine(const std::string& line, CUVAnimDescription& description) {
    std::istringstream in(line);
    std::string directive;
    if (!(in >> directive))
        return "";
    if (directive == "animation") {
        Animation animation;
        std::string kind;
        // The conditions run left to right and each one consumes input: the name, the kind, then
        // the duration as the rest of the line.
        if (!(in >> animation.name >> kind) || (kind != "linear" && kind != "param") ||
            !Numbers(in, &animation.duration, 1) || animation.duration <= 0)
            return "animation needs a name, linear or param, and a duration above 0";
        // The comparison is >=, so a name as long as the constant itself is already refused.
        if (animation.name.size() >= size_t(RpUVAnimNameLength))
            return "the name is longer than 31 characters";
        animation.param = kind == "param";
        description.animations.push_back(animation);
        return "";
    }
    if (description.animations.empty())
        return "\"" + directive + "\" before the first animation";
    Animation& animation = description.animations.back();
    if (directive == "node") {
        float channel = 0;
        // The channel is read as a float so that the number reader can be shared; the floor test
        // refuses 1.5, and the range test comes before the cast to unsigned.
        if (!Numbers(in, &channel, 1) || channel < 0 || channel > 2 || channel != std::floor(channel))
            return "node needs a channel 0, 1 or 2";
        if (animation.nodes.size() >= size_t(RpUVAnimMaxNodes))
            return "an animation has at most 8 nodes";
        animation.nodes.push_back(CUVAnimDescription::Node{uint32_t(channel), {}});
        return "";
    }
    if (directive == "key") {
        if (animation.nodes.empty())
            return "key before the first node";
        float values[7];
        if (!Numbers(in, values, 7))
            return "key needs a time and six values";
        auto& keys = animation.nodes.back().keys;
        // Times must rise strictly: a second key at the same time is refused, as is one outside 0
        // to the duration. The sort in Build and the end check in CheckAnimation rely on this
        // order.
        if (values[0] < 0 || values[0] > animation.duration || (!keys.empty() && values[0] <= keys.back().first))
            return "keys go in time order within the duration";
        keys.push_back({values[0], {values[1], values[2], values[3], values[4], values[5], values[6]}});
        return "";
    }
    return "unknown directive \"" + directive + "\"";
}

// Rules that can only be judged once all lines are read, since a node may still receive keys until
// then. Build reads keys 0 and 1 of every node without a test, so the minimum of two protects it.
std::string CheckAnimation(const Animation& animation) {
    if (animation.nodes.empty())
        return "animation \"" + animation.name + "\" has no node";
    // Comparing the floats exactly works because key times and duration go through the same
    // reader: "2" and "2.0" give the same value.
    for (const auto& node : animation.nodes)
        if (node.keys.size() < 2 || node.keys.front().first != 0 || node.keys.back().first != animation.duration)
            return "animation \"" + animation.name + "\": every node needs keys at 0 and at the duration";
    return "";
}

// Key order of the toolkit: every node's first key, then every second key,
// then the rest by the time of the key before them (ties in node order).
// Each key names the one before it; a first key names its node's second.
RtAnimAnimation* Build(const Animation& source) {
    struct Slot {
        size_t node;
        size_t index;
    };
    std::vector<Slot> order;
    for (size_t index = 0; index < 2; ++index)
        for (size_t node = 0; node < source.nodes.size(); ++node)
            order.push_back({node, index});
    // For example, node 0 has keys at 0, 3, 4 and node 1 at 0, 1, 2, 4. The keys left over are
    // node 0's third (the one before it at 3) and node 1's third and fourth (1 and 2 before them),
    // so node 1's two come first and node 0's last.
    std::vector<Slot> rest;
    for (size_t node = 0; node < source.nodes.size(); ++node)
        for (size_t index = 2; index < source.nodes[node].keys.size(); ++index)
            rest.push_back({node, index});
    std::stable_sort(rest.begin(), rest.end(), [&](const Slot& a, const Slot& b) {
        return source.nodes[a.node].keys[a.index - 1].first < source.nodes[b.node].keys[b.index - 1].first;
    });
    order.insert(order.end(), rest.begin(), rest.end());
    RtAnimAnimation* animation =
        RtAnimAnimationCreate(source.param ? rpUVANIMPARAMKEYFRAMES : rpUVANIMLINEARKEYFRAMES, int32_t(order.size()),
                              0, source.duration);
    if (!animation)
        return nullptr;
    // The array is as large as the parser's node limit; a description with more nodes would write
    // past its end.
    uint32_t map[RpUVAnimMaxNodes] = {};
    for (size_t node = 0; node < source.nodes.size(); ++node)
        map[node] = source.nodes[node].channel;
    RpUVAnimCreateCustomData(animation, source.name.c_str(), int32_t(source.nodes.size()), map);
    auto* keys = static_cast<RpUVAnimKeyFrame*>(animation->pFrames);
    // Finds where a node's key landed in the final order. Every key has exactly one slot, so for a
    // checked description the search succeeds and the closing 0 is not used.
    auto position = [&](size_t node, size_t index) {
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i].node == node && order[i].index == index)
                return i;
        return size_t(0);
    };
    for (size_t i = 0; i < order.size(); ++i) {
        const auto& key = source.nodes[order[i].node].keys[order[i].index];
        const size_t previous = position(order[i].node, order[i].index == 0 ? 1 : order[i].index - 1);
        // The link points into the same frame array, so it is an address and not an index; a frame
        // may be named here before its own fields are filled.
        keys[i].prevFrame = &keys[previous];
        keys[i].time = key.first;
        std::memcpy(keys[i].data, key.second.data(), sizeof(keys[i].data));
    }
    return animation;
}

}  // namespace

bool ParseUVAnimDescription(const std::string& text, CUVAnimDescription& description, std::string& error) {
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        // Without a '#', find gives npos and the whole line stays. The cut comes before any
        // parsing, so a name cannot contain '#'.
        line = line.substr(0, line.find('#'));
        if (std::string why = ParseLine(line, description); !why.empty()) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    if (description.animations.empty()) {
        error = "no animation";
        return false;
    }
    // The first animation that breaks a rule ends the parse; its error carries no line number, and
    // the description stays filled.
    for (const Animation& animation : description.animations)
        if (std::string why = CheckAnimation(animation); !why.empty()) {
            error = why;
            return false;
        }
    return true;
}

// Each animation is owned here from Build until it is released after being added, and the
// dictionary is destroyed on every path out.
std::string WriteUVAnimDictionary(const CUVAnimDescription& description, std::string& error) {
    RtDict* dictionary = RtDictSchemaCreateDict(RpUVAnimGetDictSchema());
    if (!dictionary) {
        error = "the engine made no dictionary";
        return "";
    }
    for (const Animation& source : description.animations) {
        RtAnimAnimation* animation = Build(source);
        // Two failures meet here: no animation was made, or the dictionary did not take it. Only
        // in the second is there an animation to release.
        if (!animation || !RtDictAddEntry(dictionary, animation)) {
            error = "the engine refused animation \"" + source.name + "\"";
            if (animation)
                RpUVAnimDestroy(animation);
            RtDictDestroy(dictionary);
            return "";
        }
        RpUVAnimDestroy(animation);  // the dictionary holds it
    }
    std::string bytes;
    // Opened for writing with no memory given, the stream allocates its own buffer; closing it
    // hands that buffer over in `memory`, which is why the bytes are copied only after the close.
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessWrite, nullptr);
    const bool written = stream && RtDictStreamWrite(dictionary, stream);
    RwMemory memory = {nullptr, 0};
    if (stream)
        RwStreamClose(stream, &memory);
    if (written && memory.start)
        bytes.assign(reinterpret_cast<const char*>(memory.start), memory.length);
    else
        error = "the dictionary could not be written";
    // The buffer is freed even when the write failed, because closing may have handed one over all
    // the same.
    if (memory.start)
        RwFree(memory.start);
    RtDictDestroy(dictionary);
    return bytes;
}

}  // namespace QNTools
