/*
 * Holds the property sets of effect types and hands them out by type id. The field tables tie text
 * names to member offsets, with the flying table built on top of the base one. CGLEEffectsProps
 * owns one props object per type, and its ComputeDurationTurns and CheckData pass the call on to
 * each type that has props. ComputeDurationTurns must run after the durations are filled in, since
 * durationTurns stays 0 until then. GetEffectTypeProps reaches the set through the current world.
 */
#include "logic/engine/EffectProps.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/IDManager.h"
#include "core/TypeHandler.h"
#include "logic/engine/GameLogic.h"
#include "logic/interfaces/EngineFieldTypes.h"

#include <cmath>

namespace EGL {

using QN::CFieldInfo;

bool CGLEEffectProps::CheckData(const char* prefix) {
    QN::CheckPropsClass(prefix, effectClass, GetClassIdentifier());
    return true;
}

void CGLEEffectProps::ComputeDurationTurns() {
    if (duration < 0.0f)
        duration = 0.0f;
    // The fraction of a turn is cut off: 2.55 seconds is 25.5 turns and gives 25.
    const float turns = std::trunc(duration / TurnSeconds);
    // Far too long a duration stays the longest lifetime there is.
    durationTurns = turns < 2.0e9f ? static_cast<int32_t>(turns) : 2000000000;
}

const CFieldInfo* CGLEEffectProps::GetFieldTable() {
    // A local static is built on the first call, so the derived table can take this one as its
    // base whatever the order in which files are initialised.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Class", QN_FIELD_OFFSET(CGLEEffectProps, effectClass), 4, &QN::ClassIDFieldHandler),
        CFieldInfo::Member("Global", QN_FIELD_OFFSET(CGLEEffectProps, global), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("Duration", QN_FIELD_OFFSET(CGLEEffectProps, duration), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("SoundID", QN_FIELD_OFFSET(CGLEEffectProps, soundId), 4, &SoundFieldHandler),
        CFieldInfo::Member("SoundVolume", QN_FIELD_OFFSET(CGLEEffectProps, soundVolume), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("SoundLooped", QN_FIELD_OFFSET(CGLEEffectProps, soundLooped), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CFlyingEffectProps::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CGLEEffectProps), CGLEEffectProps::GetFieldTable()),
        CFieldInfo::Member("Speed", QN_FIELD_OFFSET(CFlyingEffectProps, speed), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("GravityFactor", QN_FIELD_OFFSET(CFlyingEffectProps, gravityFactor), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("HeightOffsetStart", QN_FIELD_OFFSET(CFlyingEffectProps, heightOffsetStart), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("HeightOffsetTarget", QN_FIELD_OFFSET(CFlyingEffectProps, heightOffsetTarget), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CGLEEffectsProps::SetProps(uint32_t type, std::unique_ptr<CGLEEffectProps> props) {
    // A rejected type still uses up the pointer: the props are freed when the parameter goes out
    // of scope.
    if (type == 0 || type > QN::IIDManager::MaxID)
        return;
    // The vector is indexed by the type id itself, so type 5 in an empty set makes six entries,
    // and entry 0 stays null.
    if (m_props.size() <= type)
        m_props.resize(type + 1);
    m_props[type] = std::move(props);
}

CGLEEffectProps* CGLEEffectsProps::GetProps(uint32_t type) const {
    return type >= 1 && type < m_props.size() ? m_props[type].get() : nullptr;
}

void CGLEEffectsProps::ComputeDurationTurns() {
    for (const auto& props : m_props) {
        if (props)
            props->ComputeDurationTurns();
    }
}

bool CGLEEffectsProps::CheckData(const char* /*prefix*/) {
    for (uint32_t type = 1; type < m_props.size(); ++type) {
        if (!m_props[type])
            continue;
        // Without an id manager or a name for the type, the check still runs, with an empty
        // prefix.
        const char* name = m_effectTypeIds ? m_effectTypeIds->GetNameByID(type) : nullptr;
        m_props[type]->CheckData(name ? name : "");
    }
    return true;
}

const CGLEEffectProps* GetEffectTypeProps(uint32_t type) {
    const CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    // The cast is unchecked: the world's parameter must point to a CGLEEffectsProps or be null.
    const auto* all = world ? static_cast<const CGLEEffectsProps*>(world->GetParams().effectsProps) : nullptr;
    return all ? all->GetProps(type) : nullptr;
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CGLEEffectProps);
QN_REGISTER_CLASS(EGL::CFlyingEffectProps);
