/*
 * Runs a lightning strike as two timed steps driven by Tick: it first sets fire to entities in
 * range, then removes itself. Both times are counted from the start turn using the delays in the
 * type's props, and hasSpawnedFire records which step is due. Creation and loading each bind the
 * props that Tick reads.
 */
#include "logic/behaviours/effects/EffectLightning.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/IDManager.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/effects/ReadyToBurnPredicate.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/GameLogic.h"
#include "logic/interfaces/EngineIDManagers.h"

namespace GGL {

namespace {

const QN::CPropsRegistration s_effectLightningProps(CEffectLightning::ClassId, CGLEffectLightningProps::ClassId);

uint32_t EffectTypeNamed(const char* name) {
    const QN::IIDManager* types = EGL::GetIDTable(EGL::EIDTable::EffectTypes);
    return types ? types->GetIDByName(name) : 0;
}

}  // namespace

const QN::CFieldInfo* CGLEffectLightningProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CGLEffectLightningProps;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEEffectProps), EGL::CGLEEffectProps::GetFieldTable()),
        CFieldInfo::Member("IgniteDelay", QN_FIELD_OFFSET(P, igniteDelay), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("DestructionDelay", QN_FIELD_OFFSET(P, destructionDelay), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("SpawnRadius", QN_FIELD_OFFSET(P, spawnRadius), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CEffectLightning::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CEffect), EGL::CEffect::GetFieldTable()),
        CFieldInfo::Member("HasSpawnedFire", QN_FIELD_OFFSET(CEffectLightning, hasSpawnedFire), 1,
                           &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// StartLightning copies this type into its creation record, so it has to be set before
// InitFromCreator runs.
CEffectLightning::CEffectLightning() {
    SetType(EffectTypeNamed("FXLightning"));
}

void CEffectLightning::OnCreated() {
    EGL::CEffect::OnCreated();
    m_lightningProps = dynamic_cast<const CGLEffectLightningProps*>(GetTypeProps());
}

// The field table has no row for the props pointer, so it has to be looked up again after loading.
void CEffectLightning::OnLoaded() {
    m_lightningProps = dynamic_cast<const CGLEffectLightningProps*>(GetTypeProps());
}

void CEffectLightning::Tick() {
    const EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    if (!world)
        return;
    const CGLEffectLightningProps defaults;
    const CGLEffectLightningProps& props = m_lightningProps ? *m_lightningProps : defaults;
    const int64_t now = world->GetCurrentTurn();
    // The sum is made in 64 bits so that a late turn plus a long delay cannot overflow. With start
    // turn 100 and the default delays 1 and 5, ignite is 101: the fire comes on turn 102 and the
    // deletion on turn 107, when ticked every turn.
    const int64_t ignite = static_cast<int64_t>(GetStartTurn()) + props.igniteDelay;
    if (!(ignite < now))
        return;
    if (!hasSpawnedFire) {
        if (EGL::CGLEEffectManager* effects = EGL::GetEffectManager()) {
            const CReadyToBurnPredicate readyToBurn;
            effects->SpawnOnEntitiesInRange(GetPosition(), props.spawnRadius, &readyToBurn,
                                            EffectTypeNamed("FXFire"));
        }
        // Set even when there was no effect manager or nothing caught fire, so a strike tries only
        // once. The flag is in the field table.
        hasSpawnedFire = true;
    } else if (ignite + props.destructionDelay < now) {
        // Being in the else branch, this comes at the earliest one tick after the fire, even with
        // a destruction delay of 0. Nothing may use the effect afterwards.
        delete this;
    }
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CGLEffectLightningProps);
QN_REGISTER_CLASS(GGL::CEffectLightning);
