/*
 * Reduces images to a palette of 16 or 256 colours. Pixels are sorted into a 16-way tree whose
 * leaves are cells of four colour steps per channel, each with weighted statistics. The palette
 * then takes one entry per leaf if they fit; otherwise the colour space is cut into boxes, the box
 * of largest variance first, and each box gives its mean colour. The order is init, add images,
 * make the palette once, map images, term: making the palette rewrites the leaf sums in place, so
 * images added later would spoil them.
 */
#include "render/core/RwPaletteQuantizer.h"

#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwFreeList.h"

#include <array>
#include <cstring>

// The root is at depth 0 and leaves at depth 6. Inner nodes hold no statistics until Finish merges
// their children into them.
struct RwPaletteQuantizerNode {
    RwPaletteQuantizerStats stats;  // a leaf's variance holds its sum of squares until finished
    RwPaletteQuantizerNode* children[16];
};

namespace {

using Node = RwPaletteQuantizerNode;
using Stats = RwPaletteQuantizerStats;
using Box = RwPaletteQuantizerBox;

constexpr int32_t Levels = 6;
// Cells per axis, 2 to the power of Levels: each level of the tree halves every axis once.
constexpr int32_t GridSize = 64;
constexpr uint32_t NodesPerBlock = 1024;
constexpr uint32_t NodeHint = 0x30411;
constexpr float ByteToFraction = 0.003921569f;
// Red and blue count as much as their share of brightness relative to green.
constexpr float ChannelWeights[4] = {0.5093697f, 1.0f, 0.19420783f, 1.0f};
// Must stay the reciprocals of ChannelWeights, or the palette colours shift.
constexpr float InverseWeights[4] = {1.9632107f, 1.0f, 5.1491227f, 1.0f};

// Moves bit i of a 6-bit value to bit 4 × (5 − i).
constexpr std::array<uint32_t, 64> MakeSpread() {
    std::array<uint32_t, 64> table{};
    // The top bit lands lowest, so the root splits each channel at its middle. For example 33,
    // bits 5 and 0, becomes 0x100001.
    for (uint32_t v = 0; v < 64; ++v)
        for (uint32_t i = 0; i < 6; ++i)
            if (v & (1u << i))
                table[v] |= 1u << (4 * (5 - i));
    return table;
}

constexpr std::array<uint32_t, 64> Spread = MakeSpread();

// The colour's path: the lowest 4 bits pick the root's child, and so on.
uint32_t TreeIndex(const uint8_t* colour) {
    // Interleaves the top six bits of each channel, giving one hex digit per level with red as 8,
    // green 4, blue 2 and alpha 1. Opaque red (255,0,0,255) gives 0x999999, child 9 at every
    // level.
    return ((Spread[colour[0] >> 2] * 2 + Spread[colour[1] >> 2]) * 2 + Spread[colour[2] >> 2]) * 2 +
           Spread[colour[3] >> 2];
}

float Weighted(int32_t value, int32_t channel) {
    return float(value) * ByteToFraction * ChannelWeights[channel];
}

float SquaredLength(const float* v) {
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3];
}

// Joins two groups without going back to their colours. `variance` is the weighted sum of squared
// distances from the mean, not divided by the weight, so a term for the distance between the two
// means is added. Weights 1 and 3 with means 0.4 apart add 0.16 / (1 + 1/3) = 0.12.
Stats Merge(const Stats& a, const Stats& b) {
    Stats merged{};
    merged.weight = a.weight + b.weight;
    for (int32_t c = 0; c < 4; ++c)
        merged.sums[c] = a.sums[c] + b.sums[c];
    merged.variance = a.variance + b.variance;
    // An empty group has no mean; skipping it avoids a division by zero.
    if (a.weight > 0.0f && b.weight > 0.0f) {
        float difference[4];
        for (int32_t c = 0; c < 4; ++c)
            difference[c] = a.sums[c] / a.weight - b.sums[c] / b.weight;
        merged.variance += SquaredLength(difference) / (1.0f / a.weight + 1.0f / b.weight);
    }
    return merged;
}

