/*
 * Supplies the field table for one instantiation of the event value template, the base event's
 * fields followed by "Value", and registers that class under a name written out in full.
 */
#include "logic/interfaces/EventValue.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"

namespace EGL {

template <>
const QN::CFieldInfo* CEventValueInt::GetFieldTable() {
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()).Stored(0, 8),
        QN::CFieldInfo::Member("Value", QN_FIELD_OFFSET(CEventValueInt, m_value), 4, &QN::IntFieldHandler)
            .Stored(8, 4),
        QN::CFieldInfo::End(),
    };
    return table;
}

namespace {

const QN::TClassRegistrar<CEventValueInt> s_valueIntRegistrar("EGL::CEventValue<int,-27574121>");

}  // namespace

}  // namespace EGL
