/*
 * Loads animations, textures and models by id and hands out pointers it keeps owning. The
 * constructor sizes the model cache and, with an engine present, reads the animations, the grouped
 * textures and the selection texture. Models wait for GetModel, which the clump lookups go
 * through, so asking for an entity type's clump can trigger a load.
 */
#include "display/ResourceManager.h"

#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "display/GlobalsBase.h"
#include "display/Model.h"
#include "display/ModelLoad.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwRenderStateValues.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/objects/RpClump.h"

#include <string>

namespace ED {

namespace {

constexpr const char* AnimationFolder = "Data\\Graphics\\Animations\\";
constexpr size_t ModelCacheReserve = 64;
constexpr uint32_t FilterMask = 0xFF;

void SetLinear(RwTexture* texture) {
    // Replaces the low byte, the filter, and leaves the addressing bits above it alone.
    texture->filterAddressing = (texture->filterAddressing & ~FilterMask) | rwFILTERLINEAR;
}

// The missing ones are counted in one line by the animation lengths.
bool HasAnimationFile(const char* name) {
    QN::CFileSystemMgr* files = QN::CFileSystemMgr::Instance();
    // The name Walk gives Data\Graphics\Animations\Walk.anm; without a file system the answer is
    // false and the animation is left out.
    return files && QN::IFileSystem::Exists(*files, (std::string(AnimationFolder) + name + ".anm").c_str(),
                                             QN::IFileSystem::ExistsNoFolders);
}

}  // namespace

// The first argument is never read; its type alone picks the overload for animations or textures.
RtAnimAnimation* LoadListResource(RtAnimAnimation*, const char* name) {
    return LoadAnimation(name);
}

void DestroyListResource(RtAnimAnimation* animation) {
    FreeAnimation(animation);
}

RwTexture* LoadListResource(RwTexture*, const char* name) {
    RwTexture* texture = ReadTexture(name);
    if (texture)
        SetLinear(texture);
    return texture;
}

void DestroyListResource(RwTexture* texture) {
    RwTextureDestroy(texture);
}

RwTexture* ReadTexture(const char* name) {
    return name && name[0] ? RwTextureRead(name, nullptr) : nullptr;
}

CResourceManager::CResourceManager(const CGlobalsBase& globals, const TextureGroups& textureGroups)
    : m_globals(globals), m_modelIds(globals.modelIds) {
    m_models.reserve(ModelCacheReserve);
    if (m_modelIds)
        m_models.resize(m_modelIds->GetCount());
    // Without the engine nothing can be read.
    if (globals.engine)
        LoadAtStart(globals, textureGroups);
}

void CResourceManager::LoadAtStart(const CGlobalsBase& globals, const TextureGroups& textureGroups) {
    if (const QN::IIDManager* animations = globals.animationIds) {
        // Id 0 is skipped, and so is texture group 0 below.
        for (uint32_t id = 1; id < animations->GetCount(); ++id)
            if (const char* name = animations->GetNameByID(id);
                name && !m_animations.Contains(id) && HasAnimationFile(name))
                m_animations.Add(id, name);
    }
    if (const QN::IIDManager* textures = globals.textureIds) {
        for (size_t group = 1; group < textureGroups.size(); ++group)
            for (uint32_t id : textureGroups[group])
                m_textures.Add(id, textures->GetNameByID(id));
    }
    m_selection = ReadTexture("Selection");
    if (m_selection) {
        SetLinear(m_selection);
        // Keeps the filter just set and writes clamping for both directions, one at bit 8 and one
        // at bit 12.
        m_selection->filterAddressing = (m_selection->filterAddressing & FilterMask) | rwTEXTUREADDRESSCLAMP << 8 |
                                        rwTEXTUREADDRESSCLAMP << 12;
    }
}

CResourceManager::~CResourceManager() {
    if (m_selection)
        RwTextureDestroy(m_selection);
}

float CResourceManager::GetAnimationDuration(uint32_t animationId) {
    const RtAnimAnimation* animation = m_animations.Find(animationId);
    return animation ? animation->duration : 0.0f;
}

CModel* CResourceManager::GetModel(uint32_t modelId) {
    // This check keeps the cache index valid, and since m_failed grows to the cache's size, it
    // covers that one too.
    if (modelId == 0 || modelId >= m_models.size())
        return nullptr;
    std::unique_ptr<CModel>& model = m_models[modelId];
    // A failed id returns its empty pointer here, so LoadModel runs only once for a failing model.
    if (model || (modelId < m_failed.size() && m_failed[modelId]))
        return model.get();
    const char* name = GetModelName(modelId);
    // A missing or empty name sets no failure mark, so the name is asked for again on the next
    // request.
    if (name && name[0]) {
        if (m_failed.size() <= modelId)
            m_failed.resize(m_models.size());
        model = LoadModel(name, m_globals);
        m_failed[modelId] = !model;
    }
    return model.get();
}

RpClump* CResourceManager::GetClumpOfModel(uint32_t modelId) {
    const CModel* model = GetModel(modelId);
    return model ? model->GetClump() : nullptr;
}

RpClump* CResourceManager::GetClumpOfEntityType(uint32_t entityTypeId) {
    // Until SetEntityTypeModels fills the table, every type id is out of range and gives null.
    return entityTypeId < m_typeModels.size() ? GetClumpOfModel(m_typeModels[entityTypeId]) : nullptr;
}

const char* CResourceManager::GetModelName(uint32_t modelId) {
    if (!m_modelIds || modelId >= m_modelIds->GetCount())
        return nullptr;
    return m_modelIds->GetNameByID(modelId);
}

}  // namespace ED
