#pragma once

#include "GuiGameFixture.h"
#include "gui/engine/LogCapture.h"
#include "gui/engine/MemoryMount.h"

#include "gui/game/FeedbackEvents.h"
#include "gui/game/FeedbackManager.h"
#include "gui/game/FeedbackSound.h"
#include "gui/game/FeedbackState.h"

#include "core/Exception.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "core/SoundIDField.h"

#include <map>
#include <string>
#include <vector>

namespace GuiGameTest {

// The feedback channel as the feedback manager sees it: records what is queued; busy while told so.
class CRecordingPlayBack final : public GGUI::IFeedbackSound {
public:
    bool IsQueueBusy() override { return busy; }
    void QueueFeedbackSound(int32_t soundId) override { queued.push_back(soundId); }

    bool busy = false;
    std::vector<int32_t> queued;
};

// Texts of the feedback files.
namespace FeedbackXml {

inline std::string Pattern(const char* tag, const std::string& type, int p1 = -1, int p2 = -1, int p3 = -1) {
    return "<" + std::string(tag) + "><EventType>" + type + "</EventType><Parameter1>" + std::to_string(p1) +
           "</Parameter1><Parameter2>" + std::to_string(p2) + "</Parameter2><Parameter3>" + std::to_string(p3) +
           "</Parameter3></" + tag + ">";
}
// An ignore pattern held for some seconds.
inline std::string Ignore(const std::string& type, int p1, float seconds) {
    return "<Ignore>" + Pattern("Event", type, p1) + "<Time>" + std::to_string(seconds) + "</Time></Ignore>";
}
inline std::string Filter(const std::string& type, float lifeTime, int priority, int p1 = -1,
                          const std::string& ignores = "") {
    return "<EventDataMapElement>" + Pattern("Event", type, p1) + "<Data><LifeTime>" + std::to_string(lifeTime) +
           "</LifeTime><Priority>" + std::to_string(priority) + "</Priority>" + ignores + "</Data></EventDataMapElement>";
}
inline std::string Transition(const std::string& type, int count, float duration, const std::string& target) {
    return "<Transition><EventDataMapElement><EventType>" + type + "</EventType><Data><NumberOfEvents>" +
           std::to_string(count) + "</NumberOfEvents><Duration>" + std::to_string(duration) +
           "</Duration></Data></EventDataMapElement><TargetState>" + target + "</TargetState></Transition>";
}
inline std::string Increase(const std::string& type, float seconds) {
    return "<EventIncreaseLifeTimeMapElement><EventType>" + type + "</EventType><IncreasingTime>" +
           std::to_string(seconds) + "</IncreasingTime></EventIncreaseLifeTimeMapElement>";
}
inline std::string State(float lifeTime, const std::string& filter, const std::string& rest = "") {
    return "<root><LifeTime>" + std::to_string(lifeTime) + "</LifeTime><Filter>" + filter + "</Filter>" + rest +
           "</root>";
}
inline std::string Single(const std::string& sound, bool stopOnValid = false, const char* tag = "Sound") {
    return "<" + std::string(tag) + " classname=\"GGUI::SoundFeedback::CSingleSound\">" +
           (stopOnValid ? "<StopOnValid>true</StopOnValid>" : "") + "<SoundID>" + sound + "</SoundID></" + tag + ">";
}
inline std::string Sounds(const std::string& rules) {
    return "<root>" + rules + "</root>";
}

}  // namespace FeedbackXml

// A running game GUI whose feedback data lies in memory: the states listed
// in `states` (by default "Base", lifetime 0, letting every event through at
// priority 0 for 10 s, and "Battle"), empty sound lists for every event, the
// sounds "Hurt", "Quest", "Bell" and "Hammer" (ids 1-4), and a recording
// feedback channel. It is turn 10, so every event is heard.
class CFeedbackTest : public CGuiGameTest {
protected:
    CFeedbackTest() {
        m_sounds->AddID("Hurt", 0);
        m_sounds->AddID("Quest", 0);
        m_sounds->AddID("Bell", 0);
        m_sounds->AddID("Hammer", 0);
        ESnd::SetSoundIDTable(m_sounds.get());
        WriteDefaultData();
    }
    ~CFeedbackTest() override { ESnd::SetSoundIDTable(nullptr); }

