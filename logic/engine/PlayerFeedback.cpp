/*
 * Collects what is reported about one player: moods, first arrivals, resources running out and
 * generic messages, each with a game turn. The report methods and SetGenericMessage fill four
 * containers, and the Get methods read them back by reason, type or index. Moods are kept in one
 * list per state, so a state doubles as an index and must stay below StateCount. Update drops
 * moods and resource entries that have grown too old, while arrivals and generic messages stay.
 * GetFieldTable describes the same containers by name and offset.
 */
#include "logic/engine/PlayerFeedback.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/NetEvents.h"
#include "script/LuaFunctionEntry.h"

#include <algorithm>

namespace EGL {

namespace {

// Answers 0 when there is no current world, so reports made then are stamped with turn 0.
uint32_t CurrentTurn() {
    const CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    return world ? world->GetCurrentTurn() : 0;
}

struct CConstant {
    const char* name;
    uint32_t value;
};

// The numbers come from namespace Feedback, so scripts and engine compare the same values. A new
// constant reaches the scripts only if it gets a row here.
const CConstant FeedbackConstants[] = {
    {"DorvainStateHappy", Feedback::StateHappy},
    {"DorvainStateSad", Feedback::StateSad},
    {"DorvainStateAngry", Feedback::StateAngry},
    {"DorvainStateLeaving", Feedback::StateLeaving},
    {"DorvainReasonTaxes", Feedback::ReasonTaxes},
    {"DorvainReasonTooMuchWork", Feedback::ReasonTooMuchWork},
    {"DorvainReasonNoWork", Feedback::ReasonNoWork},
    {"DorvainReasonNoFood", Feedback::ReasonNoFood},
    {"DorvainReasonNoRest", Feedback::ReasonNoRest},
    {"DorvainReasonNoPay", Feedback::ReasonNoPay},
    {"MessageNoMoney", Feedback::MessageNoMoney},
    {"MessagePayday", Feedback::MessagePayday},
    {"MessageAttack", Feedback::MessageAttack},
    {"MessageAttacked", Feedback::MessageAttacked},
};

}  // namespace

// The tables are function statics because the returned pointer, and the outer tables' references
// to inner ones, must outlive the call. An inner table has to be defined before the table that
// names it, and End() closes each.
const QN::CFieldInfo* CPlayerFeedbackHandler::GetFieldTable() {
    using QN::CFieldInfo;
    using H = CPlayerFeedbackHandler;
    static const CFieldInfo arrival[] = {
        CFieldInfo::Member("EntityType", QN_FIELD_OFFSET(CArrival, entityType), 4, &EntityTypeFieldHandler),
        CFieldInfo::Member("GameTurn", QN_FIELD_OFFSET(CArrival, gameTurn), 4, &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    static const CFieldInfo resource[] = {
        CFieldInfo::Member("GoodType", QN_FIELD_OFFSET(CResourceRunningOut, goodType), 4, &QN::UIntFieldHandler),
        CFieldInfo::Embedded("MapPosition", QN_FIELD_OFFSET(CResourceRunningOut, position), sizeof(C2DVector),
                             GetPositionFieldTable()),
        CFieldInfo::Member("GameTurn", QN_FIELD_OFFSET(CResourceRunningOut, gameTurn), 4, &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    static const CFieldInfo mood[] = {
        CFieldInfo::Member("FeedbackState", QN_FIELD_OFFSET(CMood, state), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("FeedbackReason", QN_FIELD_OFFSET(CMood, reason), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("EntityType", QN_FIELD_OFFSET(CMood, entityType), 4, &EntityTypeFieldHandler),
        CFieldInfo::Member("GameTurn", QN_FIELD_OFFSET(CMood, gameTurn), 4, &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    // One list of the seven: the vector itself.
    static const CFieldInfo moodList[] = {
        CFieldInfo::Embedded("DorvainFeedBack", 0, sizeof(CMood), mood, QN::GetVectorListHandler<CMood>()),
        CFieldInfo::End(),
    };
    static const CFieldInfo message[] = {
        CFieldInfo::Member("LastGameTurn", QN_FIELD_OFFSET(CGenericMessage, lastGameTurn), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("EntityID", QN_FIELD_OFFSET(CGenericMessage, entityId), 4, &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    // For the list fields the size given is that of one element, not of the container; the list
    // handler goes with it. The moods nest twice: a fixed array whose elements are vectors, each
    // described by moodList at offset 0.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(H, playerId), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("UpdateFeedbackFrequency", QN_FIELD_OFFSET(H, updateFrequency), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("TimeFeedbackStaysInSystem", QN_FIELD_OFFSET(H, timeStaysInSystem), 4,
                           &QN::UIntFieldHandler),
        CFieldInfo::Embedded("DorvainFeedbackList", QN_FIELD_OFFSET(H, moods), sizeof(std::vector<CMood>), moodList,
                             decltype(H::moods)::ListHandler()),
        CFieldInfo::Embedded("DorvainEntityTypeArrival", QN_FIELD_OFFSET(H, arrivals), sizeof(CArrival), arrival,
                             QN::GetVectorListHandler<CArrival>()),
        CFieldInfo::Embedded("GenericMessageData", QN_FIELD_OFFSET(H, genericMessages), sizeof(CGenericMessage),
                             message, decltype(H::genericMessages)::ListHandler()),
        CFieldInfo::Embedded("ResourceRunningOutMessageData", QN_FIELD_OFFSET(H, resources),
                             sizeof(CResourceRunningOut), resource, QN::GetVectorListHandler<CResourceRunningOut>()),
        CFieldInfo::End(),
    };
    return table;
}

void PublishFeedbackConstants(EScr::CLuaState* L) {
    for (const CConstant& constant : FeedbackConstants)
        EScr::SetTableNumber(L, "Feedback", constant.name, static_cast<int>(constant.value), nullptr);
}

// Keeps one entry per reason in a state's list: a repeated report renews the turn of the entry
// found instead of adding another. The entity must still exist, because its type is read here.
void CPlayerFeedbackHandler::ReportFeedback(uint32_t entityId, uint32_t reason, uint32_t state) {
    // Only the seven lists exist; a larger state would index past them.
    if (state == 0 || state >= StateCount)
        return;
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    const CGLEEntity* entity = world ? world->GetEntityManager().GetEntity(entityId) : nullptr;
    if (!entity)
        return;
    const uint32_t turn = world->GetCurrentTurn();
    for (CMood& mood : moods[state]) {
        if (mood.state == state && mood.reason == reason) {
            mood.gameTurn = turn;
            // Reports from different entity types share one entry, and type 0 then stands for a
            // mixture. Type 12 followed by type 15 gives 0, and another 12 leaves it at 0.
            if (mood.entityType != entity->GetType())
                mood.entityType = 0;
            return;
        }
    }
    moods[state].push_back({state, reason, entity->GetType(), turn});
}

// Only the first arrival of a type is stored; later ones do not change its turn.
void CPlayerFeedbackHandler::ReportArrival(uint32_t entityType) {
    const bool known = std::any_of(arrivals.begin(), arrivals.end(),
                                   [&](const CArrival& arrival) { return arrival.entityType == entityType; });
    if (!known)
        arrivals.push_back({entityType, CurrentTurn()});
}

// Adds an entry even for a good already listed, since each has its own position.
// GetResourceRunningOut picks the newest, and good type 0 is ignored.
void CPlayerFeedbackHandler::ReportResourceRunningOut(uint32_t goodType, const C2DVector& position) {
    if (goodType != 0)
        resources.push_back({goodType, position, CurrentTurn()});
}

// Overwrites the previous message of that index; an index past the last is ignored. A turn of 0
// makes GetGenericMessage answer that nothing is set.
void CPlayerFeedbackHandler::SetGenericMessage(uint32_t index, uint32_t turn, uint32_t entityId) {
    if (index < GenericMessageCount)
        genericMessages[index] = {turn, entityId};
}

bool CPlayerFeedbackHandler::GetFeedback(uint32_t reason, uint32_t state, uint32_t& turn,
                                         uint32_t& entityType) const {
    // Cleared before the first test, so a false answer leaves 0 in both outputs.
    turn = 0;
    entityType = 0;
    if (state >= StateCount)
        return false;
    // The list is already chosen by state, so only the reason is compared.
    for (const CMood& mood : moods[state]) {
        if (mood.reason == reason) {
            turn = mood.gameTurn;
            entityType = mood.entityType;
            return true;
        }
    }
    return false;
}

// 0 means the type has not arrived, so a stored turn of 0 reads the same as no arrival.
uint32_t CPlayerFeedbackHandler::GetArrivalTurn(uint32_t entityType) const {
    for (const CArrival& arrival : arrivals) {
        if (arrival.entityType == entityType)
            return arrival.gameTurn;
    }
    return 0;
}

bool CPlayerFeedbackHandler::GetResourceRunningOut(uint32_t goodType, uint32_t& turn, C2DVector& position) const {
    const CResourceRunningOut* latest = nullptr;
    for (const CResourceRunningOut& entry : resources) {
        // The strict comparison keeps the earlier entry when two have the same turn.
        if (entry.goodType == goodType && (!latest || entry.gameTurn > latest->gameTurn))
            latest = &entry;
    }
    // Unlike GetFeedback, this leaves the outputs untouched when nothing is found.
    if (!latest)
        return false;
    turn = latest->gameTurn;
    position = latest->position;
    return true;
}

bool CPlayerFeedbackHandler::GetGenericMessage(uint32_t index, uint32_t& turn, uint32_t& entityId) const {
    if (index >= GenericMessageCount || genericMessages[index].lastGameTurn == 0)
        return false;
    turn = genericMessages[index].lastGameTurn;
    entityId = genericMessages[index].entityId;
    return true;
}

void CPlayerFeedbackHandler::Update() {
    Update(CurrentTurn());
}

void CPlayerFeedbackHandler::Update(uint32_t currentTurn) {
    // Ten turns count as one second, so the default of 15 cleans up at turns 150, 300, 450 and so
    // on. The product is 64 bits wide so that a large setting cannot wrap, and a frequency of 0
    // turns the clean-up off instead of dividing by zero.
    const uint64_t period = static_cast<uint64_t>(updateFrequency) * 10;
    if (period == 0 || currentTurn % period != 0)
        return;
    const uint64_t stays = static_cast<uint64_t>(timeStaysInSystem) * 10;
    // With the default of 60 seconds an entry lasts 600 turns: one from turn 100 would still stay
    // at turn 700, and the clean-up at turn 750 removes it. Adding on the left avoids subtracting
    // below zero early in the game.
    const auto expired = [&](uint32_t gameTurn) { return gameTurn + stays < currentTurn; };
    for (auto& list : moods)
        std::erase_if(list, [&](const CMood& mood) { return expired(mood.gameTurn); });
    std::erase_if(resources, [&](const CResourceRunningOut& entry) { return expired(entry.gameTurn); });
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CPlayerFeedbackHandler);
