#pragma once

#include "online/ExtAlloc.h"

#include <cstdint>

class clDataList;

// One received message as the client core queues it: its wire id, a copy of
// its value list and the id of the connection it came from (0 when made
// inside the client). The list is null only when its copy could not be
// allocated.
class CCurMessage : public virtual ExtAlloc::OverrideAllocOperators {
public:
    CCurMessage(uint8_t id, const clDataList* list, uint32_t origin);
    CCurMessage(const CCurMessage& other);
    CCurMessage& operator=(const CCurMessage&) = delete;
    virtual ~CCurMessage();

    uint8_t GetId() const { return m_id; }
    clDataList* GetList() const { return m_list; }
    uint32_t GetOrigin() const { return m_origin; }

private:
    uint8_t m_id;
    clDataList* m_list;
    uint32_t m_origin;
};

// Reading a message's items: a number is a text's leading decimal digits;
// a byte is a binary item of exactly one byte. All answer 0 when absent.
namespace CurMessageIds {

constexpr uint8_t kSuccess = 38;
constexpr uint8_t kFail = 39;
constexpr uint8_t kService = 204;
constexpr uint8_t kLobby = 209;

// Item 0 of a 38/39 message as a byte, else as a number; 0 when neither.
uint16_t ResultRequestId(const clDataList* list);
// The sub-id of a 204/209 message: item 0 as a number, or when that is 38 or
// 39, item 0 of item 1; low 16 bits.
uint16_t SubId(const clDataList* list);
// The id a reply is known by in a queue (0 for a malformed one).
uint16_t ReplyId(const CCurMessage& message);
// Whether `Take(id)` takes this message.
bool Matches(const CCurMessage& message, uint16_t id);

}  // namespace CurMessageIds
