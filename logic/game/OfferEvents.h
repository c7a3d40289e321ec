#pragma once

#include "core/Event.h"
#include "logic/game/ResourceRecord.h"
#include "logic/interfaces/events/BuildingEventIds.h"

#include <cstdint>

// The offers of merchant buildings: a mercenary building sells leaders, a
// technology trader technologies. Adding sends the offer to the building;
// reading sends an empty offer with its 0-based index, which the building's
// behaviour fills. Not saved.
namespace GGL {

// The price of the offer (goods 1-17) and how many are sold.
class CEventOfferBase : public QN::CEvent {
public:
    explicit CEventOfferBase(uint32_t eventId) : QN::CEvent(eventId) {}

    CResourceRecord price;
    int32_t amount = 0;
};

class CEventMercenaryOffer : public CEventOfferBase {
public:
    static constexpr uint32_t ClassId = 0xB30ADB63;
    explicit CEventMercenaryOffer(uint32_t eventId = BuildingEvents::AddMercenaryOffer) : CEventOfferBase(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }

    uint32_t leaderType = 0;
};

class CEventGetMercenaryOffer : public CEventMercenaryOffer {
public:
    static constexpr uint32_t ClassId = 0x4E0A45E3;
    explicit CEventGetMercenaryOffer(int32_t index)
        : CEventMercenaryOffer(BuildingEvents::GetMercenaryOffer), offerIndex(index) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }

    int32_t offerIndex = 0;
};

class CEventTechOffer : public CEventOfferBase {
public:
    static constexpr uint32_t ClassId = 0x26529723;
    explicit CEventTechOffer(uint32_t eventId = BuildingEvents::AddTechOffer) : CEventOfferBase(eventId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }

    uint32_t technologyType = 0;
};

class CEventGetTechOffer : public CEventTechOffer {
public:
    static constexpr uint32_t ClassId = 0xF237ED73;
    explicit CEventGetTechOffer(int32_t index) : CEventTechOffer(BuildingEvents::GetTechOffer), offerIndex(index) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }

    int32_t offerIndex = 0;
};

}  // namespace GGL
