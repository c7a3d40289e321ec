/*
 * Ties a looped burning sound to the lifetime of a fire effect. SetTarget starts the sound once
 * the burning entity is known, and the destructor stops it; both go through PostSound, which
 * builds the event from the fire's type props, its position and the terrain height there. The type
 * and position must therefore be in place before SetTarget is called.
 */
#include "logic/behaviours/effects/EffectFire.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/IDManager.h"
#include "core/TypeHandler.h"
#include "logic/engine/EntityLandscape.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/events/SoundEventIds.h"

#include <cmath>

namespace GGL {

namespace {

const QN::CPropsRegistration s_effectFireProps(CEffectFire::ClassId, CGLEffectFireProps::ClassId);

// Converts a world coordinate to the nearest node, 100 units apart: 140 gives 1 and 160 gives 2.
// The floor matters below zero, where a bare cast would cut towards zero: -60 gives -1, not 0.
int32_t NodeOf(float v) {
    return static_cast<int32_t>(std::floor(v * 0.01f + 0.5f));
}

uint32_t EffectTypeNamed(const char* name) {
    const QN::IIDManager* types = EGL::GetIDTable(EGL::EIDTable::EffectTypes);
    return types ? types->GetIDByName(name) : 0;
}

}  // namespace

const QN::CFieldInfo* CGLEffectFireProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CGLEffectFireProps;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("SoundID", QN_FIELD_OFFSET(P, burningSoundId), 4, &EGL::SoundFieldHandler),
        CFieldInfo::BaseClass(sizeof(EGL::CGLEEffectProps), EGL::CGLEEffectProps::GetFieldTable()),
        CFieldInfo::Member("SpreadTime", QN_FIELD_OFFSET(P, spreadTime), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("SpreadDelay", QN_FIELD_OFFSET(P, spreadDelay), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("SpreadRadius", QN_FIELD_OFFSET(P, spreadRadius), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CEffectFire::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CEffect), EGL::CEffect::GetFieldTable()),
        CFieldInfo::Member("LastSpreadTime", QN_FIELD_OFFSET(CEffectFire, lastSpreadTime), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("HasSpread", QN_FIELD_OFFSET(CEffectFire, hasSpread), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

CEffectFire::CEffectFire() {
    SetType(EffectTypeNamed("FXFire"));
}

// The base part is still alive here, so PostSound can read the type and position. The stop is
// posted whether or not a start was.
CEffectFire::~CEffectFire() {
    PostSound(EGL::SoundEvents::StopSound, false);
}

void CEffectFire::OnCreated() {
    EGL::CEffect::OnCreated();
    m_fireProps = dynamic_cast<const CGLEffectFireProps*>(GetTypeProps());
}

void CEffectFire::OnLoaded() {
    m_fireProps = dynamic_cast<const CGLEffectFireProps*>(GetTypeProps());
}

void CEffectFire::SetTarget(uint32_t entityId) {
    StartSound(entityId);
}

void CEffectFire::StartSound(uint32_t entityId) {
    // The entity only decides whether the sound starts; the sound's position is the fire's own.
    if (entityId != 0 && EGL::GetEntityByID(entityId))
        PostSound(EGL::SoundEvents::PlaySound, true);
}

void CEffectFire::PostSound(uint32_t eventId, bool looped) const {
    const EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    // Without a world or a sound sink the call does nothing, which lets the destructor run after
    // the world is gone.
    QN::IPostEvent* sound = world ? world->GetParams().soundSink : nullptr;
    if (!sound)
        return;
    // Looked up again: when the fire goes with its world the bound props may be gone.
    const auto* props = dynamic_cast<const CGLEffectFireProps*>(GetTypeProps());
    EGL::CSoundAtPosition at;
    // Without fire props the event is still posted, with sound 0 and volume 0.
    at.soundId = props ? props->burningSoundId : 0;
    at.position = GetPosition();
    // The landscape is asked by node, while the event's position stays in world units.
    at.height = EGL::GetEntityLandscape().GetTerrainHeight(NodeOf(at.position.x), NodeOf(at.position.y));
    at.volume = props ? static_cast<float>(props->soundVolume) : 0.0f;
    at.looped = looped;
    sound->PostEvent(EGL::CEventSoundPositionAndID(eventId, at));
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CGLEffectFireProps);
QN_REGISTER_CLASS(GGL::CEffectFire);
