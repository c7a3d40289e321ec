/*
 * Logs the first fault of each pair of sender and format text, and counts the rest for a later
 * summary. Note fills two maps, one of logged lines with their repeats and one of totals by
 * sender; Forget empties both for one sender, Flush for everyone.
 */
#include "net/FaultLog.h"

#include "core/Log.h"

#include <cstdarg>
#include <cstdio>

namespace ENetworkX {

uint32_t CFaultLog::Note(uint32_t sender, const char* format, ...) {
    // The key views the format's characters without copying them, so they must outlive the entry,
    // as a string literal does.
    const Key key{sender, format};
    const auto found = m_entries.find(key);
    if (found != m_entries.end()) {
        ++found->second.repeats;
    } else if (m_entries.size() >= MaxEntries) {
        // With the table full, a new pair is neither formatted nor logged.
        ++m_untold;
    } else {
        char text[512];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text, sizeof(text), format, arguments);
        va_end(arguments);
        QN::LogWrite(text);
        std::string line = text;
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        m_entries.emplace(key, Entry{std::move(line), 0});
    }
    // Senders beyond the entries share one count, which only Flush tells.
    if (m_faults.size() >= MaxEntries && !m_faults.count(sender))
        return 1;
    return ++m_faults[sender];
}

uint32_t CFaultLog::GetFaults(uint32_t sender) const {
    const auto found = m_faults.find(sender);
    return found == m_faults.end() ? 0 : found->second;
}

void CFaultLog::LogRepeats(uint32_t sender, const Entry& entry) {
    // Repeats leave out the line already logged: three equal faults give 2 here, a single one
    // gives no line.
    if (entry.repeats > 0)
        QN::Log("0x%08X repeated %u times: %s\n", sender, entry.repeats, entry.line.c_str());
}

void CFaultLog::Forget(uint32_t sender) {
    // Keys sort by sender first and an empty text sorts before others, so this lands on the
    // sender's first entry.
    for (auto it = m_entries.lower_bound(Key{sender, {}}); it != m_entries.end() && it->first.first == sender;) {
        LogRepeats(sender, it->second);
        it = m_entries.erase(it);
    }
    m_faults.erase(sender);
}

void CFaultLog::Flush() {
    for (const auto& [key, entry] : m_entries)
        LogRepeats(key.first, entry);
    if (m_untold > 0)
        QN::Log("%u more faults of other machines were only counted.\n", m_untold);
    m_entries.clear();
    m_faults.clear();
    m_untold = 0;
}

}  // namespace ENetworkX
