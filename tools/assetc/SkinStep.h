#pragma once

#include "tools/assetc/ModelDescription.h"

#include <string>
#include <vector>

struct RpGeometry;
struct RwFrame;

namespace QNTools {

// Tubes and skins. A tube is a ring-by-ring cylinder along a bone: from the
// origin of FRAME along a vector in the frame's space, in the space of the
// model's first frame, with normals and one set of texture coordinates (u
// round the tube, v along it). A skin binds a geometry's vertices to the
// bones of the hierarchy on a frame: each vertex takes the bones whose tube
// axes (or origins, for bones without a tube) lie nearest, at most the
// maximum weights, weighted by inverse distance and normalised, heaviest
// first; every bone's inverse matrix takes the first frame's space into the
// bone's. The same description always gives the same bytes. A skinned
// geometry is drawn by atomics on the first frame.

struct STube {
    int32_t frame = 0;
    int32_t material = 0;
    std::array<float, 3> extent{};
    float radius = 0.05f;
    float endRadius = -1;  // below 0: the same as `radius`
    uint32_t rings = 7;
    uint32_t sides = 12;
};

// Adds the tube's vertices and triangles; an error text, or empty.
std::string AddTube(CModelDescription& model, CModelDescription::Geometry& geometry, const STube& tube);

// Puts the described skin on the built geometry; false with the reason in `error`.
bool AddSkin(const CModelDescription& model, const CModelDescription::Geometry& source, RpGeometry* geometry,
             const std::vector<RwFrame*>& frames, std::string& error);

}  // namespace QNTools
