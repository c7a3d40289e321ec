#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace ENetworkX {

// The log of faults in what other machines send (a dropped event, a refused
// packet): the first fault of a kind from a sender is logged, the others of
// that kind and sender are only counted, so that a machine repeating one
// fault cannot fill the log. A kind is the line's format text (one per call
// site). The repeats of a sender are logged in one line per kind when the
// sender is forgotten (its connection went) or at Flush. At most MaxEntries
// pairs of sender and kind are told apart; faults beyond them are counted in
// one line of their own. Nothing here throws.
class CFaultLog {
public:
    static constexpr size_t MaxEntries = 256;

    CFaultLog() = default;
    ~CFaultLog() { Flush(); }
    CFaultLog(const CFaultLog&) = delete;
    CFaultLog& operator=(const CFaultLog&) = delete;

    // A fault of `sender`: printf-style, logged the first time per sender and
    // format. Answers the sender's number of faults so far, this one included.
    uint32_t Note(uint32_t sender, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The sender's number of faults of every kind; 0 for one without any.
    uint32_t GetFaults(uint32_t sender) const;
    // Logs the sender's repeats and forgets its faults.
    void Forget(uint32_t sender);
    // Logs every sender's repeats and forgets all faults.
    void Flush();

private:
    struct Entry {
        std::string line;  // the first line logged, without its line end
        uint32_t repeats = 0;
    };
    using Key = std::pair<uint32_t, std::string_view>;

    static void LogRepeats(uint32_t sender, const Entry& entry);

    std::map<Key, Entry> m_entries;
    std::map<uint32_t, uint32_t> m_faults;  // by sender
    uint32_t m_untold = 0;                  // faults beyond MaxEntries
};

}  // namespace ENetworkX
