#pragma once

#include "logic/entities/buildings/BuildingMerchantBehavior.h"

namespace GGL {

// An offer of a leader ("LeaderType") with a full troop of soldiers.
class CMercenaryOffer : public COffer {
public:
    static constexpr uint32_t ClassId = 0x0339B693;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t leaderType = 0;
};

// A merchant that sells leaders: the leader and as many soldiers as it can
// lead come out at the building's leave position, facing away from it. The
// goods are paid once the leader exists.
class CBuildingMercenaryBehavior : public CBuildingMerchantBehavior {
public:
    static constexpr uint32_t ClassId = 0x2B61C163;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;

protected:
    uint32_t GetOfferClassId() const override { return CMercenaryOffer::ClassId; }

private:
    void OnAddOffer(QN::CEvent* event);
    void OnGetOffer(QN::CEvent* event);
    void OnBuy(QN::CEvent* event);
    void OnIsMercenary(QN::CEvent* event);
    // The leader and its soldiers; the leader's id, 0 when it could not be made.
    uint32_t CreateTroop(int32_t player, uint32_t leaderType);
};

}  // namespace GGL
