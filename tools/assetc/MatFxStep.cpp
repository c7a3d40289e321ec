/*
 * Carries material effects and UV animations from description lines to engine materials. The two
 * parsers look up an already declared material by name and store kinds, names and numbers on it,
 * returning an empty string for success or the reason for failure. AddMaterialEffects later
 * applies those values to the built material through the plug-ins. EnableAtomicEffects reads the
 * effect kinds back from the built materials, so it has to run after they are set.
 */
#include "tools/assetc/MatFxStep.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwTexture.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/matfx/RpMatFX.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/uvanim/RpUVAnim.h"

#include <cmath>
#include <map>
#include <sstream>

namespace QNTools {

namespace {

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The whole word must be a finite number: "0.5" passes, "0.5x" fails because reading stops before
// the end.
bool Number(const std::string& word, float& out) {
    std::istringstream in(word);
    return (in >> out) && in.eof() && std::isfinite(out);
}

// Goes through Number, so a whole value written as "2.0" is accepted, while 2.5, -1 and 256 are
// refused.
bool Code(const std::string& word, uint32_t& out) {
    float value = 0;
    if (!Number(word, value) || value < 0 || value > 255 || value != std::floor(value))
        return false;
    out = uint32_t(value);
    return true;
}

// The pointer goes into the model's vector and holds only until a material is added. The first of
// two equal names wins.
CModelDescription::Material* Find(CModelDescription& model, const std::string& name) {
    for (CModelDescription::Material& material : model.materials)
        if (material.name == name)
            return &material;
    return nullptr;
}

// A texture of that name (no raster: the game finds the file by name).
RwTexture* NamedTexture(const CModelDescription::Material& source, const std::string& name) {
    RwTexture* texture = RwTextureCreate(nullptr);
    if (texture) {
        RwTextureSetName(texture, name.c_str());
        // Packs the filter into the low bits, U addressing from bit 8 and V from bit 12: filter 2
        // with both modes 1 gives 0x1102.
        texture->filterAddressing = source.filter | source.addressU << 8 | source.addressV << 12;
    }
    return texture;
}

}  // namespace

std::string ParseMaterialEffect(const std::string& line, CModelDescription& model) {
    static const std::map<std::string, uint32_t> Kinds = {
        {"env", rpMATFXEFFECTENVMAP}, {"dual", rpMATFXEFFECTDUAL},
        {"uvtransform", rpMATFXEFFECTUVTRANSFORM}, {"dualuv", rpMATFXEFFECTDUALUVTRANSFORM},
        {"bump", rpMATFXEFFECTBUMPMAP}, {"bumpenv", rpMATFXEFFECTBUMPENVMAP}};
    const std::vector<std::string> words = Words(line);
    if (words.size() < 2)
        return "effect needs a material and a kind";
    CModelDescription::Material* material = Find(model, words[0]);
    if (!material)
        return "no material \"" + words[0] + "\"";
    const auto kind = Kinds.find(words[1]);
    if (kind == Kinds.end())
        return "unknown effect \"" + words[1] + "\"";
    // Stored before the rest of the line is checked, so a line that fails later leaves the
    // material partly changed.
    material->effect = kind->second;
    // Index of the first option word: 2 for uvtransform, 4 for bumpenv and 3 for the other kinds.
    // Texture names are taken by position, so in "wall env coefficient 0.5" the texture is called
    // "coefficient" and 0.5 is the bad word.
    size_t next = 2;
    if (kind->second != rpMATFXEFFECTUVTRANSFORM) {
        if (words.size() < 3)
            return "effect " + words[1] + " needs a texture";
        material->effectTexture = words[2];
        next = 3;
    }
    if (kind->second == rpMATFXEFFECTBUMPENVMAP) {
        if (words.size() < 4)
            return "effect bumpenv needs a bump texture and an environment texture";
        material->envTexture = words[3];
        next = 4;
    }
    // Each option moves past itself and its values. One with a missing or unreadable value matches
    // no branch and is reported under its keyword, just like an unknown word.
    while (next < words.size()) {
        const std::string& key = words[next];
        if (key == "blend" && next + 2 < words.size() && Code(words[next + 1], material->blend[0]) &&
            Code(words[next + 2], material->blend[1]))
            next += 3;
        else if (key == "coefficient" && next + 1 < words.size() && Number(words[next + 1], material->coefficient))
            next += 2;
        else if (key == "envcoefficient" && next + 1 < words.size() &&
                 Number(words[next + 1], material->envCoefficient))
            next += 2;
        else
            return "bad word \"" + key + "\" or its value";
    }
    return "";
}

std::string ParseMaterialUVAnim(const std::string& line, CModelDescription& model) {
    const std::vector<std::string> words = Words(line);
    uint32_t slot = 0;
    // The slot is checked here, before it is used as an index below.
    if (words.size() != 3 || !Code(words[1], slot) || slot >= uint32_t(RpUVAnimMaxSlots))
        return "uvanim needs a material, a slot 0-7 and a name";
    // The length includes the closing zero, so a name exactly that long is refused too.
    if (words[2].size() >= size_t(RpUVAnimNameLength))
        return "animation name \"" + words[2] + "\" is longer than 31 characters";
    CModelDescription::Material* material = Find(model, words[0]);
    if (!material)
        return "no material \"" + words[0] + "\"";
    // A second line for the same slot replaces the earlier name.
    material->uvAnimations[slot] = words[2];
    return "";
}

// Sets the effect kind first, then the textures and values that belong to it, and last the UV
// animations, which are handled even when there is no effect. On failure the material keeps what
// was already set.
bool AddMaterialEffects(const CModelDescription::Material& source, RpMaterial* material, std::string& error) {
    if (source.effect != rpMATFXEFFECTNULL) {
        if (!RpMatFXMaterialSetEffectKind(material, source.effect)) {
            error = "the material effects plug-in refused material \"" + source.name + "\"";
            return false;
        }
        if (!source.effectTexture.empty()) {
            RwTexture* texture = NamedTexture(source, source.effectTexture);
            if (!texture) {
                error = "no texture for the effect of \"" + source.name + "\"";
                return false;
            }
            if (source.effect == rpMATFXEFFECTBUMPMAP || source.effect == rpMATFXEFFECTBUMPENVMAP) {
                // Only the bump texture is written; the game builds the bumped texture when it reads it.
                RpMatFXMaterialSetBumpTexture(material, texture);
                // The one coefficient field serves two kinds: bump strength here and reflection
                // strength for env. For bumpenv the reflection has its own, envCoefficient.
                RpMatFXMaterialSetBumpCoefficient(material, source.coefficient);
                if (source.effect == rpMATFXEFFECTBUMPENVMAP) {
                    RwTexture* env = NamedTexture(source, source.envTexture);
                    RpMatFXMaterialSetEnvTexture(material, env);
                    RpMatFXMaterialSetEnvCoefficient(material, source.envCoefficient);
                    if (env)
                        RwTextureDestroy(env);
                }
            } else if (source.effect == rpMATFXEFFECTENVMAP) {
                RpMatFXMaterialSetEnvTexture(material, texture);
                RpMatFXMaterialSetEnvCoefficient(material, source.coefficient);
            } else {
                // Reached by the dual kinds, the only ones for which the blend codes are used.
                RpMatFXMaterialSetDualTexture(material, texture);
                RpMatFXMaterialSetDualBlendModes(material, source.blend[0], source.blend[1]);
            }
            // Gives up the reference from creating the texture, once the setters in every branch
            // have had it.
            RwTextureDestroy(texture);
        }
    }
    for (int32_t slot = 0; slot < RpUVAnimMaxSlots; ++slot) {
        const std::string& name = source.uvAnimations[size_t(slot)];
        if (name.empty())
            continue;
        // Only the name is written; the game finds the keys in the model's dictionary.
        RtAnimAnimation* animation = RpUVAnimCreateDefault(name.c_str());
        // The result is kept so that the temporary animation is released on success and failure
        // alike, before the error is reported.
        const bool set = animation && RpUVAnimMaterialSetAnimation(material, slot, animation);
        if (animation)
            RpUVAnimDestroy(animation);
        if (!set) {
            error = "the UV animation plug-in refused \"" + name + "\" on \"" + source.name + "\"";
            return false;
        }
    }
    return true;
}

// One material with a bump or environment effect is enough, so the search ends at the first. The
// dual and UV transform kinds do not switch the atomic on here, and an atomic without geometry is
// left as it is.
void EnableAtomicEffects(RpAtomic* atomic) {
    const RpGeometry* geometry = atomic->geometry;
    for (int32_t i = 0; geometry && i < geometry->matList.numMaterials; ++i) {
        const uint32_t kind = RpMatFXMaterialGetEffectKind(geometry->matList.materials[i]);
        if (kind == rpMATFXEFFECTBUMPMAP || kind == rpMATFXEFFECTENVMAP || kind == rpMATFXEFFECTBUMPENVMAP) {
            RpMatFXAtomicEnableEffects(atomic);
            return;
        }
    }
}

}  // namespace QNTools
