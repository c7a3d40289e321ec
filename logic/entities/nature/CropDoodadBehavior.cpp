/*
 * Carries one crop of a field through its growth phases, each phase being an entity type of its
 * own. On Grow, a crop whose time is up kills itself, creates its successor at the same spot and
 * links that to the field. A crop that needs sowing does not grow until it has gone through
 * CanBeSown, Lock and Sow, in that order. Lock, Sow and ReleaseRow are passed on to the field with
 * the crop's row number, so that the field can act on the whole row.
 */
#include "logic/entities/nature/CropDoodadBehavior.h"

#include "core/ClassFactory.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/nature/FieldCropEvents.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/FieldEventIds.h"

namespace GGL {

namespace {

// Without a world the turn is 0.
uint32_t CurrentTurn() {
    const EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? world->GetCurrentTurn() : 0;
}

}  // namespace

const QN::CFieldInfo* CGLBehaviorCropDoodadProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CGLBehaviorCropDoodadProps;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("NextPhaseCrop", QN_FIELD_OFFSET(P, nextPhaseCrop), 4, &EGL::EntityTypeFieldHandler),
        CFieldInfo::Member("PhaseTime", QN_FIELD_OFFSET(P, phaseTime), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("RequiresSowing", QN_FIELD_OFFSET(P, requiresSowing), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// The values copied from the props are saved along with the crop's own progress, so the growth
// rules and the state they apply to stay together.
const QN::CFieldInfo* CBehaviorCropDoodad::GetFieldTable() {
    using QN::CFieldInfo;
    using B = CBehaviorCropDoodad;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("CreationTurn", QN_FIELD_OFFSET(B, creationTurn), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("NextCropType", QN_FIELD_OFFSET(B, nextCropType), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("PhaseTime", QN_FIELD_OFFSET(B, phaseTime), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("IsSowingRequired", QN_FIELD_OFFSET(B, isSowingRequired), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("IsSowingFinished", QN_FIELD_OFFSET(B, isSowingFinished), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("Row", QN_FIELD_OFFSET(B, row), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("PositionInRow", QN_FIELD_OFFSET(B, positionInRow), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("IsLocked", QN_FIELD_OFFSET(B, isLocked), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// The phase clock starts at construction. For a crop that needs sowing this is only provisional,
// since OnSow sets it again.
CBehaviorCropDoodad::CBehaviorCropDoodad() : creationTurn(CurrentTurn()) {}

void CBehaviorCropDoodad::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CBehaviorCropDoodad;
    entity->AddEventHandler(FieldEvents::Grow,
                            new EGL::TEventHandler<FieldEvents::Grow, QN::CEvent, Self>(this, &Self::OnGrow));
    entity->AddEventHandler(FieldEvents::CanBeSown,
                            new EGL::TEventHandler<FieldEvents::CanBeSown, QN::CEvent, Self>(this, &Self::OnCanBeSown));
    entity->AddEventHandler(FieldEvents::Sow,
                            new EGL::TEventHandler<FieldEvents::Sow, QN::CEvent, Self>(this, &Self::OnSow));
    entity->AddEventHandler(FieldEvents::ReleaseRow, new EGL::TEventHandler<FieldEvents::ReleaseRow, QN::CEvent, Self>(
                                                         this, &Self::OnReleaseRow));
    entity->AddEventHandler(FieldEvents::Lock,
                            new EGL::TEventHandler<FieldEvents::Lock, QN::CEvent, Self>(this, &Self::OnLock));
    entity->AddEventHandler(FieldEvents::Unlock,
                            new EGL::TEventHandler<FieldEvents::Unlock, QN::CEvent, Self>(this, &Self::OnUnlock));
    entity->AddEventHandler(
        FieldEvents::SetRowColumn,
        new EGL::TEventHandler<FieldEvents::SetRowColumn, QN::CEvent, Self>(this, &Self::OnSetRowColumn));
    entity->AddEventHandler(
        FieldEvents::GetRowColumn,
        new EGL::TEventHandler<FieldEvents::GetRowColumn, QN::CEvent, Self>(this, &Self::OnGetRowColumn));
}

// Copies the type data into the crop, which later reads only its own fields. A PhaseTime of 30
// gives 30 * 1000 / 100 = 300 turns. Multiplication comes first in unsigned 32-bit arithmetic, so
// PhaseTime must be non-negative and at most 4294967 for the product to fit.
void CBehaviorCropDoodad::SetProps(const EGL::CGLEBehaviorProps* props) {
    const auto* crop = QN::CastByClassId<CGLBehaviorCropDoodadProps>(props);
    if (!crop)
        return;
    nextCropType = crop->nextPhaseCrop;
    // Seconds to turns of 100 ms, in integer arithmetic.
    phaseTime = static_cast<uint32_t>(crop->phaseTime) * 1000u / 100u;
    isSowingRequired = crop->requiresSowing;
    if (isSowingRequired)
        if (EGL::CGLEEntity* entity = GetEntity())
            entity->UnregisterFromRegions();
}

// The field is the first entity this crop links to under the crop-field attachment; 0 when there
// is none.
uint32_t CBehaviorCropDoodad::GetField() const {
    EGL::CGLEEntity* entity = GetEntity();
    return entity ? EGL::GetFirst(entity->GetAttachable().LinksToEntities(), ATTACHMENT_CROP_FIELD.GetID()) : 0;
}

// The event is dropped when the field no longer exists, so callers must not count on the field
// having acted.
void CBehaviorCropDoodad::SendToField(uint32_t eventId) {
    if (EGL::CGLEEntity* field = EGL::GetEntityByID(GetField())) {
        CEventIndex order(eventId, static_cast<int32_t>(row));
        field->DispatchEvent(order);
    }
}

// Answers through the event: 0 while the crop is not ready, otherwise the id of the successor. A
// final phase without a successor also answers 0, although the crop is gone by then.
void CBehaviorCropDoodad::OnGrow(QN::CEvent* event) {
    auto* ask = dynamic_cast<EGL::CEventGetValueInt*>(event);
    EGL::CGLEEntity* crop = GetEntity();
    EGL::CGLEGameLogic* world = crop ? crop->GetWorld() : nullptr;
    if (!ask || !crop || !world)
        return;
    // The phase must be exceeded, not just reached: a crop created on turn 1000 with a phase of
    // 300 still answers 0 on turn 1300 and grows on 1301.
    if ((isSowingRequired && !isSowingFinished) || CurrentTurn() - creationTurn <= phaseTime) {
        ask->SetValue(0);
        return;
    }
    // The field id comes from the link itself, so it has to be read before the link is cut.
    const uint32_t fieldId = GetField();
    crop->GetAttachable().DetachEntity(ATTACHMENT_CROP_FIELD.GetID(), fieldId, false);
    // All that the successor needs is copied to locals here. After the kill neither the crop nor a
    // member of this behaviour is read, which must stay so because the behaviour belongs to the
    // killed crop.
    const EGL::C2DVector position = crop->GetPosition();
    const float orientation = crop->GetOrientation();
    const uint32_t nextType = nextCropType;
    const uint32_t cropId = crop->GetID();
    crop->Kill(false);
    EGL::CGLEEntityCreator creator;
    creator.type = nextType;
    creator.position = position;
    creator.orientation = orientation;
    // A next type of 0 marks the last phase: nothing is created, and the crop simply disappears.
    const uint32_t next = nextType ? world->CreateEntity(creator, true) : 0;
    if (EGL::CGLEEntity* grown = EGL::GetEntityByID(next)) {
        // The successor takes over the same field, so its own GetField works from now on.
        // CropLinkEnded is the event given for the end of this link.
        EGL::AttachEntity(&grown->GetAttachable(), ATTACHMENT_CROP_FIELD.GetID(), fieldId, FieldEvents::CropLinkEnded,
                          0);
        QN::Log("Crop %u: grew into %u.\n", cropId, next);
    }
    ask->SetValue(static_cast<int>(next));
}

// A locked crop answers false, which keeps a second sower from choosing a crop that is already
// reserved.
void CBehaviorCropDoodad::OnCanBeSown(QN::CEvent* event) {
    if (auto* ask = dynamic_cast<EGL::CEventGetValueBool*>(event))
        ask->SetValue(isSowingRequired && !isSowingFinished && !isLocked);
}

// Works only on a crop that was locked first and still waits for its seed. A Sow without a lock,
// or a second one, changes nothing and sends nothing to the field.
void CBehaviorCropDoodad::OnSow(QN::CEvent*) {
    if (!isLocked || !isSowingRequired || isSowingFinished)
        return;
    // Growth is counted from sowing: with a phase of 300, a crop sown on turn 500 can grow from
    // turn 801, however long it lay unsown.
    creationTurn = CurrentTurn();
    isSowingFinished = true;
    isLocked = false;
    // Sent last, so anything the field asks of this crop in answer already sees it sown and
    // unlocked.
    SendToField(FieldEvents::SowRow);
}

// Only passes the release on to the field; this crop's own lock flag is cleared by Unlock.
void CBehaviorCropDoodad::OnReleaseRow(QN::CEvent*) {
    SendToField(FieldEvents::UnlockRow);
}

// The field hears of the first lock only. The flag is set before the message goes out, so a Lock
// that comes back to this crop while the field handles LockRow ends here instead of going round
// again.
void CBehaviorCropDoodad::OnLock(QN::CEvent*) {
    const bool wasLocked = isLocked;
    isLocked = true;
    if (!wasLocked)
        SendToField(FieldEvents::LockRow);
}

// Tells the field nothing, unlike Lock; a release for the whole row goes through ReleaseRow.
void CBehaviorCropDoodad::OnUnlock(QN::CEvent*) { isLocked = false; }

// The row stored here is the one SendToField puts into its messages, so it must be set before the
// crop is locked or sown. Events of another class are ignored.
void CBehaviorCropDoodad::OnSetRowColumn(QN::CEvent* event) {
    if (const auto* place = dynamic_cast<const EGL::CEventRowColumn*>(event)) {
        row = static_cast<uint32_t>(place->GetRow());
        positionInRow = static_cast<uint32_t>(place->GetColumn());
    }
}

// Hands back the stored row and position in the event; an event of another class is left
// unanswered.
void CBehaviorCropDoodad::OnGetRowColumn(QN::CEvent* event) {
    if (auto* ask = dynamic_cast<CEventGetRowColumn*>(event)) {
        ask->row = row;
        ask->column = positionInRow;
    }
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CGLBehaviorCropDoodadProps);
QN_REGISTER_CLASS(GGL::CBehaviorCropDoodad);
