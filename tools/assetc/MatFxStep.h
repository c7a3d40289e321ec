#pragma once

#include "tools/assetc/ModelDescription.h"

#include <string>

struct RpAtomic;
struct RpMaterial;

namespace QNTools {

// The material effect lines of a model description:
//   effect MATERIAL dual TEXTURE [blend SRC DST]     second texture blended over the first
//   effect MATERIAL dualuv TEXTURE [blend SRC DST]   the same with UV-animated coordinates
//   effect MATERIAL uvtransform                      UV-animated coordinates
//   effect MATERIAL env TEXTURE [coefficient C]      environment map (a cube map when the
//                                                    texture file is one)
//   effect MATERIAL bump TEXTURE [coefficient C]     bump map: TEXTURE's brightness is the height
//   effect MATERIAL bumpenv TEXTURE ENV [coefficient C] [envcoefficient C]
//                                                    bump map with an environment map over it
//   uvanim MATERIAL SLOT NAME                        the material plays animation NAME (of the
//                                                    model's ".uva" dictionary) in slot 0-7
// Blend codes are the engine's (5 source alpha, 6 inverse source alpha by default).
// Each parser answers "" or what was wrong with the line.
std::string ParseMaterialEffect(const std::string& line, CModelDescription& model);
std::string ParseMaterialUVAnim(const std::string& line, CModelDescription& model);

// Gives the material its effect block and its UV animation slots (each
// names its animation; the ".uva" dictionary holds the keys). True when the
// description asks for none; false with the reason in `error`.
bool AddMaterialEffects(const CModelDescription::Material& source, RpMaterial* material, std::string& error);

// Switches the atomic to the material effect pipelines when a material of its
// geometry has a bump or environment map, which only those pipelines draw.
void EnableAtomicEffects(RpAtomic* atomic);

}  // namespace QNTools
