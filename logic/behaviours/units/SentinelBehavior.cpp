/*
 * Watches for enemies on a timer and answers queries from the stored result. OnWatch runs on the
 * EverySecond event, asks IsEnemyNear and writes urgency; OnGetUrgency hands out that field
 * without a new search, so an answer can lag behind the field by up to a second. Both run only
 * once AddHandlers has bound them to the entity, and IsEnemyNear needs the range that SetProps
 * supplies.
 */
#include "logic/behaviours/units/SentinelBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Event.h"
#include "core/TypeHandler.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/RegionLists.h"
#include "logic/game/LogicUtilities.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"

namespace GGL {

namespace {

constexpr uint32_t PersonUnitMask = 2;

const QN::CPropsRegistration s_sentinelBehaviorProps(CSentinelBehavior::ClassId, CSentinelBehaviorProps::ClassId);

}  // namespace

const QN::CFieldInfo* CSentinelBehaviorProps::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("Range", QN_FIELD_OFFSET(CSentinelBehaviorProps, range), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CSentinelBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("Urgency", QN_FIELD_OFFSET(CSentinelBehavior, urgency), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CSentinelBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CSentinelBehavior;
    using EGL::EventId::EverySecond;
    entity->AddEventHandler(EverySecond, new EGL::TEventHandler<EverySecond, QN::CEvent, Self>(this, &Self::OnWatch));
    entity->AddEventHandler(HeroEvents::Urgency,
                            new EGL::TEventHandler<HeroEvents::Urgency, QN::CEvent, Self>(this, &Self::OnGetUrgency));
}

// The cast gives null for props of another class; IsEnemyNear then reports no enemy, so urgency
// stays 0.
void CSentinelBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CSentinelBehaviorProps*>(props);
}

bool CSentinelBehavior::IsEnemyNear() const {
    const EGL::CGLEEntity* self = GetEntity();
    // Written as a negated comparison so that a NaN range is refused along with zero and negative
    // ones.
    if (!self || !m_props || !(m_props->range > 0.0f))
        return false;
    EGL::CNearbyEntityIterator search(self->GetPosition(), m_props->range, PersonUnitMask, nullptr, 0);
    // The first match ends the search, since only the presence of an enemy counts, not how many
    // there are or how close.
    while (search.Next()) {
        const EGL::CGLEEntity* other = search.Current();
        // Hostility needs both players present and different.
        if (other && ArePlayersHostile(self->GetPlayer(), other->GetPlayer()) && other->GetHealth() > 0)
            return true;
    }
    return false;
}

void CSentinelBehavior::OnWatch(QN::CEvent* /*event*/) {
    const EGL::CGLEEntity* self = GetEntity();
    // The tests run from left to right, so a dead sentinel skips the search. The && chain binds
    // tighter than ?:, so the chain as a whole picks 1 or 0.
    urgency = self && self->GetHealth() >= 1 && IsEnemyNear() ? 1 : 0;
}

void CSentinelBehavior::OnGetUrgency(QN::CEvent* event) {
    // When the cast yields null, the event is left as it came.
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(urgency);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CSentinelBehaviorProps);
QN_REGISTER_CLASS(GGL::CSentinelBehavior);