    void SetUp() override {
        CGuiGameTest::SetUp();
        logic.turn = 10;
        if (Feedback())
            Feedback()->SetFeedbackSound(&playBack);
    }

    static GGUI::CFeedbackManager* Feedback() { return GGUI::CFeedbackManager::GetInstance(); }
    // The feedback manager made again from the files as they are now; false when it cannot be made.
    bool Rebuild() {
        GGUI::CFeedbackManager::Destroy();
        try {
            GGUI::CFeedbackManager::Create();
        } catch (const QN::CException&) {
            return false;
        }
        Feedback()->SetFeedbackSound(&playBack);
        return true;
    }

    static std::string StatePath(const std::string& name) { return "Data\\Config\\FeedbackStates\\" + name + ".xml"; }
    static std::string SoundPath(const std::string& event) {
        return "Data\\Config\\FeedbackEventSoundData\\FEEDBACK_EVENT_" + event + ".xml";
    }
    void SetStates(const std::vector<std::string>& names) {
        std::string list = "<root>";
        for (const std::string& name : names)
            list += "<State>" + name + "</State>";
        m_files.files["Data\\Config\\FeedbackStates.xml"] = list + "</root>";
    }
    void SetState(const std::string& name, const std::string& xml) { m_files.files[StatePath(name)] = xml; }
    // The rules of an event ("ENTITY_HURT" for FEEDBACK_EVENT_ENTITY_HURT).
    void SetSounds(const std::string& event, const std::string& rules) {
        m_files.files[SoundPath(event)] = FeedbackXml::Sounds(rules);
    }
    std::map<std::string, std::string>& Files() { return m_files.files; }

    static uint32_t EventId(const char* name) {
        return GGUI::GetFeedbackEventIDManager()->GetIDByName((std::string("FEEDBACK_EVENT_") + name).c_str());
    }
    static GGUI::SFeedbackEvent Event(const char* name, int32_t p1 = 0, int32_t p2 = 0, int32_t p3 = 0) {
        return {EventId(name), p1, p2, p3};
    }
    // One frame of the feedback clock, `seconds` long.
    void Step(float seconds) {
        m_realTime += seconds;
        Feedback()->Update(m_realTime);
    }
    const std::vector<GGUI::SFeedbackQueueEntry>& Queue() { return Feedback()->GetMemory().Memory.ToBePlayedData; }
    const std::vector<GGUI::SFeedbackQueueEntry>& Played() { return Feedback()->GetMemory().Memory.PlayedData; }
    float Now() { return Feedback()->GetMemory().CurrentTime; }
    // The names of the state stack, the current one first.
    std::vector<std::string> Stack() {
        std::vector<std::string> names;
        for (const GGUI::SFeedbackStateEntry& entry : Feedback()->GetMemory().State)
            names.emplace_back(GGUI::GetFeedbackStateIDManager()->GetNameByID(entry.StateType));
        return names;
    }
    // Runs the clock in frames of 0.5 s up to the feedback time `t`.
    void RunTo(float t) {
        if (m_realTime == 0.0f)
            Step(1.0f);  // the first update only takes the time
        while (Now() + 0.25f < t)
            Step(0.5f);
    }

    CRecordingPlayBack playBack;
    GuiTest::CLogCapture log;

private:
    void WriteDefaultData() {
        SetStates({"Base", "Battle"});
        std::string all;
        for (uint32_t id = 1; id <= GGUI::FeedbackEventCount; ++id)
            all += FeedbackXml::Filter(Name(id), 10.0f, 0);
        SetState("Base", FeedbackXml::State(0.0f, all));
        SetState("Battle", FeedbackXml::State(0.0f, ""));
        for (uint32_t id = 1; id <= GGUI::FeedbackEventCount; ++id)
            m_files.files["Data\\Config\\FeedbackEventSoundData\\" + Name(id) + ".xml"] = "<root></root>";
    }
    // The names in id order, as the manager registers them.
    static std::string Name(uint32_t id) {
        GGUI::RegisterFeedbackEventNames();
        return GGUI::GetFeedbackEventIDManager()->GetNameByID(id);
    }

    QN::TReleasePtr<QN::CIDManagerEx> m_sounds{QN::CIDManagerEx::Create()};
    GuiTest::CMemoryFiles m_files;
    float m_realTime = 0.0f;
};

}  // namespace GuiGameTest