// The statistics of `total` without `part`.
Stats Subtract(const Stats& total, const Stats& part) {
    Stats rest{};
    rest.weight = total.weight - part.weight;
    for (int32_t c = 0; c < 4; ++c)
        rest.sums[c] = total.sums[c] - part.sums[c];
    rest.variance = total.variance - part.variance;
    if (part.weight > 0.0f && rest.weight > 0.0f) {
        float difference[4];
        for (int32_t c = 0; c < 4; ++c)
            difference[c] = part.sums[c] / part.weight - rest.sums[c] / rest.weight;
        rest.variance -= SquaredLength(difference) / (1.0f / part.weight + 1.0f / rest.weight);
    }
    return rest;
}

Node* NewNode(RwFreeList* list) {
    auto* node = static_cast<Node*>(g_rwEngineInstance->freeListAlloc(list, NodeHint));
    // Zeroed because a null child means an absent branch and the sums start from 0.
    if (node)
        std::memset(static_cast<void*>(node), 0, sizeof(Node));
    return node;
}

void FreeTree(RwFreeList* list, Node* node) {
    // Children go first, as their pointers cannot be read once the node is freed.
    for (Node* child : node->children)
        if (child)
            FreeTree(list, child);
    g_rwEngineInstance->freeListFree(list, node);
}

// The leaf of `colour`, made with its path when missing; null when out of memory.
Node* LeafFor(RwPaletteQuantizer* quantizer, const uint8_t* colour) {
    uint32_t index = TreeIndex(colour);
    Node* node = quantizer->root;
    for (int32_t level = 0; level < Levels; ++level, index >>= 4) {
        // A reference to the slot, so a new node is hooked into the tree as it is made. A path
        // broken off by lack of memory stays in the tree and is freed with it.
        Node*& child = node->children[index & 15];
        if (!child && !(child = NewNode(quantizer->nodeFreeList)))
            return nullptr;
        node = child;
    }
    return node;
}

// Null when the colour was never added, because the walk stops at the first missing branch.
const Node* FindLeaf(const RwPaletteQuantizer* quantizer, const uint8_t* colour) {
    uint32_t index = TreeIndex(colour);
    const Node* node = quantizer->root;
    for (int32_t level = 0; level < Levels && node; ++level, index >>= 4)
        node = node->children[index & 15];
    return node;
}

// Sums the colour's offset inside its cell; the cell's corner is added when the leaf is finished.
void AddColour(Node* leaf, const uint8_t* colour, float weight) {
    float offset[4];
    // The low two bits are the place inside the cell: 203 is cell 50, offset 3. Small offsets lose
    // less precision when their squares are summed in floats.
    for (int32_t c = 0; c < 4; ++c)
        offset[c] = Weighted(colour[c] & 3, c);
    leaf->stats.weight += weight;
    for (int32_t c = 0; c < 4; ++c)
        leaf->stats.sums[c] += offset[c] * weight;
    leaf->stats.variance += SquaredLength(offset) * weight;
}

const uint8_t* PixelColour(const RwImage* image, int32_t x, int32_t y) {
    // The 64-bit product keeps large images from overflowing the row offset.
    const uint8_t* row = image->pixels + int64_t(y) * image->stride;
    if (image->depth == 32)
        return row + 4 * x;
    // Bytes of a 4-bit image above 15 stay inside its 16-entry palette.
    return &image->palette[row[x] & ((1 << image->depth) - 1)].red;
}

bool HasColours(const RwImage* image) {
    if (!image->pixels)
        return false;
    return image->depth == 32 || ((image->depth == 4 || image->depth == 8) && image->palette);
}

// The corner of child `child` of a node at `corner` whose cells span `size` per axis.
void ChildCorner(const int32_t* corner, int32_t size, int32_t child, int32_t* out) {
    const int32_t half = size / 2;
    out[0] = corner[0] + ((child >> 3) & 1) * half;
    out[1] = corner[1] + ((child >> 2) & 1) * half;
    out[2] = corner[2] + ((child >> 1) & 1) * half;
    out[3] = corner[3] + (child & 1) * half;
}

