/*
 * Lets a resource pile stand in for the tree it was made from. A take-over event supplies the
 * tree's type; the behaviour stores it with the pile's position and orientation, blocks the ground
 * as the tree did and shows one of the tree type's models. Later events change the model when wood
 * runs low or apply the blocking again, and destruction lifts it. An original type of 0 means no
 * tree was taken over, and blocking is then left alone.
 */
#include "logic/entities/TreeBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/TypeHandler.h"
#include "logic/engine/Effect.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityLandscape.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/StaticEntry.h"
#include "logic/entities/BuildingServices.h"
#include "logic/entities/EntityProperties.h"
#include "logic/entities/ResourceDoodad.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/ResourceEventIds.h"

namespace GGL {

using QN::CFieldInfo;

namespace {

const EGL::CStaticEffectTypeID EffectTypeDestroyTree("FXDestroyTree");
constexpr int32_t WeatherSnow = 3;

// Gives 0 for an unknown type or a list that is too short; index 2, for example, needs at least
// three models.
uint32_t ModelOfType(uint32_t type, size_t index) {
    const EGL::CGLEEntityProps* props = EGL::GetEntityTypeProps(type);
    return props && props->models.size() > index ? props->models[index] : 0;
}

// Effect type 0 means no effect, so a tree type without one needs no special handling by the
// caller.
void CreateEffect(uint32_t effectType, const EGL::C2DVector& at) {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    if (effectType == 0 || !world)
        return;
    EGL::CGLEEffectCreator creator;
    creator.effectType = effectType;
    creator.position = at;
    world->CreateEffect(creator);
}

}  // namespace

const CFieldInfo* CTreeBehavior::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("OriginalEntityType", QN_FIELD_OFFSET(CTreeBehavior, originalEntityType), 4,
                           &EGL::EntityTypeFieldHandler),
        CFieldInfo::Embedded("Position", QN_FIELD_OFFSET(CTreeBehavior, position), sizeof(EGL::C2DVector),
                             EGL::GetPositionFieldTable()),
        CFieldInfo::Member("Orientation", QN_FIELD_OFFSET(CTreeBehavior, orientation), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CTreeBehavior::AddHandlers(uint32_t id) {
    EGL::CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CTreeBehavior;
    entity->AddEventHandler(
        ResourceEvents::TakeOverTree,
        new EGL::TEventHandler<ResourceEvents::TakeOverTree, QN::CEvent, Self>(this, &Self::OnTakeOver));
    entity->AddEventHandler(ResourceEvents::WoodLow,
                            new EGL::TEventHandler<ResourceEvents::WoodLow, QN::CEvent, Self>(this, &Self::OnWoodLow));
    entity->AddEventHandler(
        ResourceEvents::ApplyOwnBlocking,
        new EGL::TEventHandler<ResourceEvents::ApplyOwnBlocking, QN::CEvent, Self>(this, &Self::OnApplyOwnBlocking));
}

// Works from the stored type, position and orientation rather than the live pile, so that lifting
// the blocking covers the same ground as setting it.
void CTreeBehavior::SetTreeBlocking(bool block) const {
    if (const EGL::CGLEEntityProps* tree = EGL::GetEntityTypeProps(originalEntityType))
        EGL::GetEntityLandscape().SetTypeBlocking(*tree, position, orientation, block);
}

void CTreeBehavior::OnTakeOver(QN::CEvent* event) {
    auto* value = dynamic_cast<EGL::CEventValueInt*>(event);
    EGL::CGLEEntity* pile = GetEntity();
    if (!value || !pile)
        return;
    originalEntityType = static_cast<uint32_t>(value->GetValue());
    if (originalEntityType == 0)
        return;
    // These must be stored before the blocking call, which reads them from the members.
    position = pile->GetPosition();
    orientation = pile->GetOrientation();
    SetTreeBlocking(true);
    pile->SetModel(ModelOfType(originalEntityType, 1));
}

void CTreeBehavior::OnWoodLow(QN::CEvent*) {
    EGL::CGLEEntity* pile = GetEntity();
    if (!pile)
        return;
    // The model changes before the properties are looked up, so it is updated even when no effect
    // can follow.
    pile->SetModel(ModelOfType(originalEntityType, 2));
    const CEntityProperties* tree = originalEntityType != 0 ? GetEntityPropertiesOfType(originalEntityType) : nullptr;
    if (!tree)
        return;
    // Only the snow state selects the winter effect; every other weather state gets the summer
    // one.
    const bool snow = GetBuildingServices().GetWeatherState() == WeatherSnow;
    CreateEffect(snow ? tree->winterEffect : tree->summerEffect, pile->GetPosition());
}

void CTreeBehavior::OnApplyOwnBlocking(QN::CEvent* event) {
    if (originalEntityType != 0)
        SetTreeBlocking(true);
    // The answer is true even when no tree was taken over; an event of another kind gets no
    // answer, though the blocking is still applied.
    if (auto* query = dynamic_cast<EGL::CEventGetValueBool*>(event))
        query->SetValue(true);
}

// Uses the position kept at take-over, so the entity itself isn't needed here. A pile that never
// was a tree returns early, with no blocking lifted and no effect shown.
void CTreeBehavior::OnEntityDestroyed(bool) {
    if (originalEntityType == 0)
        return;
    SetTreeBlocking(false);
    CreateEffect(EffectTypeDestroyTree, position);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CTreeBehavior);
