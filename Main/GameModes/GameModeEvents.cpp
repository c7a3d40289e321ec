/*
 * Describes the speed event to the class system: the field table stores the base event in the
 * first 8 bytes and the speed, a double, from offset 8.
 */
#include "Main/GameModes/GameModeEvents.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"

namespace Framework {

const QN::CFieldInfo* CEventGameSpeed::GetFieldTable() {
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()).Stored(0, 8),
        QN::CFieldInfo::Member("Speed", QN_FIELD_OFFSET(CEventGameSpeed, m_speed), 8, &QN::DoubleFieldHandler)
            .Stored(8, 8),
        QN::CFieldInfo::End(),
    };
    return table;
}

QN_REGISTER_CLASS(Framework::CEventGameSpeed);

}  // namespace Framework
