/*
 * Works out how much work a service building does per step for a player, and describes the
 * properties for loading. The amount starts from a base value and is raised by records whose
 * technology the player's status reports as researched. The field tables tie the named data
 * entries to the members that this calculation reads.
 */
#include "logic/entities/ServiceBuildingBehaviorProps.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/Technology.h"
#include "logic/interfaces/GameLogicAccessors.h"

namespace GGL {

namespace {
constexpr uint32_t Researched = 4;
}

// A missing game or player counts as not researched, so callers need no check of their own.
bool HasResearched(int32_t player, uint32_t technology) {
    CGLGameLogic* game = GetGameLogic();
    const CPlayerStatus* status = game ? game->GetPlayerManager().GetPlayer(player) : nullptr;
    return status && status->technologyStates.GetState(technology) == Researched;
}

float CServiceBuildingBehaviorProperties::GetWorkAmount(int32_t player) const {
    return GetWorkAmountWith([player](uint32_t technology) { return HasResearched(player, technology); });
}

const QN::CFieldInfo* CServiceBuildingBehaviorProperties::GetFieldTable() {
    using QN::CFieldInfo;
    // Static because the outer table refers to it beyond this call.
    static const CFieldInfo workRecord[] = {
        CFieldInfo::Member("Technology", QN_FIELD_OFFSET(SWork, technology), 4, &GetTechnologyIdFieldHandler()),
        CFieldInfo::Member("WorkAmount", QN_FIELD_OFFSET(SWork, workAmount), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("InitialWorkAmount", QN_FIELD_OFFSET(CServiceBuildingBehaviorProperties, initialWorkAmount),
                           4, &QN::FloatFieldHandler),
        CFieldInfo::Embedded("Work", QN_FIELD_OFFSET(CServiceBuildingBehaviorProperties, work), sizeof(SWork),
                             workRecord, QN::GetVectorListHandler<SWork>()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CServiceBuildingBehaviorProperties);
