/*
 * Describes how the input events map between memory and their stored record. Each event's table
 * starts with its base part, followed by any 4-byte fields of its own and an end mark, and is
 * built once on the first call. The registrations at the end make the concrete events known to the
 * class factory.
 */
#include "core/InputEvent.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"

namespace QN {

namespace {

// Keeps the place in memory apart from the place in the record, so a change to the class layout
// does not move stored fields.
CFieldInfo IntMember(const char* name, uint32_t offset, uint32_t storedOffset) {
    return CFieldInfo::Member(name, offset, 4, &IntFieldHandler).Stored(storedOffset, 4);
}

// The base part takes stored bytes 0 to 11, so derived fields begin at 12; CMouseEvent's five
// fields end at byte 31.
CFieldInfo InputBase() {
    return CFieldInfo::BaseClass(sizeof(CInputEvent), CInputEvent::GetFieldTable())
        .Stored(0, CInputEvent::StoredSize);
}

}  // namespace

const CFieldInfo* CInputEvent::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CEvent), CEvent::GetFieldTable()).Stored(0, CEvent::StoredSize),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CKeyEvent::GetFieldTable() {
    static const CFieldInfo table[] = {
        InputBase(),
        IntMember("KeyData", QN_FIELD_OFFSET(CKeyEvent, m_keyData), 12),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CKeyPressEvent::GetFieldTable() {
    static const CFieldInfo table[] = {
        InputBase(),
        IntMember("KeyChar", QN_FIELD_OFFSET(CKeyPressEvent, m_keyChar), 12),
        IntMember("KeyModifier", QN_FIELD_OFFSET(CKeyPressEvent, m_keyModifier), 16),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CMouseEvent::GetFieldTable() {
    static const CFieldInfo table[] = {
        InputBase(),
        IntMember("KeyData", QN_FIELD_OFFSET(CMouseEvent, m_keyData), 12),
        IntMember("Clicks", QN_FIELD_OFFSET(CMouseEvent, m_clicks), 16),
        IntMember("X", QN_FIELD_OFFSET(CMouseEvent, m_x), 20),
        IntMember("Y", QN_FIELD_OFFSET(CMouseEvent, m_y), 24),
        IntMember("Delta", QN_FIELD_OFFSET(CMouseEvent, m_delta), 28),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace QN

QN_REGISTER_CLASS(QN::CKeyEvent);
QN_REGISTER_CLASS(QN::CKeyPressEvent);
QN_REGISTER_CLASS(QN::CMouseEvent);
