/*
 * Counts a bomb entity down and blows it up. SetProps turns the configured delay into turns and
 * puts the entity into the counting state; OnCountdown, the handler of that state, takes one turn
 * off per call and hands over to Explode when none are left. Explode hurts the area, then the
 * nearest entities of the listed types, shows the effect and kills the bomb. The turn counter is
 * saved with the game, while the props pointer is set anew after loading.
 */
#include "logic/behaviours/heroes/BombBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/behaviours/heroes/AbilityLinks.h"
#include "logic/behaviours/units/AbilitySupport.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/NearestEntities.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/game/DamageRule.h"
#include "logic/interfaces/EngineFieldTypes.h"

namespace GGL {

namespace {

const QN::CPropsRegistration s_bombBehaviorProps(CBombBehavior::ClassId, CBombBehaviorProperties::ClassId);

}  // namespace

const QN::CFieldInfo* CBombBehaviorProperties::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CBombBehaviorProperties;
    // AffectedEntityType goes through a list handler, so it can hold several type ids; the other
    // rows are single four-byte values.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("Radius", QN_FIELD_OFFSET(P, radius), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("Delay", QN_FIELD_OFFSET(P, delay), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("Damage", QN_FIELD_OFFSET(P, damage), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("ExplodeEffectID", QN_FIELD_OFFSET(P, explodeEffectID), 4, &EGL::EffectTypeFieldHandler),
        CFieldInfo::Member("AffectedEntityType", QN_FIELD_OFFSET(P, affectedEntityType), 4,
                           &EGL::EntityTypeFieldHandler, QN::GetVectorListHandler<uint32_t>()),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CBombBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    // The props pointer has no row: it means nothing in a saved game, and SetPropsAfterLoad sets
    // it again.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("RemainingTurns", QN_FIELD_OFFSET(CBombBehavior, remainingTurns), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CBombBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    // SetProps selects CountdownState, and this handler is what that state runs; without it the
    // bomb would not count.
    if (EGL::CGLEEntity* entity = GetEntity())
        entity->AddStateHandler(CountdownState,
                                new EGL::TStateHandler<CBombBehavior>(this, &CBombBehavior::OnCountdown));
}

void CBombBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CBombBehaviorProperties*>(props);
    // Ten turns make a second: a delay of 2.5 gives 25 turns, 0.05 gives 0.5 and is stored as 0.
    // Missing props count as no delay. The negated comparison below also turns NaN into 0, and its
    // upper bound is the largest float below 2^31, so the cast cannot overflow.
    const float turns = (m_props ? m_props->delay : 0.0f) * 10.0f;
    // Beyond what the counter holds the bomb waits as long as it can count.
    remainingTurns = !(turns >= 1.0f) ? 0 : turns >= 2147483520.0f ? INT32_MAX : static_cast<int32_t>(turns);
    if (EGL::CGLEEntity* entity = GetEntity())
        entity->SetTaskState(CountdownState);
}

// Sets no state and leaves the counter alone; going through SetProps here would start the
// countdown again.
void CBombBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CBombBehaviorProperties*>(props);
}

int CBombBehavior::OnCountdown(int /*thousandths*/) {
    EGL::CGLEEntity* bomb = GetEntity();
    if (!bomb || bomb->IsDestroyed())
        return -1;
    // The turn is taken off before the test, so 25 turns explode on the 25th call, and a counter
    // of 0 drops to -1 and explodes on the first.
    if (--remainingTurns > 0)
        return -1;
    Explode();
    return -1;
}

void CBombBehavior::Explode() {
    EGL::CGLEEntity* bomb = GetEntity();
    if (!bomb || !m_props)
        return;
    const EGL::C2DVector at = bomb->GetPosition();
    const int32_t owner = bomb->GetPlayer();
    // The bomber is looked up through the link it holds to the bomb and may be null; the area
    // damage is dealt either way.
    EGL::CGLEEntity* bomber = AbilityLinks::FirstHolder(*bomb, ATTACHMENT_BOMBER_BOMB.GetFixedID());
    QN::Log("Bomb %u of player %d explodes.\n", static_cast<unsigned>(bomb->GetID()), owner);
    HurtEntitiesInArea(bomber, at, m_props->radius, m_props->damage, owner, 0);
    // A search radius of 0 would mean no limit: no radius, no direct hits.
    if (m_props->radius > 0.0f) {
        int hit = 0;
        for (uint32_t type : m_props->affectedEntityType) {
            if (type == 0)
                continue;
            uint32_t ids[NearestPerType] = {};
            // The search takes the squared radius: 500 is passed as 250000.
            const int found = EGL::FindNearestEntitiesOfType(ids, at, m_props->radius * m_props->radius, type,
                                                             NearestPerType, nullptr, false);
            for (int i = 0; i < found; ++i) {
                EGL::CGLEEntity* victim = EGL::GetEntityByID(ids[i]);
                // Each id is looked up again because an earlier hit may have removed the entity. A
                // bomb of player 0 spares nobody but itself; otherwise its own player's entities
                // are left out.
                if (victim && victim != bomb && (owner == 0 || victim->GetPlayer() != owner)) {
                    victim->Hurt(m_props->damage);
                    ++hit;
                }
            }
        }
        if (hit > 0)
            QN::Log("Bomb %u hurts %d of the listed types directly.\n", static_cast<unsigned>(bomb->GetID()), hit);
    }
    AbilitySupport::CreateEffectAt(m_props->explodeEffectID, at);
    // Killing comes last, since the lines above still read the bomb's id.
    bomb->Kill(false);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CBombBehaviorProperties);
QN_REGISTER_CLASS(GGL::CBombBehavior);
