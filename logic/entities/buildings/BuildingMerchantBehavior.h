#pragma once

#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/game/ResourceRecord.h"
#include "logic/interfaces/EventValue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QN {
class CEvent;
}

namespace GGL {

class CPlayerStatus;

// The trader's task state while it stands at its offer position; only then
// can the current player buy.
inline constexpr int TraderOfferState = 29;

// "MaximumSlotCount", "ActivationDistance" (world units), the four GUI text
// keys and "TraderEntityType".
class CBuildingMerchantBehaviorProps : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0xD3302443;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t maximumSlotCount = 0;
    float activationDistance = 0.0f;
    std::string isEmptyStringKey;
    std::string isUnderUseStringKey;
    std::string moveNearStringKey;
    std::string isNearStringKey;
    uint32_t traderEntityType = 0;
};

// Answers the merchant's props (0x17023); null when it is no merchant.
using CEventGetMerchantProps = EGL::CEventGetValue<const CBuildingMerchantBehaviorProps*, -1872076829>;

// One offer: its price and the purchases left ("Amount"; Unlimited never runs out).
class COffer : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x1079FB13;
    static constexpr uint32_t Unlimited = 0xFFFFFFFF;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    bool IsAvailable() const { return amount != 0; }
    // Lowers "Amount" by one unless it is unlimited.
    void UseOne();

    CResourceRecord price;
    uint32_t amount = 0;
};

// A neutral trading post. When a hero comes within "ActivationDistance" it
// makes its trader unit (once; then it lives on), sends it out (0x13024) and
// back in (0x13023) when no hero is near any more; the player of a hero near
// it is the "CurrentPlayer", drawn at random when heroes of several players
// came. Offers are bought only while the building is open for the buyer
// (IsOpenFor): the trader stands at its offer position for that player. The
// derived buildings add their offers and the purchase; the base sells nothing.
// Saved: "CurrentPlayer", "TraderEntityID", "Offer" (owned, in the order added).
class CBuildingMerchantBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x8D87CCB3;
    CBuildingMerchantBehavior() = default;
    ~CBuildingMerchantBehavior() override;
    CBuildingMerchantBehavior(const CBuildingMerchantBehavior&) = delete;
    CBuildingMerchantBehavior& operator=(const CBuildingMerchantBehavior&) = delete;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // Keeps the props and drops what a save holds in "Offer" that is no offer
    // of this building's class, and offers beyond "MaximumSlotCount".
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    static const QN::CFieldInfo* GetFieldTable();

    // A trader exists, the player is the current one and the trader stands at its offer position.
    bool IsOpenFor(int32_t player) const;
    int32_t GetCurrentPlayer() const { return currentPlayer; }
    // 0 when there is no trader (yet).
    uint32_t GetTraderEntityID() const { return traderEntityId; }
    const CBuildingMerchantBehaviorProps* GetProps() const { return m_props; }
    size_t GetOfferCount() const { return offers.size(); }
    // The offer at the index; null past the end.
    COffer* GetOffer(size_t index) const;
    // The once-a-second step (public for tests).
    void MerchantTick();

    int32_t currentPlayer = 0;
    uint32_t traderEntityId = 0;
    std::vector<QN::IObject*> offers;  // owned COffer objects of the building's offer class

protected:
    // The class of the offers this building keeps (COffer for the base).
    virtual uint32_t GetOfferClassId() const { return COffer::ClassId; }
    // Appends the offer (taking it) unless the building is full; deletes it then.
    void AddOffer(COffer* offer);
    // The offer at the index when the player may buy it now: open for the
    // player, an offer of this building's class with purchases left. Null otherwise.
    COffer* GetOfferToBuy(int32_t player, int32_t index) const;
    // The player's goods and status; null for no player.
    static CPlayerStatus* StatusOf(int32_t player);

private:
    void OnEverySecond(QN::CEvent* event);
    void OnIsOpenFor(QN::CEvent* event);
    void OnGetCurrentPlayer(QN::CEvent* event);
    void OnGetProps(QN::CEvent* event);
    void OnOffersLeft(QN::CEvent* event);
    void OnOfferCount(QN::CEvent* event);
    void OnIsMerchant(QN::CEvent* event);
    // The heroes within the radius of the position, of the player (1-8 when 0), in search order.
    const std::vector<uint32_t>& HeroesNear(float radius, int32_t player) const;
    // A player of a hero near the building, drawn at random; 0 when none.
    int32_t PickPlayer() const;
    void DropForeignOffers();

    const CBuildingMerchantBehaviorProps* m_props = nullptr;
};

}  // namespace GGL