// Finishes the statistics bottom-up: leaves get their variance and whole-colour sums.
void Finish(Node* node, int32_t depth, const int32_t* corner) {
    Stats& stats = node->stats;
    if (depth == Levels) {
        if (stats.weight > 0.0f) {
            // Sum of squares minus squared sum over weight. Moving every colour by the same corner
            // does not change it, so offsets are enough. Rounding can push it slightly below 0,
            // hence the clamp.
            const float variance = stats.variance - SquaredLength(stats.sums) / stats.weight;
            stats.variance = variance > 0.0f ? variance : 0.0f;
            // Turns offset sums into whole-colour sums. This must follow the variance line, which
            // needs the offsets, and must happen only once per tree.
            for (int32_t c = 0; c < 4; ++c)
                stats.sums[c] += stats.weight * Weighted(corner[c] * 4, c);
        }
        return;
    }
    const int32_t size = GridSize >> depth;
    Stats merged{};
    for (int32_t i = 0; i < 16; ++i) {
        if (!node->children[i])
            continue;
        int32_t childCorner[4];
        ChildCorner(corner, size, i, childCorner);
        Finish(node->children[i], depth + 1, childCorner);
        // The child is finished first, so its statistics already cover its whole subtree.
        merged = Merge(merged, node->children[i]->stats);
    }
    stats = merged;
}

RwRGBA MeanColour(const Stats& stats) {
    uint8_t channels[4] = {0, 0, 0, 0};
    if (stats.weight > 0.0f) {
        for (int32_t c = 0; c < 4; ++c) {
            // Undoes the channel weights and scales to a byte. The factor just under 256 stops
            // rounding errors from losing a step: 200/255 gives 200.78, cut to 200.
            const float value = stats.sums[c] / stats.weight * InverseWeights[c] * 255.99f;
            channels[c] = value >= 255.0f ? 255 : (value > 0.0f ? uint8_t(value) : 0);
        }
    }
    return RwRGBA{channels[0], channels[1], channels[2], channels[3]};
}

// Labels the leaves in tree order; answers the next free label.
int32_t LabelLeaves(Node* node, int32_t depth, int32_t next, RwRGBA* palette) {
    if (depth == Levels) {
        node->stats.index = uint8_t(next);
        palette[next] = MeanColour(node->stats);
        return next + 1;
    }
    for (Node* child : node->children)
        if (child)
            next = LabelLeaves(child, depth + 1, next, palette);
    return next;
}

// Counts only nodes at full depth, so a broken-off path adds nothing.
int32_t CountLeaves(const Node* node, int32_t depth) {
    if (depth == Levels)
        return 1;
    int32_t count = 0;
    for (const Node* child : node->children)
        if (child)
            count += CountLeaves(child, depth + 1);
    return count;
}

enum class Overlap { None, Part, Whole };

// Boxes include their lower bound and exclude their upper one. A cell from 32 to 64 is whole in a
// box 32 to 64, part in 32 to 48, and outside 0 to 32. A leaf spans one cell, so it is never
// `Part`, and Gather does not descend past the leaves.
Overlap OverlapOf(const int32_t* corner, int32_t size, const Box& box) {
    bool whole = true;
    for (int32_t c = 0; c < 4; ++c) {
        if (corner[c] + size <= box.lower[c] || corner[c] >= box.upper[c])
            return Overlap::None;
        if (corner[c] < box.lower[c] || corner[c] + size > box.upper[c])
            whole = false;
    }
    return whole ? Overlap::Whole : Overlap::Part;
}

// Merges the finished statistics of every cell inside `box`, descending only along its boundary.
void Gather(const Node* node, int32_t depth, const int32_t* corner, const Box& box, Stats& into) {
    const int32_t size = GridSize >> depth;
    const Overlap overlap = OverlapOf(corner, size, box);
    if (overlap == Overlap::None)
        return;
    if (overlap == Overlap::Whole) {
        // The node already sums its subtree, so a cell wholly inside needs no descent.
        into = Merge(into, node->stats);
        return;
    }
    for (int32_t i = 0; i < 16; ++i) {
        if (!node->children[i])
            continue;
        int32_t childCorner[4];
        ChildCorner(corner, size, i, childCorner);
        Gather(node->children[i], depth + 1, childCorner, box, into);
    }
}

constexpr int32_t GridCorner[4] = {0, 0, 0, 0};

Stats GatherBox(const RwPaletteQuantizer* quantizer, const Box& box) {
    Stats stats{};
    Gather(quantizer->root, 0, GridCorner, box, stats);
    return stats;
}

