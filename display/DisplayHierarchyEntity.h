#pragma once

#include "display/DisplayStaticEntity.h"

namespace ED {

// A static entity whose model has an animation hierarchy (found at Init, not
// owned): frames can hang below its nodes.
class CDisplayStaticWithHierarchy : public CDisplayStaticEntity {
public:
    static constexpr uint32_t ClassId = 0x3D31B843;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void Init(const SEntityCreation& creation) override;
    RpHAnimHierarchy* AttachToNode(int32_t nodeId, RwFrame* frame) override;
    void DetachFromNode(int32_t nodeId, RwFrame* frame) override;
    RpHAnimHierarchy* GetHierarchy() override { return m_hierarchy; }

protected:
    RpHAnimHierarchy* m_hierarchy = nullptr;
};

// A building.
class CDisplayBuilding final : public CDisplayStaticWithHierarchy {
public:
    static constexpr uint32_t ClassId = 0x63AC07D4;
    uint32_t GetClassIdentifier() const override { return ClassId; }
};

}  // namespace ED

namespace GD {

// A person: the hierarchy drives the skinned atomics and the model shows its
// default pose (the model's "DefaultAnimID", else the type's first "Anim")
// before any animation behaviour runs. A type without animations shows the
// model as it is.
class CDisplayDorvain final : public ED::CDisplayStaticWithHierarchy {
public:
    static constexpr uint32_t ClassId = 0xF0AB0013;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void Init(const ED::SEntityCreation& creation) override;
};

}  // namespace GD
