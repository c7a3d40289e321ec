#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/FixedListArray.h"
#include "script/ScriptTypes.h"

#include <cstdint>
#include <vector>

namespace EGL {

// The numbers of the script table "Feedback".
namespace Feedback {
inline constexpr uint32_t StateHappy = 1;
inline constexpr uint32_t StateSad = 2;
inline constexpr uint32_t StateAngry = 3;
inline constexpr uint32_t StateLeaving = 4;
inline constexpr uint32_t ReasonTaxes = 1;
inline constexpr uint32_t ReasonTooMuchWork = 2;
inline constexpr uint32_t ReasonNoWork = 3;
inline constexpr uint32_t ReasonNoFood = 4;
inline constexpr uint32_t ReasonNoRest = 5;
inline constexpr uint32_t ReasonNoPay = 6;
inline constexpr uint32_t MessageNoMoney = 0;
inline constexpr uint32_t MessagePayday = 1;
inline constexpr uint32_t MessageAttack = 2;
inline constexpr uint32_t MessageAttacked = 3;
}  // namespace Feedback

// Writes the constants above into the script table "Feedback".
void PublishFeedbackConstants(EScr::CLuaState* L);

// What a player's people and economy report: moods with their reasons, first
// arrivals of entity types, resources running out, generic messages. Mood and
// resource entries expire; the turn comes from the current world.
class CPlayerFeedbackHandler : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0xC375BEA3;
    static constexpr uint32_t StateCount = 7;
    static constexpr uint32_t GenericMessageCount = 4;

    struct CMood {
        uint32_t state = 0;
        uint32_t reason = 0;
        uint32_t entityType = 0;
        uint32_t gameTurn = 0;
    };
    struct CArrival {
        uint32_t entityType = 0;
        uint32_t gameTurn = 0;
    };
    struct CGenericMessage {
        uint32_t lastGameTurn = 0;
        uint32_t entityId = 0;
    };
    struct CResourceRunningOut {
        uint32_t goodType = 0;
        C2DVector position;
        uint32_t gameTurn = 0;
    };

    explicit CPlayerFeedbackHandler(uint32_t playerId = 0) : playerId(playerId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // "PlayerID", "UpdateFeedbackFrequency", "TimeFeedbackStaysInSystem",
    // "DorvainFeedbackList" (seven lists of "DorvainFeedBack"),
    // "DorvainEntityTypeArrival", "GenericMessageData" (four entries) and
    // "ResourceRunningOutMessageData". A handler is read once, fresh.
    static const QN::CFieldInfo* GetFieldTable();

    // States 0 and above 6 are ignored, as are unknown entities.
    void ReportFeedback(uint32_t entityId, uint32_t reason, uint32_t state);
    void ReportArrival(uint32_t entityType);
    void ReportResourceRunningOut(uint32_t goodType, const C2DVector& position);
    // Written by the game logic; index 0..3.
    void SetGenericMessage(uint32_t index, uint32_t turn, uint32_t entityId);

    bool GetFeedback(uint32_t reason, uint32_t state, uint32_t& turn, uint32_t& entityType) const;
    uint32_t GetArrivalTurn(uint32_t entityType) const;
    bool GetResourceRunningOut(uint32_t goodType, uint32_t& turn, C2DVector& position) const;
    bool GetGenericMessage(uint32_t index, uint32_t& turn, uint32_t& entityId) const;

    // Each turn: the clean-up at every multiple of UpdateFeedbackFrequency * 10 turns.
    void Update();
    void Update(uint32_t currentTurn);

    uint32_t playerId = 0;
    uint32_t updateFrequency = 15;     // seconds
    uint32_t timeStaysInSystem = 60;   // seconds
    TFixedListArray<std::vector<CMood>, StateCount> moods;
    std::vector<CArrival> arrivals;
    TFixedListArray<CGenericMessage, GenericMessageCount> genericMessages;
    std::vector<CResourceRunningOut> resources;
};

}  // namespace EGL
