#pragma once

#include "logic/entities/buildings/BuildingMerchantBehavior.h"

namespace GGL {

// An offer of a technology ("TechType").
class CTechOffer : public COffer {
public:
    static constexpr uint32_t ClassId = 0xD9705E63;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t techType = 0;
};

// A merchant that sells technologies: buying one researches it at once for
// the buyer. A technology the buyer has researched already is not sold.
class CBuildingTechTraderBehavior : public CBuildingMerchantBehavior {
public:
    static constexpr uint32_t ClassId = 0x41EEB893;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;

protected:
    uint32_t GetOfferClassId() const override { return CTechOffer::ClassId; }

private:
    void OnAddOffer(QN::CEvent* event);
    void OnGetOffer(QN::CEvent* event);
    void OnBuy(QN::CEvent* event);
    void OnIsTechTrader(QN::CEvent* event);
};

}  // namespace GGL
