#pragma once

#include "display/Entity.h"

struct RpMaterial;

namespace ED {

class CModel;
class ITerrainDecal;

// A display entity whose model stands on the ground: Init clones the model
// (the creation record's, else the logic entity's own, else its type's),
// places it where the logic entity stands, tints it, adds it to the display
// world and gives every atomic the entity's player. An entity whose model
// cannot be loaded has no model instance; then nothing is drawn and the
// selection information is missing. Heights are world units.
class CDisplayStaticEntity : public CEntity {
public:
    static constexpr uint32_t ClassId = 0x00814643;
    // The interface id that answers the doodad ground decal.
    static constexpr uint32_t DoodadDecalInterface = 0x5A4A43C1;

    // Releases the doodad decal.
    ~CDisplayStaticEntity() override;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;
    // Also lays the model's doodad decal on the ground under the entity.
    void Init(const SEntityCreation& creation) override;
    // Writes the entity id and the player into the model instance's display data.
    void BindLogic(EGL::IEntityDisplay* logic) override;
    bool GetSelectionInfo(float& x, float& y, float& radius, uint32_t& texture) override;
    void SetHeightOffset(float offset) override { m_heightOffset = offset; }
    // Turns the model about z, scales it when the scale is above 0, and stands
    // it on the ground (on the higher of ground and water with FlagSurfaceHeight).
    void Place(const EGL::CEntityPlacement& placement) override;
    float GetModelHeight() override;

    float GetHeightOffset() const { return m_heightOffset; }

private:
    void LayDoodadDecal(const CModel& model, const EGL::CEntityPlacement& placement);

    ITerrainDecal* m_doodadDecal = nullptr;  // owned; null when the model has no doodad decal
    float m_heightOffset = 0.0f;
};

// A waterfall: three layer materials whose texture offsets its animation
// behaviour scrolls. Nothing fills them yet, so they stay empty.
class CDisplayWaterfall final : public CDisplayStaticEntity {
public:
    static constexpr uint32_t ClassId = 0x338010F3;
    static constexpr int LayerCount = 3;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void Init(const SEntityCreation& creation) override;
    RpMaterial* GetLayer(int layer) const { return layer >= 0 && layer < LayerCount ? m_layers[layer] : nullptr; }

private:
    RpMaterial* m_layers[LayerCount] = {};
};

}  // namespace ED
