#pragma once

#include "display/DEResourceList.h"

#include <cstdint>
#include <memory>
#include <vector>

struct RpClump;
struct RtAnimAnimation;
struct RwTexture;

namespace QN {
class IIDManager;
}

namespace ED {

class CGlobalsBase;
class CModel;

// The display's resources named by id.
class IResourceManager {
public:
    virtual ~IResourceManager() = default;
    virtual void Release() { delete this; }
    virtual RtAnimAnimation* GetAnimation(uint32_t animationId) = 0;
    // Seconds; 0 without the animation.
    virtual float GetAnimationDuration(uint32_t animationId) = 0;
    virtual RwTexture* GetTexture(uint32_t textureId) = 0;
    virtual RwTexture* GetSelectionTexture() = 0;
    virtual RpClump* GetClumpOfEntityType(uint32_t entityTypeId) = 0;
    // Loaded on first use; null for id 0, an id past the end, an empty name or a failed load.
    virtual CModel* GetModel(uint32_t modelId) = 0;
    virtual RpClump* GetClumpOfModel(uint32_t modelId) = 0;
    virtual const char* GetModelName(uint32_t modelId) = 0;
    virtual std::vector<std::unique_ptr<CModel>>& GetModelCache() = 0;
};

// The texture groups' texture ids, group 0 first.
using TextureGroups = std::vector<std::vector<uint32_t>>;

// The display's resources by id: the animations and the grouped textures
// are loaded at construction, models on first request (entry 0 unused; a
// model that fails is logged once and not tried again while the manager
// lives: the display asks for its models every frame), and the "Selection" texture with
// linear filtering and clamped addressing; without the display globals'
// engine only the models. The manager owns them all.
class CResourceManager final : public IResourceManager {
public:
    // Sizes the model cache to the display globals' model id manager; models
    // are loaded through `globals`, which must outlive the manager.
    explicit CResourceManager(const CGlobalsBase& globals, const TextureGroups& textureGroups = {});
    ~CResourceManager() override;
    CResourceManager(const CResourceManager&) = delete;
    CResourceManager& operator=(const CResourceManager&) = delete;

    RtAnimAnimation* GetAnimation(uint32_t animationId) override { return m_animations.Find(animationId); }
    float GetAnimationDuration(uint32_t animationId) override;
    RwTexture* GetTexture(uint32_t textureId) override { return m_textures.Find(textureId); }
    RwTexture* GetSelectionTexture() override { return m_selection; }
    RpClump* GetClumpOfEntityType(uint32_t entityTypeId) override;
    CModel* GetModel(uint32_t modelId) override;
    RpClump* GetClumpOfModel(uint32_t modelId) override;
    const char* GetModelName(uint32_t modelId) override;
    std::vector<std::unique_ptr<CModel>>& GetModelCache() override { return m_models; }

    // The model id of each entity type, by type id, until the display's
    // entity type records name them.
    void SetEntityTypeModels(std::vector<uint32_t> modelIds) { m_typeModels = std::move(modelIds); }

private:
    void LoadAtStart(const CGlobalsBase& globals, const TextureGroups& textureGroups);

    const CGlobalsBase& m_globals;
    std::vector<std::unique_ptr<CModel>> m_models;
    QN::IIDManager* m_modelIds;
    CDEResourceList<RtAnimAnimation> m_animations;
    CDEResourceList<RwTexture> m_textures;
    RwTexture* m_selection = nullptr;
    std::vector<uint32_t> m_typeModels;
    // Models whose load failed: not tried again.
    std::vector<bool> m_failed;
};

// The texture of a name without a mask; null for a missing or empty name.
RwTexture* ReadTexture(const char* name);

}  // namespace ED
