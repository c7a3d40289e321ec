/*
 * Reads models, animations and textures from disk and prepares them for drawing. LoadModel checks
 * the name and its configuration entry, reads the clump and lets MakeRecord measure it, take out
 * its decal and set flags, render callbacks, effects and atomic marks, in an order the steps
 * depend on. Display entities then draw clones from CloneClump, whose atomics carry the callbacks
 * chosen here. Two pieces of state are shared: the morph step that RenderMorphAtomic reads, and
 * the engine's current UV-animation dictionary, which is set only while a model that uses one is
 * being loaded.
 */
#include "display/ModelLoad.h"

#include "core/IDManager.h"
#include "core/Log.h"
#include "display/DisplayProps.h"
#include "display/GlobalsBase.h"
#include "display/Model.h"
#include "display/decals/TerrainDecals.h"
#include "display/ModelClumpExtension.h"
#include "display/ModelsProps.h"
#include "render/core/RpGeometry.h"
#include "render/core/RwFrame.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwRenderStateValues.h"
#include "render/ext/AtomicEffectData.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"
#include "render/ext/ModelLoading.h"
#include "render/ext/ObjectQueries.h"
#include "render/ext/RwTextures.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/fs/RtDict.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/images/RtDDSTextureRead.h"
#include "render/world/morph/RpMorph.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/uvanim/RpUVAnim.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace ED {

