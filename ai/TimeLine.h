#pragma once

#include <map>
#include <string>

namespace QN {
class IFormatter;
}

namespace GAI {

// One entry of the time line: the script function to call and when.
struct CTimeLineEvent {
    std::string function;
    float time = 0.0f;
};

// The map scripts' time line: named entries, each calling a global script
// function whenever the time line is updated with exactly its time. Entries
// are kept in ascending byte order of their names and stay after their call.
class CTimeLine {
public:
    // The entry of the name becomes {function, time}, replacing one of that name.
    void AddEvent(const std::string& name, float time, const std::string& function);
    // Calls, in name order, the function of every entry whose time equals
    // `time`; false, calling nothing, while a function of an update runs.
    bool Update(float time);
    void Clear();

    const std::map<std::string, CTimeLineEvent>& GetEntries() const { return m_entries; }

    // Block "GAITimeLineEventTag": u32 count, then per entry its name and a
    // block "GAITimeLineEventTag" with the function name and f32 time.
    void Save(QN::IFormatter& formatter) const;
    // Empties the time line first.
    void Load(QN::IFormatter& formatter);

private:
    std::map<std::string, CTimeLineEvent> m_entries;
    bool m_updating = false;
};

// The subsystem's one time line.
CTimeLine& GetTimeLine();

}  // namespace GAI
