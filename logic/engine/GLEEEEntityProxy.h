#pragma once

#include "core/Object.h"
#include "logic/engine/EditingInterfaces.h"

#include <cstdint>

namespace EGL {

class CGLEEntity;

// The editor's handle on one entity, kept by its id: every call looks the
// entity up and does nothing once it is gone (0, null or false for queries,
// true for setters). CastToIdentifier answers the info and placement parts,
// the entity's display view and, for an ambient sound entity, the
// CAmbientSoundEntity itself.
class CGLEEEEntityProxy final : public QN::IObject, public IGLEEEEntityInfo, public IGLEEEPosAndOrientation {
public:
    static constexpr uint32_t ClassId = 0x21EFDEDD;
    // Beyond this magnitude a position is refused.
    static constexpr float PositionBound = 10000000.0f;

    explicit CGLEEEEntityProxy(uint32_t entityId) : m_entityId(entityId) {}

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;

    // IGLEEEEntityInfo
    uint32_t GetEntityId() override;
    uint32_t GetEntityType() override;
    const char* GetName() override;
    void GetSector(int32_t& sector) override;
    int32_t GetPlayer() override;
    bool GetNeedsPlayer() override;
    bool FillCreator(CGLEEntityCreator& creator) override;

    // IGLEEEPosAndOrientation
    void GetPosAndOrientation(float& x, float& y, float& angle) override;
    bool SetPosition(float x, float y) override;
    bool SetOrientation(float angle) override;
    bool SetScale(float scale) override;

private:
    CGLEEntity* Entity() const;

    uint32_t m_entityId;
};

}  // namespace EGL
