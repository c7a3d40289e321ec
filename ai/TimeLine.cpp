#include "ai/TimeLine.h"

#include "ai/LogicQueries.h"
#include "ai/SaveTags.h"
#include "core/Formatter.h"

#include <vector>

namespace GAI {

void CTimeLine::AddEvent(const std::string& name, float time, const std::string& function) {
    m_entries[name] = CTimeLineEvent{function, time};
}

bool CTimeLine::Update(float time) {
    // A function that updated the time line again would call every due
    // function anew at each level: n entries of one time made n^200 calls
    // before Lua's call depth stopped them, and the game hung.
    if (m_updating)
        return false;
    m_updating = true;
    struct CUpdating {
        bool& flag;
        ~CUpdating() { flag = false; }
    } updating{m_updating};
    // The due functions are taken first: a called script may change the time line.
    std::vector<std::string> due;
    for (const auto& [name, event] : m_entries)
        if (event.time == time)
            due.push_back(event.function);
    for (const std::string& function : due)
        CallScriptFunction(function.c_str());
    return true;
}

void CTimeLine::Clear() {
    m_entries.clear();
}

void CTimeLine::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(TimeLineEventTag);
    formatter.WriteUInt32(static_cast<uint32_t>(m_entries.size()));
    for (const auto& [name, event] : m_entries) {
        formatter.WriteString(name);
        formatter.WriteBlockBegin(TimeLineEventTag);
        formatter.WriteString(event.function);
        formatter.WriteFloat32(event.time);
        formatter.WriteBlockEnd(TimeLineEventTag);
    }
    formatter.WriteBlockEnd(TimeLineEventTag);
}

void CTimeLine::Load(QN::IFormatter& formatter) {
    Clear();
    formatter.ReadBlockBegin(TimeLineEventTag, QN::IFormatter::DescriptorVersion);
    const uint32_t count = formatter.ReadUInt32();
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        formatter.ReadString(name);
        formatter.ReadBlockBegin(TimeLineEventTag, QN::IFormatter::DescriptorVersion);
        std::string function;
        formatter.ReadString(function);
        const float time = formatter.ReadFloat32();
        formatter.ReadBlockEnd(TimeLineEventTag);
        AddEvent(name, time, function);
    }
    formatter.ReadBlockEnd(TimeLineEventTag);
}

CTimeLine& GetTimeLine() {
    static CTimeLine timeLine;
    return timeLine;
}

}  // namespace GAI
