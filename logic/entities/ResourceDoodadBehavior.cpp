/*
 * Gives a pile its good and starting amount from the type's props and takes one off the amount
 * when the TakeOne event arrives. The behaviour keeps no count of its own: amount, maximum and
 * good live in the CResourceDoodad it is attached to, and on any other entity it changes nothing.
 */
#include "logic/entities/ResourceDoodadBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/TypeHandler.h"
#include "logic/engine/Entity.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/ResourceDoodad.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/ResourceEventIds.h"

namespace GGL {

using QN::CFieldInfo;

namespace {

const QN::CPropsRegistration s_resourceDoodadBehaviorProps(CResourceDoodadBehavior::ClassId,
                                                           CGLResourceDoodadBehaviorProps::ClassId);

}  // namespace

const CFieldInfo* CGLResourceProps::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Good", QN_FIELD_OFFSET(CGLResourceProps, good), 4, &GetGoodIdFieldHandler()),
        CFieldInfo::Member("Amount", QN_FIELD_OFFSET(CGLResourceProps, amount), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CGLResourceDoodadBehaviorProps::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Embedded("Resource", QN_FIELD_OFFSET(CGLResourceDoodadBehaviorProps, resource),
                             sizeof(CGLResourceProps), CGLResourceProps::GetFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CResourceDoodadBehavior::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

void CResourceDoodadBehavior::AddHandlers(uint32_t id) {
    EGL::CGLEBehavior::AddHandlers(id);
    if (EGL::CGLEEntity* entity = GetEntity()) {
        using Self = CResourceDoodadBehavior;
        entity->AddEventHandler(
            ResourceEvents::TakeOne,
            new EGL::TEventHandler<ResourceEvents::TakeOne, QN::CEvent, Self>(this, &Self::OnTakeOne));
    }
}

void CResourceDoodadBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CGLResourceDoodadBehaviorProps*>(props);
    CResourceDoodad* pile = CResourceDoodad::FromEntity(GetEntity());
    if (!pile || !m_props)
        return;
    // An amount that is already set, for instance by a CResourceDoodadCreator, stays. The fields
    // are written directly instead of through SetAmount, so this first fill switches no model,
    // sends no event and, with a props amount of 0, does not kill the pile.
    if (pile->amount == 0) {
        pile->amount = m_props->resource.amount;
        pile->maxAmount = m_props->resource.amount;
    }
    pile->SetResourceType(m_props->resource.good);
}

void CResourceDoodadBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    // Amount, maximum and good are not refilled here; they are members in the pile's own field
    // table.
    m_props = dynamic_cast<const CGLResourceDoodadBehaviorProps*>(props);
}

void CResourceDoodadBehavior::OnTakeOne(QN::CEvent*) {
    // Going through SetAmount makes the last step, 1 to 0, remove the pile and lets the model and
    // wood thresholds react. The new amount is held at 0 and does not go negative.
    if (CResourceDoodad* pile = CResourceDoodad::FromEntity(GetEntity()))
        pile->SetAmount(pile->GetAmount() > 0 ? pile->GetAmount() - 1 : 0);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CGLResourceDoodadBehaviorProps);
QN_REGISTER_CLASS(GGL::CResourceDoodadBehavior);
