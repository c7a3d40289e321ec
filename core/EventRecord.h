#pragma once

#include <cstdint>

namespace QN {

class CEvent;
struct CFieldInfo;

// One command as queues, replays and network packets carry it: the sender and a
// pointer to a polymorphic event, written with its class id. The record owns
// nothing: a reader hands the event it made to the caller.
struct CSenderEventRecord {
    int32_t sender = 0;
    CEvent* event = nullptr;
};

// The field table of CSenderEventRecord ("Sender", then the "Event" pointer).
const CFieldInfo* SenderEventRecordTable();

// Whether the class factory describes the class as QN::CEvent or a class derived from it.
bool IsEventClass(uint32_t classId);

}  // namespace QN
