/*
 * Describes the integer event to the serializer, registers its class by name and picks turn
 * markers out of a stream of mixed events.
 */
#include "Main/Replay/ReplayEvents.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"

namespace ECore {

const QN::CFieldInfo* CECoreEventInteger::GetFieldTable() {
    // Stored layout: the base event takes bytes 0 to 7 and the value bytes 8 to 11, whatever the
    // offsets in memory are.
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()).Stored(0, 8),
        QN::CFieldInfo::Member("Value", QN_FIELD_OFFSET(CECoreEventInteger, m_value), 4, &QN::IntFieldHandler)
            .Stored(8, 4),
        QN::CFieldInfo::End(),
    };
    return table;
}

const CECoreEventInteger* AsTurnMarker(const QN::CEvent& event) {
    // The id alone is not enough: another class could carry it, and the cast needs this exact
    // class.
    if (event.GetClassIdentifier() != CECoreEventInteger::ClassId)
        return nullptr;
    const auto& integer = static_cast<const CECoreEventInteger&>(event);
    return integer.IsTurnMarker() ? &integer : nullptr;
}

namespace {

const QN::TClassRegistrar<CECoreEventInteger> s_registrar("ECore::CECoreEventInteger");

}  // namespace

}  // namespace ECore
