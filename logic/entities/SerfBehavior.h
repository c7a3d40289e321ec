#pragma once

#include "core/FieldTable.h"
#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/entities/AgentHandle.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>
#include <vector>

namespace QN {
class CEvent;
}

namespace EGL {
class CEvent1Entity;
class CEventEntityGetBool;
class CGLEEntity;
class CGLETaskArgs;
class CMovingEntity;
}  // namespace EGL

namespace GGL {

class CBuilding;
class CResourceDoodad;

// What a serf takes from a pile type: the wait (seconds) and the amount per extraction.
struct CExtractionInfo {
    uint32_t resourceEntityType = 0;  // "ResourceEntityType"
    float delay = 0.0f;               // "Delay"
    uint32_t amount = 0;              // "Amount"
};

class CSerfBehaviorProps : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0xCC7A655D;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    // The first record of the type; a type without one has none.
    bool HasExtractionInfo(uint32_t entityType) const;
    const CExtractionInfo* GetExtractionInfo(uint32_t entityType) const;
    // Delay x 1000 truncated; 0 without a record.
    int32_t GetExtractionDelayMs(uint32_t entityType) const;
    uint32_t GetExtractionAmount(uint32_t entityType) const;

    float resourceSearchRadius = 0.0f;
    uint32_t approachConstructionSiteTaskList = 0;
    uint32_t turnIntoBattleSerfTaskList = 0;
    std::vector<CExtractionInfo> extractionInfo;
};

// The settlement's labourer: builds and repairs at a building's builder slot,
// extracts goods from piles (turning trees into piles first) and credits
// them to its player, looks for the next pile of the good when one runs out,
// and turns into a battle serf when called to arms, remembering its pile.
// Its jobs are its attachments: approaching a building (18), working at it
// (19) or working a pile (40); every new order abandons the old ones.
class CSerfBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x1A1A688D;
    static constexpr int IdleState = 1;
    static constexpr int SearchState = 16;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Registers the tasks, events and states, then the computer-player agent.
    void AddHandlers(uint32_t entityId) override;
    // Keeps the props and sets task state 1.
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    void OnEntityDestroyed(bool keepLinks) override;

    // A live pile no mine holds, or a live entity whose type names a "ResourceEntity".
    static bool IsFreePile(uint32_t entityId);
    const CSerfBehaviorProps* GetProps() const { return m_props; }
    bool HasAgent() const { return m_agent.IsRegistered(); }

    // The behaviour's table, then the fields below in saved order.
    static const QN::CFieldInfo* GetFieldTable();

    int32_t constructionSiteSlotIndex = 0;
    int32_t extractionDelayCounter = -1;
    int32_t lastResourceType = 0;
    uint32_t jobMemoryResourceId = 0;
    float resourceSlot = -1.0f;

private:
    // Jobs.
    void AbandonJobs();
    void TakeResourceJob(uint32_t resourceId);
    // A pile made from a tree or another resource entity; 0 when none could be made.
    uint32_t TurnIntoPile(EGL::CGLEEntity& resource);
    bool WalkFailed();
    uint32_t AttachedTo(uint32_t type) const;
    CBuilding* ApproachedBuilding() const;
    CResourceDoodad* WorkedPile() const;
    void GoIdle();
    void SendSelf(uint32_t eventId);
    void WalkTo(const EGL::C2DVector& position);
    void TurnTo(float angle);

    // Tasks.
    int OnGoToMainHouse(EGL::CGLETaskArgs* task);
    int OnLeaveSettlement(EGL::CGLETaskArgs* task);
    int OnGoToConstructionSite(EGL::CGLETaskArgs* task);
    int OnGoToConstructionSiteSlot(EGL::CGLETaskArgs* task);
    int OnTurnToConstructionSite(EGL::CGLETaskArgs* task);
    int OnChangeAttachmentToConstructionSite(EGL::CGLETaskArgs* task);
    int OnAbandonCurrentJob(EGL::CGLETaskArgs* task);
    int OnGoToResource(EGL::CGLETaskArgs* task);
    int OnGoToResourceSlot(EGL::CGLETaskArgs* task);
    int OnTurnToResource(EGL::CGLETaskArgs* task);
    int OnWaitExtractionDelay(EGL::CGLETaskArgs* task);
    int OnExtractResource(EGL::CGLETaskArgs* task);
    int OnTurnIntoBattleSerf(EGL::CGLETaskArgs* task);

    // Events.
    void OnPileGone(EGL::CEvent1Entity* event);
    void OnWorkResource(EGL::CEvent1Entity* event);
    void OnCanWork(EGL::CEventEntityGetBool* event);
    void OnBuildingLinkBroke(QN::CEvent* event);
    void OnBuildOrder(QN::CEvent* event);
    void OnCallToArms(QN::CEvent* event);
    void OnCallToArmsEnded(QN::CEvent* event);
    void OnQueryResourceSlot(QN::CEvent* event);
    void OnAttack(QN::CEvent* event);
    void OnIsSerf(QN::CEvent* event);
    void OnQuerySector(QN::CEvent* event);

    // States.
    int OnIdleState(int thousandths);
    int OnSearchState(int thousandths);

    const CSerfBehaviorProps* m_props = nullptr;
    GAI::CAgentHandle m_agent;
};

}  // namespace GGL