namespace {

using QNRw::SAtomicEffectData;

constexpr const char* ModelFolder = "Data\\Graphics\\Models\\";
constexpr const char* UVAnimFolder = "Data/Graphics/Animations/";
constexpr const char* AnimationFolder = "Data\\Graphics\\Animations\\";
constexpr uint32_t FilterMask = 0xFF;
// The three mode bits are combined in SetAtomicMarks and written to the atomics as one byte.
constexpr uint8_t AlphaModeTwoPasses = 0x80;
constexpr uint8_t AlphaModeOnePass = 0x40;
constexpr uint8_t AlphaModeHighQualityOnly = 0x20;

// Seconds each morphing atomic advances per draw; 0 holds the morph still.
float g_morphStep = 0.0f;

// Model names come from the type files: one name, never a way out of the models folder.
bool IsModelFileName(const std::string& name) {
    // Separators and the colon are refused anywhere, so "a\b" and "c:x" fail, while a dot inside a
    // name such as "a.b" passes.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

// Takes a snapshot of the clump's atomics, so that later steps can remove one without disturbing a
// running walk. The callback returns its atomic because a null return would end the engine's walk
// early.
std::vector<RpAtomic*> AtomicsOf(RpClump* clump) {
    std::vector<RpAtomic*> atomics;
    RpClumpForAllAtomics(
        clump,
        [](RpAtomic* atomic, void* data) {
            static_cast<std::vector<RpAtomic*>*>(data)->push_back(atomic);
            return atomic;
        },
        &atomics);
    return atomics;
}

// The first morph target's positions; null for geometry kept only in the driver's form.
const RwV3d* PositionsOf(const RpAtomic* atomic, int32_t& count) {
    const RpGeometry* geometry = atomic->geometry;
    // Set before the early return, so the caller never sees a stale count.
    count = 0;
    if (!geometry || geometry->numMorphTargets < 1 || !geometry->morphTarget || !geometry->morphTarget[0].verts)
        return nullptr;
    count = geometry->numVertices;
    return geometry->morphTarget[0].verts;
}

bool IsFinite(const RwV3d& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The largest half diagonal of the atomics' boxes in x and y, and the highest
// z; positions that are not finite numbers (a damaged file) are left out.
void MeasureAtomics(const std::vector<RpAtomic*>& atomics, float& radius, float& height) {
    // The bounds start anew for each atomic and the widest one wins, while the top is shared by
    // all. A box of 6 by 8 has a diagonal of 10 and gives a radius of 5. Positions are taken as
    // the geometry stores them; the frames' offsets are not applied.
    radius = 0.0f;
    bool any = false;
    float top = 0.0f;
    for (const RpAtomic* atomic : atomics) {
        int32_t count = 0;
        const RwV3d* positions = PositionsOf(atomic, count);
        if (!positions || count <= 0)
            continue;
        bool first = true;
        float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
        for (int32_t i = 0; i < count; ++i) {
            const RwV3d& p = positions[i];
            if (!IsFinite(p))
                continue;
            minX = first ? p.x : std::min(minX, p.x);
            maxX = first ? p.x : std::max(maxX, p.x);
            minY = first ? p.y : std::min(minY, p.y);
            maxY = first ? p.y : std::max(maxY, p.y);
            top = any ? std::max(top, p.z) : p.z;
            first = false;
            any = true;
        }
        // An atomic without a single finite position still has all bounds at 0 and cannot raise
        // the radius.
        const float dx = maxX - minX, dy = maxY - minY;
        radius = std::max(radius, 0.5f * std::sqrt(dx * dx + dy * dy));
    }
    // A model lying wholly below z 0 gets height 0, not a negative one.
    height = std::max(top, 0.0f);
}

// The index of the engine's texture handle of the name; 0 for the empty name or without the engine.
uint32_t TextureHandleIndex(const CGlobalsBase& globals, const std::string& name) {
    if (name.empty() || !globals.engine || !globals.engine->textures)
        return 0;
    QNRw::CRwTextures& textures = *globals.engine->textures;
    // The handle is requested before the ID lookup and not kept; only the index goes into the
    // record.
    textures.GetHandle(name.c_str());
    return textures.GetIDManager().GetIDByName(name.c_str());
}

// The last atomic whose frame says "decal=", with the value.
RpAtomic* FindDecalAtomic(const std::vector<RpAtomic*>& atomics, EDecalKind& kind) {
    RpAtomic* found = nullptr;
    kind = EDecalKind::None;
    for (RpAtomic* atomic : atomics) {
        const char* value = QNRw::GetUserProperty(atomic, "decal=");
        if (!value)
            continue;
        found = atomic;
        // The prefix is put back because the query yields only the value, while DecalKindOf
        // expects the whole property.
        kind = DecalKindOf((std::string("decal=") + value).c_str());
    }
    return found;
}

// Step 11: the doodad atomic leaves the clump; another decal atomic is drawn by the decal pass only.
void TakeDecalAtomic(CModel& model, std::vector<RpAtomic*>& atomics, const SModelProps& props,
                     const CDisplayProps* displayProps) {
    // Runs after the measuring, so the decal atomic still counts towards radius and height. The
    // list is passed by reference because a doodad atomic has to vanish from it too.
    EDecalKind kind = EDecalKind::None;
    RpAtomic* atomic = FindDecalAtomic(atomics, kind);
    if (!atomic)
        return;
    if (kind == EDecalKind::Doodad) {
        // The description is computed while the atomic still exists; the next steps take it out of
        // the clump and destroy it.
        model.SetDoodadDecal(
            std::make_unique<SDoodadDecalDescription>(CTerrainDecals::ComputeAlignedDecalInfo(atomic)));
        RpClumpRemoveAtomic(model.GetClump(), atomic);
        RpAtomicDestroy(atomic);
        // Without this the later steps, and the record's firstAtomic, could use the destroyed
        // atomic.
        atomics.erase(std::find(atomics.begin(), atomics.end(), atomic));
        return;
    }
    if (SAtomicEffectData* data = QNRw::GetAtomicEffectData(atomic))
        data->flags |= SAtomicEffectData::Flag20;
    // With the render bit cleared the clump's normal drawing passes over this atomic, though it
    // stays in the clump and in the list.
    atomic->object.object.flags &= uint8_t(~rpATOMICRENDER);
    // Only a radius taken from the measured size is scaled: a configured 0 with a measured 4 and a
    // scale of 0.5 gives 2. A configured radius, absolute or a multiple, stays as it is.
    if (props.selectionRadius == 0.0f && displayProps)
        model.selectionRadius *= displayProps->selectionRadiusScaleForModelsWithDecal;
}

// Looks at the given frame itself as well as at everything below it, with a list of pending frames
// instead of recursion.
bool HasObjectsBelow(RwFrame* top) {
    std::vector<RwFrame*> pending{top};
    while (!pending.empty()) {
        RwFrame* frame = pending.back();
        pending.pop_back();
        // The engine's lists are circular: the head of an empty one points back to itself.
        if (frame->objectList.link.next != &frame->objectList.link)
            return true;
        for (RwFrame* child = frame->child; child; child = child->next)
            pending.push_back(child);
    }
    return false;
}

// The root is asked separately because the engine's walk visits only its children. Answers null
// when no hierarchy is found.
RpHAnimHierarchy* FindHierarchy(RwFrame* root) {
    RpHAnimHierarchy* hierarchy = RpHAnimFrameGetHierarchy(root);
    if (!hierarchy)
        RwFrameForAllChildren(root, QNRw::FindHierarchyCallBack, &hierarchy);
    return hierarchy;
}

// Step 13's cut: the frames below the clump frame's first child go. A child
// carrying an atomic, light or camera stays, so that nothing is left on a
// destroyed frame.
void CutHierarchyFrames(RpClump* clump) {
    RwFrame* root = RpClumpGetFrame(clump);
    RwFrame* first = root ? root->child : nullptr;
    if (!first)
        return;
    // Detached first, so that the hierarchy keeps no pointers to frames destroyed below.
    if (RpHAnimHierarchy* hierarchy = FindHierarchy(root))
        RpHAnimHierarchyDetach(hierarchy);
    for (RwFrame* child = first->child; child;) {
        // Read before the child may be destroyed, since its sibling link goes with it.
        RwFrame* const next = child->next;
        if (!HasObjectsBelow(child)) {
            RwFrameRemoveChild(child);
            RwFrameDestroyHierarchy(child);
        }
        child = next;
    }
}

// Steps 12 and 13: particles, animation and the configured flags.
void SetModelFlags(CModel& model, const std::vector<RpAtomic*>& atomics, const SModelProps& props) {
    // One skinned atomic makes the whole model animated. Animated models take none of the
    // configured static flags, so their alpha blending, shadow and surface height settings do not
    // reach model.flags.
    bool animated = false;
    for (RpAtomic* atomic : atomics) {
        if (atomic->object.object.flags & QNRw::AtomicFlagEmitters)
            model.flags |= CModel::FlagEmitters;
        animated = animated || QNRw::IsSkinnedAtomic(atomic);
    }
    if (!animated) {
        model.flags |= StaticModelFlags(props);
        if (props.useAlphaBlending)
            model.onePassDistanceSquared = props.onePassAlphaBlendingDistance * props.onePassAlphaBlendingDistance;
        return;
    }
    model.flags |= CModel::FlagAnimated;
    // The count is taken after TakeDecalAtomic, so a skinned atomic beside a doodad counts as one
    // and the cut applies. With two or more atomics the frames stay.
    if (atomics.size() < 2 && !props.doNotDestroyHierarchy) {
        model.flags |= CModel::FlagHierarchyCut;
        CutHierarchyFrames(model.GetClump());
    }
}

// Step 14.
void SetRenderCallBacks(const std::vector<RpAtomic*>& atomics) {
    for (RpAtomic* atomic : atomics) {
        // Emitter atomics keep the callback they were loaded with. Among the others morphing goes
        // before UV animation, so an atomic with both only morphs.
        if (atomic->object.object.flags & QNRw::AtomicFlagEmitters)
            continue;
        if (atomic->geometry && atomic->geometry->numMorphTargets > 1)
            atomic->renderCallBack = RenderMorphAtomic;
        else if (atomic->object.object.flags & QNRw::AtomicFlagUVAnimated)
            atomic->renderCallBack = RenderUVAnimatedAtomic;
        else
            atomic->renderCallBack = RpAtomicDefaultRender;
    }
}

// Step 15: the configured effect on every atomic, else each atomic's own or the default.
void AssignEffects(RpClump* clump, const SModelProps& props, const CGlobalsBase& globals) {
    // Needs a started engine with effects; otherwise the atomics keep what the file gave them. The
    // same configuration works for both pipelines, as the fixed-function or shader variant of the
    // callback is picked here.
    QNRw::IEffects* effects = globals.engine ? globals.engine->effects.get() : nullptr;
    if (!effects)
        return;
    const bool fixedFunction = effects->UsesFixedFunction();
    if (props.effect.empty()) {
        RpClumpForAllAtomics(clump, fixedFunction ? QNRw::AssignUserEffectFFP : QNRw::AssignUserEffectVS, nullptr);
        return;
    }
    // The walk receives the handle's address, so the handle has to live until the walk returns.
    QN::TResourcePtr<QNRw::CEffect*> handle = effects->GetHandle(props.effect.c_str());
    RpClumpForAllAtomics(clump, fixedFunction ? QNRw::AssignModelEffectFFP : QNRw::AssignModelEffectVS, &handle);
}

// Step 16: alpha modes, shadow casting and occlusion.
void SetAtomicMarks(const CModel& model, RpClump* clump, const SModelProps& props, bool occlusionPrefix) {
    // The flag is set for static models only, so skinned ones get no mode here. With a one-pass
    // distance of 20 and high quality only, the mode is 0x80 | 0x40 | 0x20 = 0xE0.
    if (model.flags & CModel::FlagAlphaBlending) {
        uint8_t mode = AlphaModeTwoPasses;
        if (props.onePassAlphaBlendingDistance > 0.0f)
            mode |= AlphaModeOnePass;
        if (props.alphaBlendHighQualityOnly)
            mode |= AlphaModeHighQualityOnly;
        RpClumpForAllAtomics(clump, QNRw::SetAtomicBlendModeBits, &mode);
    }
    if (props.castShadow) {
        uint8_t cast = 1;
        RpClumpForAllAtomics(clump, QNRw::SetAtomicObjectFlag02, &cast);
    }
    // Either the configuration or the name is enough: a model named "cb_wall" casts occlusion
    // without the setting.
    if (props.occlusionCaster || occlusionPrefix)
        RpClumpForAllAtomics(clump, QNRw::SetAtomicDataFlag02, nullptr);
    if (props.occlusionReceiver)
        RpClumpForAllAtomics(clump, QNRw::SetAtomicDataFlag04, nullptr);
}

void SetCurrentUVAnimDictionary(RtDict* dictionary) {
    // The current dictionary is global to the engine. UV-animated materials look up their
    // animations in it by name while a clump is being read.
    RtDictSchemaSetCurrentDict(RpUVAnimGetDictSchema(), dictionary);
}

// Steps 6-16 over a read clump.
void MakeRecord(CModel& model, const SModelProps& props, const CGlobalsBase& globals, bool occlusionPrefix) {
    // The order matters. The selection radius needs the measured radius and must be set before
    // TakeDecalAtomic, which may scale it; firstAtomic and the flags need the list as that step
    // leaves it; the atomic marks need the finished flags.
    RpClump* clump = model.GetClump();
    // Cloning copies this pointer, so each clone leads back to the record, which has to outlive
    // its clones.
    if (SClumpDisplayData* data = GetClumpDisplayData(clump))
        data->model = &model;
    std::vector<RpAtomic*> atomics = AtomicsOf(clump);
    MeasureAtomics(atomics, model.radius, model.height);
    model.selectionOffsetX = props.selectionOffsetX;
    model.selectionOffsetY = props.selectionOffsetY;
    model.defaultAnimation = props.defaultAnimID;
    model.selectionTexture = TextureHandleIndex(globals, props.selectionTexture);
    model.selectionRadius = SelectionRadius(props.selectionRadius, model.radius);
    TakeDecalAtomic(model, atomics, props, globals.displayProps);
    model.firstAtomic = atomics.empty() ? nullptr : atomics.front();
    SetModelFlags(model, atomics, props);
    SetRenderCallBacks(atomics);
    AssignEffects(clump, props, globals);
    SetAtomicMarks(model, clump, props, occlusionPrefix);
}

}  // namespace

// Answers null for a bad name, a missing configuration entry, a missing engine or an unreadable
// clump; only the first two are logged here. The caller owns the record, and with it the clump and
// the dictionary.
std::unique_ptr<CModel> LoadModel(const char* name, const CGlobalsBase& globals, bool quiet) {
    const std::string text = name ? name : "";
    if (!IsModelFileName(text)) {
        QN::Log("Model \"%s\" not loaded: the name is not a file name.\n", text.c_str());
        return nullptr;
    }
    const uint32_t id = globals.modelIds ? globals.modelIds->GetIDByName(text.c_str()) : 0;
    // ID 0 stands for an unknown name and is never looked up.
    const SModelProps* props = id != 0 && globals.modelsProps ? globals.modelsProps->Find(id) : nullptr;
    if (!props) {
        QN::Log("Model \"%s\" not loaded: it has no entry in the models configuration.\n", text.c_str());
        return nullptr;
    }
    // Without the engine no clump can be read.
    if (!globals.engine)
        return nullptr;
    const bool occlusionPrefix = HasOcclusionPrefix(text.c_str());
    // The record exists before anything is read, so that it owns the dictionary at once and frees
    // it on each later exit.
    auto model = std::make_unique<CModel>(nullptr);
    model->name = text;
    if (props->hasUVAnim) {
        // The dictionary has to be loaded and made current before the clump is read, or the
        // clump's materials would not find their animations.
        model->SetUVAnimDictionary(QNRw::LoadUVAnimDictionary((UVAnimFolder + text + ".uva").c_str()));
        SetCurrentUVAnimDictionary(model->GetUVAnimDictionary());
    }
    // The emitter blend is skipped for the master clump; CloneClump applies it to each clone
    // instead.
    model->SetClump(QNRw::LoadClump((ModelFolder + text + ".dff").c_str(),
                                    QNRw::LoadClumpSkipEmitterBlend | (quiet ? QNRw::LoadClumpQuiet : 0u)));
    if (model->GetClump())
        MakeRecord(*model, *props, globals, occlusionPrefix);
    // A clump read with the dictionary keeps its animations; the dictionary is current no longer.
    if (props->hasUVAnim)
        SetCurrentUVAnimDictionary(nullptr);
    // Destroys the record and its dictionary. That dictionary has already been taken out of the
    // engine's current slot, so nothing there points at freed memory.
    if (!model->GetClump())
        return nullptr;
    return model;
}

// The name comes without folder or extension. A result that is not null belongs to the caller, who
// gives it back through FreeAnimation.
RtAnimAnimation* LoadAnimation(const char* name) {
    if (!name || !name[0])
        return nullptr;
    return RtAnimAnimationRead((std::string(AnimationFolder) + name + ".anm").c_str());
}

void FreeAnimation(RtAnimAnimation* animation) {
    if (animation)
        RtAnimAnimationDestroy(animation);
}

// Unlike the model and animation loaders this adds no folder or extension to the name. An empty or
// null name gives null, as does a failed read.
RwTexture* LoadTexture(const char* name) {
    RwTexture* texture = name && name[0] ? RtDDSTextureRead(name, nullptr) : nullptr;
    // The low byte holds the filter mode; the addressing modes in the bits above it are kept.
    if (texture)
        texture->filterAddressing = (texture->filterAddressing & ~FilterMask) | rwFILTERLINEAR;
    return texture;
}

void FreeTexture(RwTexture* texture) {
    if (texture)
        RwTextureDestroy(texture);
}

// The clone belongs to the caller. A record without a clump, or a failed clone, gives null.
RpClump* CloneClump(const CModel& model) {
    RpClump* source = model.GetClump();
    RpClump* clone = source ? RpClumpClone(source) : nullptr;
    // Emitters are prepared on the clone and not on the master: first the blend, then the seeding.
    if (clone && (model.flags & CModel::FlagEmitters)) {
        RpClumpForAllAtomics(clone, QNRw::ApplyAtomicEmitterBlend, nullptr);
        RpClumpForAllAtomics(clone, QNRw::SeedAtomicEmitters, nullptr);
    }
    return clone;
}

// Time advances with each draw, not each frame: at a step of 0.04 an atomic drawn twice moves on
// by 0.08. A step of 0 draws the present state again.
RpAtomic* RenderMorphAtomic(RpAtomic* atomic) {
    if (g_morphStep > 0.0f)
        RpMorphAtomicAddTime(atomic, g_morphStep);
    return RpAtomicDefaultRender(atomic);
}

// The animation time belongs to the atomic, but the materials belong to the geometry, which cloned
// atomics share. The time is therefore written into the materials right before each draw;
// otherwise a clone would show the state of the one drawn before it.
RpAtomic* RenderUVAnimatedAtomic(RpAtomic* atomic) {
    const SAtomicEffectData* data = QNRw::GetAtomicEffectData(atomic);
    const RpGeometry* geometry = atomic->geometry;
    if (data && (data->flags & SAtomicEffectData::FlagUVAnimated) && geometry) {
        for (int32_t i = 0; i < geometry->matList.numMaterials; ++i) {
            RpMaterial* material = geometry->matList.materials[i];
            // Materials without UV animation are left alone, as a geometry may mix both kinds.
            if (!RpUVAnimMaterialIsAnimated(material))
                continue;
            RpUVAnimMaterialSetCurrentTime(material, data->uvAnimTime);
            RpUVAnimMaterialApplyInterpolators(material);
        }
    }
    return RpAtomicDefaultRender(atomic);
}

void SetMorphStep(float seconds) {
    // Applies to all morphing atomics from their next draw on, until it is set again; 0 or less
    // pauses them.
    g_morphStep = seconds;
}

}  // namespace ED
