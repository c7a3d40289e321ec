/*
 * Describes a sender-and-event record as a field table and tests whether a class id belongs to the
 * event family.
 */
#include "core/EventRecord.h"

#include "core/ClassFactory.h"
#include "core/Event.h"
#include "core/FieldTable.h"
#include "core/TypeHandler.h"

namespace QN {

const CFieldInfo* SenderEventRecordTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Sender", QN_FIELD_OFFSET(CSenderEventRecord, sender), 4, &IntFieldHandler),
        CFieldInfo::Pointer("Event", QN_FIELD_OFFSET(CSenderEventRecord, event)),
        CFieldInfo::End(),
    };
    return table;
}

bool IsEventClass(uint32_t classId) {
    const CFieldInfo* table = GetClassFactory()->GetMemberDescription(classId);
    // Follows the chain of base-class tables downwards. Tables are compared by address, which
    // works because CEvent hands out one static table.
    while (table) {
        if (table == CEvent::GetFieldTable())
            return true;
        // Only an unnamed embedded first row is a base-class part; a named one is a member and
        // ends the walk.
        if (table->IsEnd() || table->Kind() != FieldKindEmbedded || table->name)
            return false;
        table = table->subTable;
    }
    return false;
}

}  // namespace QN
