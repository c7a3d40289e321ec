/*
 * Handles the purchase of a serf at a keep as a row of checks followed by a row of actions. The
 * event leads to the keep's owner, whose attraction, serf count and resources must all allow the
 * purchase. Then the serf is created at the door, attached to the keep and given its task list.
 * Payment is the last step, so a purchase that stops earlier costs nothing.
 */
#include "logic/entities/KeepBehavior.h"

#include "core/ClassFactory.h"
#include "core/IDManager.h"
#include "core/TypeHandler.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/DorvainProps.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerAttraction.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/SerfManager.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/SerfEventIds.h"

#include <cmath>

namespace GGL {

namespace {

constexpr float TwoPi = 6.2831855f;

// Null without a game logic; BuySerf takes a null status as a refusal.
CPlayerStatus* StatusOf(int32_t player) {
    CGLGameLogic* game = GetGameLogic();
    return game ? game->GetPlayerManager().GetPlayer(player) : nullptr;
}

}  // namespace

const QN::CFieldInfo* CKeepBehaviorProperties::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("NumSerfs", QN_FIELD_OFFSET(CKeepBehaviorProperties, numSerfs), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CKeepBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    if (EGL::CGLEEntity* entity = GetEntity())
        entity->AddEventHandler(
            SerfEvents::BuySerf,
            new EGL::TEventHandler<SerfEvents::BuySerf, QN::CEvent, CKeepBehavior>(this, &CKeepBehavior::BuySerf));
}

// Props of another class leave a null pointer, which makes the serf limit 0 and so stops all
// purchases.
void CKeepBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CKeepBehaviorProperties*>(props);
}

int32_t CKeepBehavior::GetNumSerfs() const { return m_props ? m_props->numSerfs : 0; }

void CKeepBehavior::BuySerf(QN::CEvent*) {
    auto* keep = dynamic_cast<CBuilding*>(GetEntity());
    CPlayerStatus* player = keep ? StatusOf(keep->GetPlayer()) : nullptr;
    EGL::CGLEGameLogic* world = keep ? keep->GetWorld() : nullptr;
    if (!player || !world)
        return;
    const auto* attraction = QN::CastByClassId<CPlayerAttractionHandler>(player->attractionHandler);
    if (!attraction || !attraction->HasFreeAttraction())
        return;
    const CSerfManager* serfs = player->GetSerfManager();
    // The limit itself already refuses: with NumSerfs 6, a player with 5 serfs gets one more and a
    // player with 6 gets none.
    if (!serfs || serfs->GetNumberOfSerfs() >= GetNumSerfs())
        return;
    const uint32_t serfType = EntityTypeSerf.GetID();
    const CGLDorvainProps* serfProps = GetDorvainPropsOfType(serfType);
    // Affordability is settled before anything is created, since the payment at the end does not
    // check again.
    if (!serfProps || !player->resources.HasEnough(serfProps->cost))
        return;
    EGL::CGLEEntityCreator creator;
    creator.type = serfType;
    creator.playerId = keep->GetPlayer();
    creator.position = keep->GetDoorPosition();
    const EGL::C2DVector leave = keep->GetLeavePosition();
    // The serf faces from the door to the leave position. atan2 answers between -pi and pi, and
    // negative angles are moved up by a full turn: a leave position straight along negative y
    // gives -1.5708, which becomes 4.7124.
    float angle = std::atan2(leave.y - creator.position.y, leave.x - creator.position.x);
    if (angle < 0.0f)
        angle += TwoPi;
    creator.orientation = angle;
    EGL::CGLEEntity* serf = EGL::GetEntityByID(world->CreateEntity(creator, true));
    // Stops unpaid when no entity came of the creation or its type has no such props.
    if (!serf || !GetDorvainPropsOfType(serf->GetType()))
        return;
    // Inside the keep until it walks out.
    serf->UnregisterFromRegions();
    EGL::AttachEntity(&serf->GetAttachable(), ATTACHMENT_DORVAIN_ENTERED_BUILDING.GetID(), keep->GetID(), 0, 0);
    if (QN::IIDManager* lists = EGL::GetIDTable(EGL::EIDTable::TaskLists))
        serf->SetTaskListByID(lists->GetIDByName("TL_LEAVE_KEEP"), true);
    player->resources.Pay(serfProps->cost);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CKeepBehaviorProperties);
QN_REGISTER_CLASS(GGL::CKeepBehavior);
