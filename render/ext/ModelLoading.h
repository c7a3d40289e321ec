#pragma once

#include "render/ext/AtomicEffectData.h"

#include <cstdint>

struct RpAtomic;
struct RpClump;
struct RtDict;

namespace QNRw {

// Model loading for the game's effect system. A model (".dff") is read whole
// through the core file layer and its atomics are prepared: blending and the
// effect come from the frames' user properties ("srcblend=", "destblend=",
// "alphablendmode=", "effect="; keys and values without regard to case),
// particle, UV-animated and skinned atomics are marked. The display then
// assigns every atomic its effect and pipeline through the callbacks below.
// Nothing here throws.

// Flag of LoadClump: skip the emitter-blend pass (the display applies it to each clone).
constexpr uint32_t LoadClumpSkipEmitterBlend = 0x1;
// Flag of LoadClump: a file that cannot be read is not logged (its failure was already).
constexpr uint32_t LoadClumpQuiet = 0x2;

// The clump of a model file, which the caller owns; null for a null or empty
// path, a file no mount has (logged with the path), a file that cannot be
// read (logged with the path and the engine's error) or one without a clump.
RpClump* LoadClump(const char* path, uint32_t flags);
// A UV-animation dictionary (".uva") read through the engine's file system;
// null for a null or empty path, a missing file or one without a dictionary.
RtDict* LoadUVAnimDictionary(const char* path);

// "zero" 1, "one" 2, "srcalpha" 5, "invsrcalpha" 6; anything else (null too) the default.
uint8_t ParseBlendFactor(const char* value, uint8_t defaultCode);
// "onepass" 0x40; "twopass", "building", "ornamental", "default" 0x80; anything else 0.
uint8_t ParseAlphaBlendMode(const char* value);

// The passes of LoadClump, in its order; callbacks for RpClumpForAllAtomics.
// Each answers the atomic so that the walk goes on.
RpAtomic* MarkParticleAtomic(RpAtomic* atomic, void* data);  // data: bool*, set for a particle atomic
RpAtomic* ParseAtomicBlendProperties(RpAtomic* atomic, void* data);
RpAtomic* ApplyAtomicEmitterBlend(RpAtomic* atomic, void* data);
RpAtomic* ApplyAlphaBlendMode(RpAtomic* atomic, void* data);
RpAtomic* MarkUVAnimatedAtomic(RpAtomic* atomic, void* data);
RpAtomic* MarkSkinnedAtomic(RpAtomic* atomic, void* data);

// Gives every standard emitter of the atomic a new random state (0 to 32767)
// from the extension's own generator (see SeedAtomicEmitterGenerator).
RpAtomic* SeedAtomicEmitters(RpAtomic* atomic, void* data);
// Restarts the generator of SeedAtomicEmitters; the same seed gives the same states.
void SeedAtomicEmitterGenerator(uint32_t seed);

// True for an atomic drawn by the skin pipeline (or marked so at load).
bool IsSkinnedAtomic(RpAtomic* atomic);
// "SkinnedObject" for a skinned atomic, "SimpleObjectUVAnim" for a UV-animated
// one, else "SimpleObject"; the empty handle without an effect manager.
QN::TResourcePtr<CEffect*> GetDefaultEffectHandle(RpAtomic* atomic);

// Effect assignment; all four leave particle atomics alone. The model
// callbacks take the model's effect handle (QN::TResourcePtr<CEffect*>*) as
// data; the user callbacks take the atomic's own "effect=" or the default.
RpAtomic* AssignModelEffectFFP(RpAtomic* atomic, void* data);
RpAtomic* AssignUserEffectFFP(RpAtomic* atomic, void* data);
RpAtomic* AssignModelEffectVS(RpAtomic* atomic, void* data);
RpAtomic* AssignUserEffectVS(RpAtomic* atomic, void* data);

// Stores the handle in the atomic's record, marking unit effects; on the
// fixed-function pipeline geometry with fewer than two texture-coordinate
// sets takes the effect's fallback, else its fixed-function effect.
void SetAtomicEffectFFP(RpAtomic* atomic, const QN::TResourcePtr<CEffect*>& handle);
// As SetAtomicEffectFFP for the vertex-shader pipeline: geometry without
// texture coordinates takes "Fallback", with one set the effect's fallback.
void SetAtomicEffectVS(RpAtomic* atomic, const QN::TResourcePtr<CEffect*>& handle);

// Puts the UV animations of a UV-animated atomic's materials back to time 0.
void ResetAtomicUVAnimation(RpAtomic* atomic);

}  // namespace QNRw