// Unlike Gather, this goes down to the leaves even when a cell is wholly inside, since each leaf
// keeps its own label. The boxes do not overlap, so no leaf is labelled twice.
void LabelBox(Node* node, int32_t depth, const int32_t* corner, const Box& box, uint8_t label) {
    const int32_t size = GridSize >> depth;
    if (OverlapOf(corner, size, box) == Overlap::None)
        return;
    if (depth == Levels) {
        node->stats.index = label;
        return;
    }
    for (int32_t i = 0; i < 16; ++i) {
        if (!node->children[i])
            continue;
        int32_t childCorner[4];
        ChildCorner(corner, size, i, childCorner);
        LabelBox(node->children[i], depth + 1, childCorner, box, label);
    }
}

struct Cut {
    float variance;  // the two parts' summed variance, or the box's own when no cut helps
    // The first cell of the upper part, or -1 for no cut.
    int32_t position;
};

// Bisects one axis, following the part of larger variance.
Cut BestCut(const RwPaletteQuantizer* quantizer, int32_t boxIndex, int32_t axis) {
    const Box& box = quantizer->boxes[boxIndex];
    const Stats& total = quantizer->boxStats[boxIndex];
    Cut best{total.variance, -1};
    int32_t lo = box.lower[axis];
    int32_t hi = box.upper[axis];
    while (hi - lo > 1) {
        const int32_t mid = lo + (hi - lo) / 2;
        Box lowerBox = box;
        lowerBox.upper[axis] = mid;
        const Stats lower = GatherBox(quantizer, lowerBox);
        const Stats upper = Subtract(total, lower);
        // An empty side is no real cut; the search moves to the side that holds the colours. If
        // nothing lies below 32 in a box 0 to 64, the next midpoint is 48.
        if (lower.weight == 0.0f) {
            lo = mid;
        } else if (upper.weight == 0.0f) {
            hi = mid;
        } else {
            const float sum = lower.variance + upper.variance;
            if (sum < best.variance)
                best = Cut{sum, mid};
            if (lower.variance < upper.variance)
                lo = mid;
            else
                hi = mid;
        }
    }
    return best;
}

// Cuts box `boxIndex` on the axis of least summed variance into itself and box `newIndex`.
bool CutBox(RwPaletteQuantizer* quantizer, int32_t boxIndex, int32_t newIndex) {
    int32_t bestAxis = 0;
    Cut best = BestCut(quantizer, boxIndex, 0);
    for (int32_t axis = 1; axis < 4; ++axis) {
        const Cut cut = BestCut(quantizer, boxIndex, axis);
        // A strict comparison, so the earlier axis wins a tie.
        if (cut.variance < best.variance) {
            best = cut;
            bestAxis = axis;
        }
    }
    // Refused before any box is changed, so MakeBoxes can reuse `newIndex`.
    if (best.position < 0 || !(best.variance < quantizer->boxStats[boxIndex].variance))
        return false;
    Box& box = quantizer->boxes[boxIndex];
    Box& upper = quantizer->boxes[newIndex];
    // Both halves start as the full box and then share the cut plane, which leaves no gap or
    // overlap.
    upper = box;
    upper.lower[bestAxis] = best.position;
    box.upper[bestAxis] = best.position;
    for (int32_t index : {boxIndex, newIndex}) {
        // Gathered anew from the tree, so that rounding errors of Subtract do not build up over
        // many cuts.
        quantizer->boxStats[index] = GatherBox(quantizer, quantizer->boxes[index]);
        quantizer->boxVariances[index] = quantizer->boxStats[index].variance;
    }
    return true;
}

// The box of largest variance above 0 (the lowest number on ties), or -1.
int32_t PickBox(const RwPaletteQuantizer* quantizer, int32_t boxCount) {
    int32_t picked = -1;
    float largest = 0.0f;
    for (int32_t k = 0; k < boxCount; ++k) {
        if (quantizer->boxVariances[k] > largest) {
            largest = quantizer->boxVariances[k];
            picked = k;
        }
    }
    return picked;
}

int32_t MakeBoxes(RwPaletteQuantizer* quantizer, int32_t count) {
    // The first box spans the whole grid, so its statistics are simply the root's.
    quantizer->boxes[0] = Box{{0, 0, 0, 0}, {GridSize, GridSize, GridSize, GridSize}};
    quantizer->boxStats[0] = quantizer->root->stats;
    quantizer->boxVariances[0] = quantizer->root->stats.variance;
    int32_t boxCount = 1;
    while (boxCount < count) {
        const int32_t picked = PickBox(quantizer, boxCount);
        if (picked < 0)
            break;
        // Each turn adds a box or retires one that cannot be cut, so the loop ends. Retiring
        // clears only the picking value; boxStats still holds what the mean colour needs.
        if (CutBox(quantizer, picked, boxCount))
            ++boxCount;
        else
            quantizer->boxVariances[picked] = 0.0f;
    }
    return boxCount;
}

