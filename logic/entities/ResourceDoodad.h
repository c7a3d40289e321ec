#pragma once

#include "core/FieldTable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityPredicate.h"
#include "logic/entities/BuildingProps.h"
#include "logic/game/Goods.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>

namespace GGL {

// The type props of piles: the build block, the work positions of serfs
// (a circle of "Radius" around "Center", or the line "LineStart" to
// "LineEnd" when the radius is 0 or less), the serfs' task list and the
// models shown below two thirds and below one third of the amount.
class CResourceDoodadProperties : public CBuildBlockProperties {
public:
    static constexpr uint32_t ClassId = 0x9B03A097;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    EGL::C2DVector center;
    float radius = 200.0f;
    EGL::C2DVector lineStart;
    EGL::C2DVector lineEnd;
    uint32_t extractTaskList = 0;  // 0: "TL_SERF_GO_TO_RESOURCE"
    uint32_t model1 = 0;
    uint32_t model2 = 0;
};

// A creation record with the amount a new pile starts with.
class CResourceDoodadCreator : public EGL::CGLEEntityCreator {
public:
    static constexpr uint32_t ClassId = 0x85589767;
    uint32_t GetClassIdentifier() const override { return ClassId; }

    uint32_t resourceAmount = 0;
};

// A deposit of one raw good with the amount that remains. Setting the amount
// to 0 removes the pile; on the way down it shows "Model1" and "Model2", and a
// wood pile tells its tree behaviour when it passes half. The pile reserves
// its build block on the ground while it stands.
class CResourceDoodad : public EGL::CGLEEntity {
public:
    static constexpr uint32_t ClassId = 0xB0778F47;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void Destroy(bool keepLinks) override;
    // A CResourceDoodadCreator sets the amount (0 kills) and MaxAmount.
    void InitFromCreator(const EGL::CGLEEntityCreator& creator) override;
    void CreateBehaviors() override;
    // The sector of the free walking cell nearest the approach position.
    int32_t GetSector() override;
    void ReapplyBlocking() override { ApplyBlocking(); }

    static CResourceDoodad* FromEntity(EGL::CGLEEntity* entity);

    int32_t GetAmount() const { return amount; }
    int32_t GetResourceType() const { return resourceType; }
    void SetResourceType(int32_t good) { resourceType = good; }
    void SetAmount(int32_t n);
    uint32_t GetExtractTaskList() const;
    // 0x10003 with the pile's id to every serf attached to it.
    void NotifySerfs();
    // Asks the behaviours first (0x1000E); else the build block and the type's blocking.
    void ApplyBlocking();
    void ApplyBuildBlock();
    const CResourceDoodadProperties* GetProps() const;

    static const QN::CFieldInfo* GetFieldTable();

    int32_t resourceType = 0;  // "Type"
    int32_t amount = 0;        // "Amount"
    int32_t maxAmount = 0;     // "MaxAmount"
};

// Accepts entities that provide a good (GetResourceTypeOfEntity).
class CResourceProviderPredicate : public EGL::IGLEEntityPredicate {
public:
    explicit CResourceProviderPredicate(int32_t good) : m_good(good) {}
    bool Test(const EGL::CGLEEntity& entity) const override;

private:
    int32_t m_good;
};

// Accepts piles only.
class CResourceDoodadPredicate : public EGL::IGLEEntityPredicate {
public:
    bool Test(const EGL::CGLEEntity& entity) const override;
};

// The good of a pile; raw wood for an entity whose type names a
// "ResourceEntity"; 0 otherwise and for ids that resolve to nothing.
int32_t GetResourceTypeOfEntity(uint32_t entityId);
int32_t GetResourceTypeOfEntity(const EGL::CGLEEntity& entity);

// The nearest unclaimed provider of the good within the radius: by straight
// distance for unit 0, else by the path length from the unit's work position
// at the resource to the centre. Ties keep the first found. 0 when none.
uint32_t FindNearestResourceProvider(const EGL::C2DVector& centre, float radius, int32_t good, uint32_t unitId);

}  // namespace GGL
