/*
 * Gives built frames their bone ids and attaches an animation hierarchy to each marked frame. For
 * such a frame the bones beneath it are gathered into a flat, depth-first list, and each node's
 * push and pop flags are worked out from the parent indices in that list. The model's frames and
 * the built frames are matched by index, so both must have the same order and length.
 */
#include "tools/assetc/HierarchyStep.h"

#include "render/world/hanim/RpHAnim.h"
#include "render/world/hanim/RpHAnimKeys.h"

namespace QNTools {

namespace {

// The parent is an index into the node list, not a frame index or a bone id.
struct SNode {
    int32_t id;
    int32_t parent;  // the node above, -1 for none
};

// The bones at and below `frame`, depth first, children in the order declared.
void CollectBones(const CModelDescription& model, int32_t frame, int32_t parentNode, std::vector<SNode>& nodes) {
    const CModelDescription::Frame& source = model.frames[size_t(frame)];
    // A frame without a bone adds no node and hands its own parent node on, so bones below it
    // attach to the nearest bone above.
    if (source.bone >= 0) {
        nodes.push_back({source.bone, parentNode});
        parentNode = int32_t(nodes.size()) - 1;
    }
    // Starts after the frame itself, so it relies on children being declared later than their
    // parent.
    for (size_t child = size_t(frame) + 1; child < model.frames.size(); ++child)
        if (model.frames[child].parent == frame)
            CollectBones(model, int32_t(child), parentNode, nodes);
}

// A leaf pops back to its parent's level; a node with a later sibling pushes it.
int32_t NodeFlags(const std::vector<SNode>& nodes, size_t i) {
    // Looking forward is enough, since depth-first order puts children and later siblings after
    // node i. For a root with two leaf children the flags are 0 for the root, pop and push for the
    // first child, and pop for the second. Several top bones, all with parent -1, count as
    // siblings.
    bool hasChild = false;
    bool hasLaterSibling = false;
    for (size_t j = i + 1; j < nodes.size(); ++j) {
        hasChild = hasChild || nodes[j].parent == int32_t(i);
        hasLaterSibling = hasLaterSibling || nodes[j].parent == nodes[i].parent;
    }
    return (hasChild ? 0 : rpHANIMPOPPARENTMATRIX) | (hasLaterSibling ? rpHANIMPUSHPARENTMATRIX : 0);
}

}  // namespace

bool AddBonesAndHierarchies(const CModelDescription& model, const std::vector<RwFrame*>& frames, std::string& error) {
    for (size_t i = 0; i < model.frames.size(); ++i)
        if (model.frames[i].bone >= 0)
            RpHAnimFrameSetID(frames[i], model.frames[i].bone);
    for (size_t i = 0; i < model.frames.size(); ++i) {
        if (!model.frames[i].hierarchy)
            continue;
        std::vector<SNode> nodes;
        CollectBones(model, int32_t(i), -1, nodes);
        const std::string name = "frame \"" + model.frames[i].name + "\"";
        if (nodes.empty()) {
            error = name + ": a hierarchy needs a bone at or below it";
            return false;
        }
        std::vector<int32_t> flags;
        std::vector<int32_t> ids;
        for (size_t n = 0; n < nodes.size(); ++n) {
            flags.push_back(NodeFlags(nodes, n));
            ids.push_back(nodes[n].id);
        }
        RpHAnimHierarchy* hierarchy = RpHAnimHierarchyCreate(int32_t(nodes.size()), flags.data(), ids.data(),
                                                             rpHANIMHIERARCHYUPDATEMODELLINGMATRICES,
                                                             RpHAnimStdInterpKeySize);
        if (!hierarchy) {
            error = name + ": the engine refused the hierarchy (bones nested too deep?)";
            return false;
        }
        // Hierarchies attached before a later frame fails stay on their frames.
        RpHAnimFrameSetHierarchy(frames[i], hierarchy);
    }
    return true;
}

}  // namespace QNTools