RwImage* NewIndexedImage(const RwImage* like, int32_t depth) {
    RwImage* image = RwImageCreate(like->width, like->height, depth);
    // Without pixel memory the bare image is destroyed too, so the caller gets a complete image or
    // null.
    if (image && !RwImageAllocatePixels(image)) {
        RwImageDestroy(image);
        return nullptr;
    }
    // A source without colours maps nothing: its indices are 0.
    if (image)
        std::memset(image->pixels, 0, size_t(image->stride) * size_t(image->height));
    return image;
}

bool ValidDepth(int32_t depth) {
    if (depth == 4 || depth == 8)
        return true;
    RwErrorRaise(RwPluginIdEngineCore, RwErrImageDepth, "no palette of depth %d", depth);
    return false;
}

// True when every image is indexed at `depth` and its palette equals the first one's.
bool SharePalette(RwImage* const* images, int32_t count, int32_t depth) {
    // Compares only the entries an index of this depth can reach, 16 or 256.
    auto indexedAt = [depth](const RwImage* image) { return image->depth == depth && image->palette; };
    if (count <= 0 || !indexedAt(images[0]))
        return false;
    const size_t bytes = sizeof(RwRGBA) * (size_t(1) << depth);
    for (int32_t i = 1; i < count; ++i)
        if (!indexedAt(images[i]) || std::memcmp(images[i]->palette, images[0]->palette, bytes) != 0)
            return false;
    return true;
}

}  // namespace

// On failure both pointers are null, so a later RwPaletteQuantizerTerm does nothing.
RwBool RwPaletteQuantizerInit(RwPaletteQuantizer* quantizer) {
    quantizer->root = nullptr;
    quantizer->nodeFreeList = RwFreeListCreateAndPreallocate(sizeof(Node), NodesPerBlock, 8, 1, nullptr, NodeHint);
    if (quantizer->nodeFreeList)
        quantizer->root = NewNode(quantizer->nodeFreeList);
    if (!quantizer->root) {
        if (quantizer->nodeFreeList)
            RwFreeListDestroy(quantizer->nodeFreeList);
        quantizer->nodeFreeList = nullptr;
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "palette quantiser nodes");
        return 0;
    }
    return 1;
}

// May be called for several images to build one common palette; `weight` sets how much each pixel
// counts. Running out of memory raises the error and ends the image early, with the pixels counted
// so far kept.
void RwPaletteQuantizerAddImage(RwPaletteQuantizer* quantizer, const RwImage* image, float weight) {
    if (!HasColours(image))
        return;
    for (int32_t y = 0; y < image->height; ++y) {
        for (int32_t x = 0; x < image->width; ++x) {
            const uint8_t* colour = PixelColour(image, x, y);
            Node* leaf = LeafFor(quantizer, colour);
            if (!leaf) {
                RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "palette quantiser nodes");
                return;
            }
            AddColour(leaf, colour, weight);
        }
    }
}

int32_t RwPaletteQuantizerMakePalette(RwRGBA* palette, int32_t count, RwPaletteQuantizer* quantizer) {
    if (count <= 0)
        return 0;
    if (count > RwPaletteQuantizerMaxColours)
        count = RwPaletteQuantizerMaxColours;
    // Must come first: counting needs only the tree, but labels, colours and boxes all read
    // finished statistics.
    Finish(quantizer->root, 0, GridCorner);
    std::memset(palette, 0, sizeof(RwRGBA) * size_t(count));
    const int32_t leaves = CountLeaves(quantizer->root, 0);
    // Few enough cells need no cutting. Three leaves for 16 entries give labels 0 to 2 and the
    // answer 3.
    if (leaves <= count)
        return LabelLeaves(quantizer->root, 0, 0, palette);
    const int32_t boxCount = MakeBoxes(quantizer, count);
    for (int32_t k = 0; k < boxCount; ++k) {
        LabelBox(quantizer->root, 0, GridCorner, quantizer->boxes[k], uint8_t(k));
        palette[k] = MeanColour(quantizer->boxStats[k]);
    }
    // The full count is answered even if the boxes ran out earlier; the entries beyond them stay
    // zero from the clearing above.
    return count;
}

