/*
 * Holds a received message with its own copy of the value list, and works out which request id a
 * message answers. Results 38 and 39 name the request in item 0, while 204 and 209 carry a sub-id
 * there or wrap a result whose inner list names it. ReplyId picks one id for a message, whereas
 * Matches accepts several.
 */
#include "online/CurMessage.h"

#include "online/DataList.h"

// A null list becomes an empty one, so readers find absent items rather than a null pointer.
CCurMessage::CCurMessage(uint8_t id, const clDataList* list, uint32_t origin)
    : m_id(id), m_list(list ? new clDataList(*list) : new clDataList()), m_origin(origin) {}

CCurMessage::CCurMessage(const CCurMessage& other)
    : ExtAlloc::OverrideAllocOperators(other),
      m_id(other.m_id),
      m_list(other.m_list ? new clDataList(*other.m_list) : nullptr),
      m_origin(other.m_origin) {}

CCurMessage::~CCurMessage() {
    delete m_list;
}

namespace CurMessageIds {

namespace {

int32_t Number(const clDataList* list, uint32_t position) {
    int32_t value = 0;
    if (!list || !list->GetLong(position, value))
        return 0;
    return value;
}

bool IsResult(int32_t id) {
    return id == kSuccess || id == kFail;
}

// The inner sub-id of a 204/209 result: item 0 of item 1 as a number.
uint16_t InnerSubId(const clDataList* list) {
    clDataList* inner = nullptr;
    if (!list || !list->GetListPtr(1, inner))
        return 0;
    return static_cast<uint16_t>(Number(inner, 0));
}

}  // namespace

uint16_t ResultRequestId(const clDataList* list) {
    if (!list)
        return 0;
    uint8_t byte = 0;
    // The byte form is tried first; a text item such as "12" is no one-byte binary and falls
    // through to Number.
    if (list->GetBinary(0, &byte, 1))
        return byte;
    return static_cast<uint16_t>(Number(list, 0));
}

uint16_t SubId(const clDataList* list) {
    const uint16_t first = static_cast<uint16_t>(Number(list, 0));
    // Items (12) give 12, and items (38, (12)) also give 12, because 38 only marks the wrapping.
    return IsResult(first) ? InnerSubId(list) : first;
}

uint16_t ReplyId(const CCurMessage& message) {
    switch (message.GetId()) {
    case kService:
    case kLobby: return SubId(message.GetList());
    case kSuccess:
    case kFail: return ResultRequestId(message.GetList());
    default: return message.GetId();
    }
}

// Wider than ReplyId: a 204 with items (38, (12)) matches 204, 38 and 12, though its ReplyId is 12
// alone. An unreadable item 0 counts as 0, so id 0 matches such a 204 or 209.
bool Matches(const CCurMessage& message, uint16_t id) {
    const uint8_t own = message.GetId();
    if (own == id)
        return true;
    if (own == kService || own == kLobby) {
        const uint16_t first = static_cast<uint16_t>(Number(message.GetList(), 0));
        return first == id || (IsResult(first) && InnerSubId(message.GetList()) == id);
    }
    if (IsResult(own))
        return ResultRequestId(message.GetList()) == id;
    return false;
}

}  // namespace CurMessageIds
