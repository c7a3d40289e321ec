#pragma once

#include "online/ExtAlloc.h"

#include <cstdint>
#include <cstdio>

class clMessage;
class clSecondsClock;

// An optional text log of the library's traffic: one line per message (or
// event text) with a local time stamp, a direction tag and a module name,
// written to a file that rotates every 12 hours (".1" newest to ".5"
// oldest) and echoed to the standard output when asked. The library makes
// none itself; whoever makes one configures it and hands it to the proxy
// connections, which do not own it. The bodies of NEWUSERREQUEST,
// MODIFYUSER and LOGIN carry passwords and are never written.
class clTraceLog : public virtual ExtAlloc::OverrideAllocOperators {
public:
    static constexpr uint32_t kFileNameSize = 256;
    static constexpr uint32_t kRotationSeconds = 43200;
    static constexpr int kGenerations = 5;
    enum OpenMode : int32_t { kAppend = 0, kCreate = 1 };

    // The clock (the system's when null) gives the stamps and the rotation
    // times; the first rotation is due 12 hours from now.
    explicit clTraceLog(clSecondsClock* clock = nullptr);
    clTraceLog(const clTraceLog&) = delete;
    clTraceLog& operator=(const clTraceLog&) = delete;
    virtual ~clTraceLog();

    // Up to 255 characters; empty means no file. Takes effect with Open.
    void SetFileName(const char* name);
    // Opens the file: kAppend ("a") or kCreate ("w"); another mode or an
    // empty name leaves it closed. False when no file is open afterwards.
    bool Open(int32_t mode);
    void Close();
    void SetNextRotation(uint32_t seconds) { m_nextRotation = seconds; }
    // An empty set enables every id.
    void EnableId(int32_t id) { m_ids[id] = true; }
    void SetMinimumLevel(int32_t level) { m_minimumLevel = level; }
    void SetEcho(bool echo) { m_echo = echo; }

    // False when the level is below the minimum; else true, writing the
    // message line unless its id (and for a lobby message its sub-id) is
    // not enabled. A plain lobby message without a sub-id answers false.
    bool TraceMessage(int32_t level, const char* firstName, const char* secondName, const char* tag,
                      const clMessage& message);
    // False when the level is below the minimum; else writes the text line.
    bool TraceText(int32_t level, const char* firstName, const char* secondName, const char* tag,
                   const char* text);

    // The readable rendering of a message, as a message line shows it.
    static void MessageText(const clMessage& message, ExtAlloc::string& text);
    // "[dd/mm/yyyy, hh:mm:ss]" of the local time.
    static void TimeStamp(uint32_t seconds, ExtAlloc::string& text);

    const char* FileName() const { return m_fileName; }
    uint32_t NextRotation() const { return m_nextRotation; }
    bool IsOpen() const { return m_file != nullptr; }

private:
    bool Enabled(int32_t id) const { return m_ids.empty() || m_ids.count(id) != 0; }
    void Prefix(const char* firstName, const char* secondName, const char* tag, ExtAlloc::string& line) const;
    void Write(const ExtAlloc::string& line);
    void RotateIfDue();

    char m_fileName[kFileNameSize] = {};
    uint32_t m_nextRotation;
    ExtAlloc::map<int32_t, bool> m_ids;  // an ordered set
    int32_t m_minimumLevel = 0;
    std::FILE* m_file = nullptr;
    bool m_echo = false;
    clSecondsClock* m_clock;
};
