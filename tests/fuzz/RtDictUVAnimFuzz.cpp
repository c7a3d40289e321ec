// ".uva" files of any bytes, then a material chunk: the dictionary chunk read
// with the UV animation plug-in. A read either fails leaving nothing, or gives
// a dictionary whose animations each play on a material (forwards, backwards,
// applied to its channel matrices, its chunk written). A material chunk after
// it is read with the dictionary current (its material effects and UV
// animation extensions), copied, played and written; everything is destroyed.
#include "RwD3D9FuzzEngine.h"
#include "support/FuzzSupport.h"

#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwMemory.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/fs/RtDict.h"
#include "render/world/matfx/RpMatFX.h"
#include "render/world/objects/RpClumpStream.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/objects/RpObjectModules.h"
#include "render/world/PluginAttach.h"
#include "render/world/uvanim/RpUVAnim.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

RwBool AttachUVAnimation() {
    return RpObjectModulesAttach() && RtAnimInitialize() && RpMatFXPluginAttach() && RpUVAnimPluginAttach();
}

// Bounds the playback work of one input.
constexpr int32_t MaxPlayedEntries = 16;

// Steps, applies and writes the material's animations.
void PlayMaterial(RpMaterial* material) {
    for (float step : {0.1f, 0.37f, -0.2f, 1.5f, -3.0f, 0.05f}) {
        RpUVAnimMaterialAddAnimTime(material, step);
        RpUVAnimMaterialApplyInterpolators(material);
    }
    RpUVAnimMaterialSetCurrentTime(material, 0.0f);
    RpUVAnimMaterialApplyInterpolators(material);
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessWrite, nullptr);
    if (!stream)
        return;
    if (!RpMaterialStreamWrite(material, stream))
        QnFuzz::Violated("a played material cannot be written");
    RwMemory written = {nullptr, 0};
    RwStreamClose(stream, &written);
    if (written.start)
        RwFree(written.start);
}

void Play(RtAnimAnimation* animation) {
    RpMaterial* material = MaterialCreate();
    if (!material)
        return;
    RpMatFXMaterialSetEffectKind(material, rpMATFXEFFECTDUALUVTRANSFORM);
    if (RpUVAnimMaterialSetAnimation(material, 2, animation))
        PlayMaterial(material);
    RpMaterialDestroy(material);
}

// A material chunk read with the current dictionary, its copy, both played.
void ReadMaterial(RwStream* stream) {
    if (!RwStreamFindChunk(stream, 7, nullptr, nullptr))
        return;
    RpMaterial* material = RpMaterialStreamRead(stream);
    if (!material)
        return;
    RpMaterial* copy = MaterialCreate();
    if (copy && !RwPluginRegistryCopyObject(MaterialGetRegistry(), copy, material)) {
        RpMaterialDestroy(copy);
        copy = nullptr;
    }
    PlayMaterial(material);
    if (copy) {
        PlayMaterial(copy);
        RpMaterialDestroy(copy);
    }
    RpMaterialDestroy(material);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RwFuzz::ExtraAttach = AttachUVAnimation;
    if (size > UINT32_MAX || !RwFuzz::StartD3D9Engine())
        return 0;
    RwMemory memory = {const_cast<uint8_t*>(data), uint32_t(size)};
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
    if (!stream)
        return 0;
    RtDictSchema* schema = RpUVAnimGetDictSchema();
    uint32_t length = 0;
    RtDict* dictionary = RwStreamFindChunk(stream, RpUVAnimDictChunk, &length, nullptr)
                             ? RtDictSchemaStreamReadDict(schema, stream, length)
                             : nullptr;
    RtDictSchemaSetCurrentDict(schema, dictionary);
    ReadMaterial(stream);
    RtDictSchemaSetCurrentDict(schema, nullptr);
    RwStreamClose(stream, nullptr);
    if (dictionary) {
        for (int32_t i = 0; i < RtDictGetNumEntries(dictionary) && i < MaxPlayedEntries; ++i) {
            auto* animation = static_cast<RtAnimAnimation*>(RtDictGetEntry(dictionary, i));
            if (RtDictFindNamedEntry(dictionary, RpUVAnimGetName(animation)) == nullptr)
                QnFuzz::Violated("an entry is not found by its own name");
            Play(animation);
        }
        RtDictSchemaSetCurrentDict(schema, dictionary);
        RtDictDestroy(dictionary);
        if (RtDictSchemaGetCurrentDict(schema))
            QnFuzz::Violated("the destroyed dictionary stays current");
    }
    RwError error;
    RwErrorGet(&error);
    return 0;
}
