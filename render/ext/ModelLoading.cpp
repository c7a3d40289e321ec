/*
 * Turns a model file into a clump whose atomics carry the marks the effect system needs, and later
 * uses those marks to give atomics an effect and an engine pipeline. LoadClump copies the file
 * into memory, parses it and walks the atomics in several passes, which write to the flag byte in
 * the atomic's object header and to its SAtomicEffectData record. The Assign callbacks read these
 * marks, so they belong after the load: an atomic not yet marked would not be recognised as a
 * particle or UV-animated one. Effect names become handles through the engine's effect manager.
 */
#include "render/ext/ModelLoading.h"

#include "core/Exception.h"
#include "core/FileStreamEx.h"
#include "core/Log.h"
#include "render/core/RpGeometry.h"
#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"
#include "render/ext/EffectPipelineFFP.h"
#include "render/ext/EffectPipelineVS.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"
#include "render/ext/ObjectQueries.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/fs/RtDict.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpClumpStream.h"
#include "render/world/particles/RpPrtStdProperties.h"
#include "render/world/ptank/RpPTank.h"
#include "render/world/uvanim/RpUVAnim.h"

#include <cctype>
#include <memory>

namespace QNRw {

namespace {

using EffectHandle = QN::TResourcePtr<CEffect*>;

constexpr uint32_t ReadMode = 0x113;  // open existing, read, share for reading; a missing file throws
constexpr uint32_t ModelReadHint = 0x10000;
constexpr uint8_t DefaultSrcBlend = 5;
constexpr uint8_t DefaultDstBlend = 2;

struct SBlendName {
    const char* name;
    uint8_t code;
};
constexpr SBlendName BlendNames[] = {{"zero", 1}, {"one", 2}, {"srcalpha", 5}, {"invsrcalpha", 6}};
constexpr SBlendName AlphaBlendNames[] = {
    {"onepass", AtomicFlagOnePass},     {"twopass", AtomicFlagTwoPasses},    {"building", AtomicFlagTwoPasses},
    {"ornamental", AtomicFlagTwoPasses}, {"default", AtomicFlagTwoPasses}};

// The generator of SeedAtomicEmitters: the extension's own, so that neither
// the C library's nor the logic's sequence is touched.
uint32_t g_emitterSeed = 1;

// A linear congruential step; the unsigned arithmetic wraps at 32 bits. Bits 16 to 30 form the
// result, as the low bits of such a generator repeat after short periods. From seed 1 the state
// becomes 1103527590 and the answer is 16838.
uint32_t NextEmitterSeed() {
    g_emitterSeed = g_emitterSeed * 1103515245u + 12345u;
    return (g_emitterSeed >> 16) & 0x7FFF;
}

bool SameText(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // The loop stops at the first terminator, so the texts match only if both end here: "one"
    // against "ones" compares the terminator with 's' and fails.
    return *a == *b;
}

template <size_t N>
uint8_t CodeOf(const SBlendName (&names)[N], const char* value, uint8_t otherwise) {
    // Null is what GetUserProperty answers for an atomic without the key, so an absent property
    // and an unknown word both end in the default.
    if (!value)
        return otherwise;
    for (const SBlendName& entry : names)
        if (SameText(value, entry.name))
            return entry.code;
    return otherwise;
}

uint8_t& ObjectFlags(RpAtomic* atomic) {
    return atomic->object.object.flags;
}

bool IsParticleAtomic(RpAtomic* atomic) {
    return (ObjectFlags(atomic) & AtomicFlagEmitters) != 0;
}

// Null without an engine or without its effect manager; the helpers below turn that into null
// pipelines or an empty handle.
IEffects* Effects() {
    IEngine* engine = GetEngine();
    return engine ? engine->effects.get() : nullptr;
}

// The engine pipelines of an effect pipeline: for rigid and for skinned atomics.
struct SEnginePipelines {
    RwPipeline* atomic = nullptr;
    RwPipeline* skinned = nullptr;
};

SEnginePipelines PipelinesOf(const CEffectPipelineBase* pipeline) {
    if (!pipeline)
        return {};
    return {pipeline->GetAtomicPipeline(), pipeline->GetSkinnedPipeline()};
}

SEnginePipelines FixedFunctionPipelines() {
    IEffects* effects = Effects();
    return effects ? PipelinesOf(effects->GetPipelineFFP()) : SEnginePipelines();
}

SEnginePipelines VertexShaderPipelines() {
    IEffects* effects = Effects();
    return effects ? PipelinesOf(effects->GetPipelineVS()) : SEnginePipelines();
}

// The manager's handle of a name, entering the name when new.
EffectHandle HandleOf(const char* name) {
    IEffects* effects = Effects();
    return effects ? effects->GetHandle(name) : EffectHandle();
}

// Steps 1 and 2 of both SetAtomicEffect forms: the effect, and the unit mark.
CEffect* TakeEffect(SAtomicEffectData& record, const EffectHandle& handle) {
    // Get loads the effect on first use and may answer null. The unit mark follows the requested
    // effect, even when the caller then stores a fallback in its place.
    CEffect* effect = handle.Get();
    if (effect && (effect->GetFlags() & CEffect::FlagIsUnit))
        record.flags |= SAtomicEffectData::FlagUnit;
    return effect;
}

bool HasName(const char* name) {
    return name && *name;
}

// Copies the blend codes from the atomic's record into the emitter's particle tank. The tank is
// created first because the blend properties live in it. The early exits answer the emitter too,
// so that one emitter without a tank does not end the walk over the others.
RpPrtStdEmitter* SetTankBlend(RpAtomic* atomic, RpPrtStdEmitter* emitter, void*) {
    RpPrtStdEmitterCreatePTank(emitter);
    if (!emitter->pTank)
        return emitter;
    const SAtomicEffectData* record = GetAtomicEffectData(atomic);
    RpPTankProperties* properties = RpPTankAtomicGetProperties(emitter->pTank);
    RpPTankData* data = RpPTankAtomicGetData(emitter->pTank);
    if (!record || !properties || !data)
        return emitter;
    properties->srcBlend = record->srcBlend;
    properties->dstBlend = record->dstBlend;
    data->updateFlags |= rpPTANKIFLAGALPHABLENDING;
    return emitter;
}

// Emitters without the standard property block are passed over and draw no number, so they do not
// shift the sequence for the rest.
RpPrtStdEmitter* SeedEmitter(RpAtomic*, RpPrtStdEmitter* emitter, void*) {
    if (auto* standard = RpPrtStdEmitterGet<RpPrtStdEmitterStandard>(emitter, rpPRTSTDPROPERTYCODEEMITTERSTANDARD))
        standard->seed = NextEmitterSeed();
    return emitter;
}

// The model file's bytes through the core file layer; empty when it has none.
std::unique_ptr<uint8_t[], void (*)(void*)> ReadModelFile(const char* path, uint32_t& size) {
    // RwFree is the deleter because the block comes from RwMalloc. Open may throw out of this
    // function; LoadClump catches that.
    std::unique_ptr<uint8_t[], void (*)(void*)> block(nullptr, RwFree);
    QN::CFileStreamEx file;
    file.Open(path, ReadMode);
    size = file.GetSize();
    if (size == 0)
        return block;
    block.reset(static_cast<uint8_t*>(RwMalloc(size, ModelReadHint)));
    // A short read drops the block, so the caller gets the whole file or null and never parses a
    // part of it.
    if (block && file.Read(block.get(), size) != size) {
        QN::Log("Model \"%s\" not loaded: the file is damaged (it could not be read whole).\n", path);
        block.reset();
    }
    return block;
}

// Reads the clump through a memory stream laid over the bytes. The search passes over chunks that
// stand before the clump, and the stream is closed whether or not one was found.
RpClump* ReadClump(uint8_t* bytes, uint32_t size) {
    RwMemory memory{bytes, size};
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
    if (!stream)
        return nullptr;
    uint32_t length = 0;
    RpClump* clump = RwStreamFindChunk(stream, RpChunkClump, &length, nullptr) ? RpClumpStreamRead(stream, length)
                                                                              : nullptr;
    RwStreamClose(stream, nullptr);
    return clump;
}

}  // namespace

uint8_t ParseBlendFactor(const char* value, uint8_t defaultCode) {
    return CodeOf(BlendNames, value, defaultCode);
}

uint8_t ParseAlphaBlendMode(const char* value) {
    return CodeOf(AlphaBlendNames, value, 0);
}

RpClump* LoadClump(const char* path, uint32_t flags) {
    if (!path || !*path)
        return nullptr;
    uint32_t size = 0;
    std::unique_ptr<uint8_t[], void (*)(void*)> block(nullptr, RwFree);
    try {
        block = ReadModelFile(path, size);
    } catch (const QN::CFileException& e) {
        char message[512] = {};
        e.GetMessage(message, sizeof message);
        if (!(flags & LoadClumpQuiet))
            QN::Log("Model \"%s\" not loaded: %s\n", path, message);
        return nullptr;
    }
    if (!block)
        return nullptr;
    RwError pending{};
    RwErrorGet(&pending);  // drops an earlier error: the one logged below is this file's
    RpClump* clump = ReadClump(block.get(), size);
    // The stream over these bytes is closed by now, so they can go before the passes start.
    block.reset();
    if (!clump) {
        RwError error{};
        RwErrorGet(&error);
        if (!(flags & LoadClumpQuiet))
            QN::Log("Model \"%s\" not loaded: the file is damaged (no clump read; engine error: plugin 0x%x, "
                    "code 0x%08x).\n",
                    path, error.pluginID, error.errorCode);
        return nullptr;
    }
    // The emitter marks come first because they decide whether the two blend passes run at all.
    bool particles = false;
    RpClumpForAllAtomics(clump, MarkParticleAtomic, &particles);
    if (particles) {
        // The records must hold the parsed codes before ApplyAtomicEmitterBlend, which copies them
        // into the tanks. With LoadClumpSkipEmitterBlend the codes are still parsed and wait in
        // the records for a later pass.
        RpClumpForAllAtomics(clump, ParseAtomicBlendProperties, nullptr);
        if (!(flags & LoadClumpSkipEmitterBlend))
            RpClumpForAllAtomics(clump, ApplyAtomicEmitterBlend, nullptr);
    }
    RpClumpForAllAtomics(clump, ApplyAlphaBlendMode, nullptr);
    RpClumpForAllAtomics(clump, MarkUVAnimatedAtomic, nullptr);
    RpClumpForAllAtomics(clump, MarkSkinnedAtomic, nullptr);
    return clump;
}

// Unlike LoadClump it logs nothing, so null is the only sign of a failure.
RtDict* LoadUVAnimDictionary(const char* path) {
    if (!path || !*path)
        return nullptr;
    RwStream* stream = RwStreamOpen(RwStreamKindFileName, RwStreamAccessRead, path);
    if (!stream)
        return nullptr;
    uint32_t length = 0;
    RtDict* dictionary = RwStreamFindChunk(stream, RpUVAnimDictChunk, &length, nullptr)
                             ? RtDictSchemaStreamReadDict(RpUVAnimGetDictSchema(), stream, length)
                             : nullptr;
    RwStreamClose(stream, nullptr);
    return dictionary;
}

// The bool is set but never cleared: the caller starts it at false, and after the walk it tells
// whether at least one atomic has emitters. With null data the atomic is just marked.
RpAtomic* MarkParticleAtomic(RpAtomic* atomic, void* data) {
    if (RpPrtStdAtomicHasEmitters(atomic)) {
        ObjectFlags(atomic) |= AtomicFlagEmitters;
        if (data)
            *static_cast<bool*>(data) = true;
    }
    return atomic;
}

// The defaults are the codes of "srcalpha" and "one", which add the particles onto the picture. An
// atomic with "srcblend=one" and no "destblend=" gets 2 and 2. Atomics without emitters keep the
// codes their record already has.
RpAtomic* ParseAtomicBlendProperties(RpAtomic* atomic, void*) {
    SAtomicEffectData* record = GetAtomicEffectData(atomic);
    if (!record || !RpPrtStdAtomicHasEmitters(atomic))
        return atomic;
    record->srcBlend = ParseBlendFactor(GetUserProperty(atomic, "srcblend="), DefaultSrcBlend);
    record->dstBlend = ParseBlendFactor(GetUserProperty(atomic, "destblend="), DefaultDstBlend);
    return atomic;
}

RpAtomic* ApplyAtomicEmitterBlend(RpAtomic* atomic, void*) {
    if (RpPrtStdAtomicHasEmitters(atomic))
        RpPrtStdAtomicForAllEmitters(atomic, SetTankBlend, nullptr);
    return atomic;
}

// Numbers are handed out in walk order, so getting the same states again takes the same seed and
// the same order of atomics and emitters.
RpAtomic* SeedAtomicEmitters(RpAtomic* atomic, void*) {
    if (RpPrtStdAtomicHasEmitters(atomic))
        RpPrtStdAtomicForAllEmitters(atomic, SeedEmitter, nullptr);
    return atomic;
}

void SeedAtomicEmitterGenerator(uint32_t seed) {
    g_emitterSeed = seed;
}

// The mode owns the top two flag bits: the mask 0x3F clears them and keeps the other six. Flags
// 0x85 with "onepass" become 0x05 | 0x40 = 0x45; without the property they become 0x05.
RpAtomic* ApplyAlphaBlendMode(RpAtomic* atomic, void*) {
    const uint8_t code = ParseAlphaBlendMode(GetUserProperty(atomic, "alphablendmode="));
    ObjectFlags(atomic) = uint8_t((ObjectFlags(atomic) & 0x3F) | code);
    return atomic;
}

RpAtomic* MarkUVAnimatedAtomic(RpAtomic* atomic, void*) {
    const RpGeometry* geometry = atomic->geometry;
    if (!geometry)
        return atomic;
    // One animated material is enough to mark the atomic, so the mark does not say which of them
    // are animated.
    for (int32_t i = 0; i < geometry->matList.numMaterials; ++i)
        if (RpUVAnimMaterialIsAnimated(geometry->matList.materials[i])) {
            ObjectFlags(atomic) |= AtomicFlagUVAnimated;
            break;
        }
    return atomic;
}

RpAtomic* MarkSkinnedAtomic(RpAtomic* atomic, void*) {
    SAtomicEffectData* record = GetAtomicEffectData(atomic);
    if (record && RpSkinAtomicGetType(atomic) != 0)
        record->flags |= SAtomicEffectData::FlagSkinned;
    return atomic;
}

// Either sign is enough. The skin type also covers an atomic that has no record or never went
// through MarkSkinnedAtomic.
bool IsSkinnedAtomic(RpAtomic* atomic) {
    const SAtomicEffectData* record = GetAtomicEffectData(atomic);
    return RpSkinAtomicGetType(atomic) != 0 || (record && (record->flags & SAtomicEffectData::FlagSkinned));
}

// Skinning wins over UV animation: an atomic with both gets "SkinnedObject".
EffectHandle GetDefaultEffectHandle(RpAtomic* atomic) {
    if (IsSkinnedAtomic(atomic))
        return HandleOf("SkinnedObject");
    if (ObjectFlags(atomic) & AtomicFlagUVAnimated)
        return HandleOf("SimpleObjectUVAnim");
    return HandleOf("SimpleObject");
}

// With one texture-coordinate set and a fallback name, the fallback is stored; with two sets, no
// geometry or no fallback name, the fixed-function name is used; with neither, the handle as
// given. An empty handle, or one whose effect fails to load, is stored unchanged, so an empty one
// clears the record's effect.
void SetAtomicEffectFFP(RpAtomic* atomic, const EffectHandle& handle) {
    SAtomicEffectData* record = GetAtomicEffectData(atomic);
    if (!record)
        return;
    EffectHandle chosen = handle;
    if (CEffect* effect = TakeEffect(*record, handle)) {
        const char* fallback = effect->GetFallbackEffectName();
        const char* fixedFunction = effect->GetFFPEffectName();
        if (atomic->geometry && atomic->geometry->numTexCoordSets < 2 && HasName(fallback))
            chosen = HandleOf(fallback);
        else if (HasName(fixedFunction))
            chosen = HandleOf(fixedFunction);
    }
    record->effect = chosen;
}

// The number of texture-coordinate sets decides: 0 takes "Fallback" whatever the effect names, 1
// takes the effect's own fallback if it names one, 2 or more keep the requested handle. So do an
// atomic without geometry and an effect that did not load.
void SetAtomicEffectVS(RpAtomic* atomic, const EffectHandle& handle) {
    SAtomicEffectData* record = GetAtomicEffectData(atomic);
    if (!record)
        return;
    EffectHandle chosen = handle;
    if (CEffect* effect = TakeEffect(*record, handle); effect && atomic->geometry) {
        const char* fallback = effect->GetFallbackEffectName();
        if (atomic->geometry->numTexCoordSets == 0)
            chosen = HandleOf("Fallback");
        else if (atomic->geometry->numTexCoordSets == 1 && HasName(fallback))
            chosen = HandleOf(fallback);
    }
    record->effect = chosen;
}

// Null data stands for the empty handle. When the engine has no matching pipeline, the atomic
// keeps the one it had.
RpAtomic* AssignModelEffectFFP(RpAtomic* atomic, void* data) {
    if (IsParticleAtomic(atomic))
        return atomic;
    SetAtomicEffectFFP(atomic, data ? *static_cast<const EffectHandle*>(data) : EffectHandle());
    const SEnginePipelines pipelines = FixedFunctionPipelines();
    if (RwPipeline* pipeline = IsSkinnedAtomic(atomic) ? pipelines.skinned : pipelines.atomic)
        atomic->pipeline = pipeline;
    return atomic;
}

// Unlike the fixed-function form, skinned atomics get the same pipeline as rigid ones here.
RpAtomic* AssignModelEffectVS(RpAtomic* atomic, void* data) {
    if (IsParticleAtomic(atomic))
        return atomic;
    SetAtomicEffectVS(atomic, data ? *static_cast<const EffectHandle*>(data) : EffectHandle());
    if (RwPipeline* pipeline = VertexShaderPipelines().atomic)
        atomic->pipeline = pipeline;
    return atomic;
}

namespace {

// The atomic's own "effect=", or the default effect without one.
EffectHandle UserEffectHandle(RpAtomic* atomic) {
    // An "effect=" with nothing after it yields an empty text, which counts as no name and leads
    // to the default effect.
    const char* name = GetUserProperty(atomic, "effect=");
    return HasName(name) ? HandleOf(name) : GetDefaultEffectHandle(atomic);
}

}  // namespace

// The particle test comes before the lookup, although AssignModelEffectFFP repeats it, because the
// lookup may enter a new name in the effect manager. The local handle may die afterwards: the
// record holds its own counted copy.
RpAtomic* AssignUserEffectFFP(RpAtomic* atomic, void*) {
    if (IsParticleAtomic(atomic))
        return atomic;
    EffectHandle handle = UserEffectHandle(atomic);
    return AssignModelEffectFFP(atomic, &handle);
}

RpAtomic* AssignUserEffectVS(RpAtomic* atomic, void*) {
    if (IsParticleAtomic(atomic))
        return atomic;
    EffectHandle handle = UserEffectHandle(atomic);
    return AssignModelEffectVS(atomic, &handle);
}

// Relies on the mark set by MarkUVAnimatedAtomic; an unmarked atomic is left alone. The materials
// belong to the geometry, so atomics sharing that geometry are reset with it.
void ResetAtomicUVAnimation(RpAtomic* atomic) {
    if (!atomic || !(ObjectFlags(atomic) & AtomicFlagUVAnimated) || !atomic->geometry)
        return;
    const RpGeometry* geometry = atomic->geometry;
    for (int32_t i = 0; i < geometry->matList.numMaterials; ++i) {
        RpMaterial* material = geometry->matList.materials[i];
        if (!RpUVAnimMaterialIsAnimated(material))
            continue;
        // Setting the time alone moves just the animation's clock; applying the interpolators
        // carries the pose at time 0 over to the material.
        RpUVAnimMaterialSetCurrentTime(material, 0.0f);
        RpUVAnimMaterialApplyInterpolators(material);
    }
}

}  // namespace QNRw
