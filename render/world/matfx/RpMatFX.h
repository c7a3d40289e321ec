#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct RpAtomic;
struct RpMaterial;
struct RpWorldSector;
struct RwFrame;
struct RwMatrix;
struct RwTexture;

// The material effects plug-in (id 0x120): one of six looks per material
// (bump map, environment map, both, dual texture, UV transform, dual texture
// with UV transform), kept in an effect block hung off the material, read
// and written in the material's extension chunk; atomics and world sectors
// carry a flag that switches them to the effect pipelines.
//
// A block has two slots; each slot accessor works on the first slot (slot 0
// before slot 1) of the kind it serves. On a material without such a slot,
// setters do nothing and answer null, getters answer null or 0.

enum RpMatFXMaterialFlags : uint32_t {
    rpMATFXEFFECTNULL = 0,
    rpMATFXEFFECTBUMPMAP = 1,
    rpMATFXEFFECTENVMAP = 2,
    rpMATFXEFFECTBUMPENVMAP = 3,
    rpMATFXEFFECTDUAL = 4,
    rpMATFXEFFECTUVTRANSFORM = 5,
    rpMATFXEFFECTDUALUVTRANSFORM = 6,
};

constexpr uint32_t RpPluginIdMatFX = 0x120;

// Data words by slot kind (words not listed stay zero).
struct RpMatFXBumpMapData {
    RwFrame* frame;          // not owned; the light frame of the bump
    RwTexture* bumpedTexture;  // one reference held
    RwTexture* texture;      // the height map, one reference held
    float coef;              // minus the coefficient
    float invBumpWidth;      // 1 / width of the bumped texture's raster
};

struct RpMatFXEnvMapData {
    RwFrame* frame;  // not owned
    RwTexture* texture;
    float coef;
    int32_t useFrameBufferAlpha;
};

struct RpMatFXDualData {
    RwTexture* texture;
    uint32_t srcBlendMode;  // engine blend codes (Direct3D 9 blend factors)
    uint32_t dstBlendMode;
};

struct RpMatFXUVTransformData {
    RwMatrix* baseTransform;  // owned by the UV animation plug-in
    RwMatrix* dualTransform;
};

struct RpMatFXSlot {
    union {
        RpMatFXBumpMapData bumpMap;
        RpMatFXEnvMapData envMap;
        RpMatFXDualData dual;
        RpMatFXUVTransformData uvTransform;
    } data;
    uint32_t kind;  // 0 none, 1 bump map, 2 environment map, 4 dual, 5 UV transform
};

struct RpMatFXMaterialData {
    RpMatFXSlot slot[2];
    uint32_t kind;
};

RwBool RpMatFXPluginAttach();

// Creates the block if needed and sets the kind and its slot layout; a
// different kind first clears the block, the same kind keeps it (kinds 4
// and 6 reset the dual blend modes to 5, 6). Null when no block could be taken.
RpMaterial* RpMatFXMaterialSetEffectKind(RpMaterial* material, uint32_t kind);
// 0 without a block.
uint32_t RpMatFXMaterialGetEffectKind(const RpMaterial* material);
// Null before the plug-in is attached or while the material has no block.
RpMatFXMaterialData* RpMatFXMaterialGetData(const RpMaterial* material);

// Replaces the bump texture and finds (in the current texture dictionary) or
// builds the bumped texture. Null when it cannot be built (block-compressed
// raster); the bump texture stays stored then.
RpMaterial* RpMatFXMaterialSetBumpTexture(RpMaterial* material, RwTexture* texture);
RpMaterial* RpMatFXMaterialSetBumpFrame(RpMaterial* material, RwFrame* frame);
RpMaterial* RpMatFXMaterialSetBumpCoefficient(RpMaterial* material, float coefficient);
RwTexture* RpMatFXMaterialGetBumpTexture(const RpMaterial* material);
RwTexture* RpMatFXMaterialGetBumpedTexture(const RpMaterial* material);
RwFrame* RpMatFXMaterialGetBumpFrame(const RpMaterial* material);
float RpMatFXMaterialGetBumpCoefficient(const RpMaterial* material);

// Takes a reference on the new texture, then drops the old one.
RpMaterial* RpMatFXMaterialSetEnvTexture(RpMaterial* material, RwTexture* texture);
RpMaterial* RpMatFXMaterialSetEnvFrame(RpMaterial* material, RwFrame* frame);
RpMaterial* RpMatFXMaterialSetEnvFrameBufferAlpha(RpMaterial* material, RwBool useFrameBufferAlpha);
RpMaterial* RpMatFXMaterialSetEnvCoefficient(RpMaterial* material, float coefficient);
RwTexture* RpMatFXMaterialGetEnvTexture(const RpMaterial* material);
RwFrame* RpMatFXMaterialGetEnvFrame(const RpMaterial* material);
RwBool RpMatFXMaterialGetEnvFrameBufferAlpha(const RpMaterial* material);
float RpMatFXMaterialGetEnvCoefficient(const RpMaterial* material);

// Takes a reference on the new texture, then drops the old one.
RpMaterial* RpMatFXMaterialSetDualTexture(RpMaterial* material, RwTexture* texture);
RpMaterial* RpMatFXMaterialSetDualBlendModes(RpMaterial* material, uint32_t srcBlendMode, uint32_t dstBlendMode);
RwTexture* RpMatFXMaterialGetDualTexture(const RpMaterial* material);
// Writes both (0 without a dual slot); null without one.
const RpMaterial* RpMatFXMaterialGetDualBlendModes(const RpMaterial* material, uint32_t* srcBlendMode,
                                                   uint32_t* dstBlendMode);

// Stores both pointers (not owned).
RpMaterial* RpMatFXMaterialSetUVTransformMatrices(RpMaterial* material, RwMatrix* baseTransform,
                                                  RwMatrix* dualTransform);
// Writes the stored pointers into the outputs given (null without a UV transform slot).
const RpMaterial* RpMatFXMaterialGetUVTransformMatrices(const RpMaterial* material, RwMatrix** baseTransform,
                                                        RwMatrix** dualTransform);

// The bumped texture of `texture` (may be null) and `bumpTexture`: the
// colour of the first with the brightness of the second as alpha, at the
// first's size. Null for block-compressed rasters or when a step failed.
RwTexture* RpMatFXCreateBumpedTexture(RwTexture* texture, RwTexture* bumpTexture);
// The bumped texture's name of at most 31 characters: both names interleaved.
void RpMatFXBumpedTextureName(char name[32], const RwTexture* texture, const RwTexture* bumpTexture);

// Switch the object to the effect pipelines and set its flag. Without the
// Direct3D 9 effect pipelines (no engine started) the pipeline is left as it is.
RpAtomic* RpMatFXAtomicEnableEffects(RpAtomic* atomic);
RpWorldSector* RpMatFXWorldSectorEnableEffects(RpWorldSector* sector);
// The flags; 0 before the plug-in is attached.
RwBool RpMatFXAtomicQueryEffects(const RpAtomic* atomic);
RwBool RpMatFXWorldSectorQueryEffects(const RpWorldSector* sector);