// Writes one byte per pixel at either depth. Needs the labels from RwPaletteQuantizerMakePalette;
// a colour that was never added gets index 0.
void RwPaletteQuantizerMapImage(uint8_t* pixels, int32_t stride, const RwPaletteQuantizer* quantizer,
                                const RwImage* image) {
    if (!HasColours(image))
        return;
    for (int32_t y = 0; y < image->height; ++y) {
        uint8_t* row = pixels + int64_t(y) * stride;
        for (int32_t x = 0; x < image->width; ++x) {
            const Node* leaf = FindLeaf(quantizer, PixelColour(image, x, y));
            row[x] = leaf ? leaf->stats.index : 0;
        }
    }
}

RwBool RwPaletteQuantizerTerm(RwPaletteQuantizer* quantizer) {
    // The nodes belong to the free list, so they go back before the list is destroyed.
    if (quantizer->root)
        FreeTree(quantizer->nodeFreeList, quantizer->root);
    if (quantizer->nodeFreeList)
        RwFreeListDestroy(quantizer->nodeFreeList);
    quantizer->root = nullptr;
    quantizer->nodeFreeList = nullptr;
    return 1;
}

// On success the old image is destroyed and `*image` points to the new one; on failure the
// caller's image is untouched.
RwBool RwImagePalettize(RwImage** image, int32_t depth) {
    if (!ValidDepth(depth))
        return 0;
    // About 16 KiB of working state, as the quantiser's callers keep it.
    RwPaletteQuantizer quantizer;
    if (!RwPaletteQuantizerInit(&quantizer))
        return 0;
    const int32_t entries = 1 << depth;
    RwRGBA palette[RwPaletteQuantizerMaxColours];
    RwPaletteQuantizerAddImage(&quantizer, *image, 1.0f);
    RwPaletteQuantizerMakePalette(palette, entries, &quantizer);
    RwImage* indexed = NewIndexedImage(*image, depth);
    if (!indexed) {
        RwPaletteQuantizerTerm(&quantizer);
        return 0;
    }
    RwPaletteQuantizerMapImage(indexed->pixels, indexed->stride, &quantizer, *image);
    std::memcpy(indexed->palette, palette, sizeof(RwRGBA) * size_t(entries));
    // Only after mapping, which still reads the source's pixels and palette.
    RwImageDestroy(*image);
    *image = indexed;
    RwPaletteQuantizerTerm(&quantizer);
    return 1;
}

RwBool RwImagesPalettizeShared(RwImage** images, int32_t count, RwRGBA* palette, const RwImage* keep,
                               int32_t depth) {
    if (!ValidDepth(depth) || count <= 0)
        return 0;
    const int32_t entries = 1 << depth;
    // Images that already share a palette stay as they are and keep their own palette pointers;
    // only the entries are copied out.
    if (SharePalette(images, count, depth)) {
        std::memcpy(palette, images[0]->palette, sizeof(RwRGBA) * size_t(entries));
        return 1;
    }
    RwPaletteQuantizer quantizer;
    if (!RwPaletteQuantizerInit(&quantizer))
        return 0;
    // Every image is added before the palette is made, so the entries suit all of them together.
    for (int32_t i = 0; i < count; ++i)
        RwPaletteQuantizerAddImage(&quantizer, images[i], 1.0f);
    RwPaletteQuantizerMakePalette(palette, entries, &quantizer);
    for (int32_t i = 0; i < count; ++i) {
        RwImage* indexed = NewIndexedImage(images[i], depth);
        // Images before this one have already been replaced when a later one fails.
        if (!indexed) {
            RwPaletteQuantizerTerm(&quantizer);
            return 0;
        }
        RwPaletteQuantizerMapImage(indexed->pixels, indexed->stride, &quantizer, images[i]);
        // All new images point to the caller's array, which must outlive their use of it.
        indexed->palette = palette;
        // `keep` is left alive for its owner although its slot gets the new image.
        if (images[i] != keep)
            RwImageDestroy(images[i]);
        images[i] = indexed;
    }
    RwPaletteQuantizerTerm(&quantizer);
    return 1;
}
