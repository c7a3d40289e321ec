#pragma once

#include "gui/engine/MemoryMount.h"

#include "gui/game/FeedbackEvents.h"
#include "gui/game/FeedbackManager.h"

#include "core/IDManager.h"

#include <string>

namespace QnFuzz {

// A feedback manager over small data in memory: the states "Calm" (lets
// quests and hurt units through; two hurt units within 10 s enter "Battle")
// and "Battle" (30 s, suppresses hurt units for 5 s after one played), and
// an empty sound list for every event. Made at the first call, kept.
inline GGUI::CFeedbackManager& FeedbackFuzzManager() {
    static GuiTest::CMemoryFiles files;
    static GGUI::CFeedbackManager* manager = [] {
        const std::string hurt =
            "<EventType>FEEDBACK_EVENT_ENTITY_HURT</EventType><Parameter1>-1</Parameter1><Parameter2>-1</Parameter2>"
            "<Parameter3>-1</Parameter3>";
        const std::string quest =
            "<EventType>FEEDBACK_EVENT_QUEST_CHANGED</EventType><Parameter1>-1</Parameter1><Parameter2>-1</Parameter2>"
            "<Parameter3>-1</Parameter3>";
        files.files["Data\\Config\\FeedbackStates.xml"] = "<root><State>Calm</State><State>Battle</State></root>";
        files.files["Data\\Config\\FeedbackStates\\Calm.xml"] =
            "<root><Filter><EventDataMapElement><Event>" + hurt +
            "</Event><Data><LifeTime>8</LifeTime><Priority>1</Priority></Data></EventDataMapElement>"
            "<EventDataMapElement><Event>" + quest +
            "</Event><Data><LifeTime>20</LifeTime></Data></EventDataMapElement></Filter>"
            "<Transition><EventDataMapElement><EventType>FEEDBACK_EVENT_ENTITY_HURT</EventType><Data>"
            "<NumberOfEvents>2</NumberOfEvents><Duration>10</Duration></Data></EventDataMapElement>"
            "<TargetState>Battle</TargetState></Transition></root>";
        files.files["Data\\Config\\FeedbackStates\\Battle.xml"] =
            "<root><LifeTime>30</LifeTime><Filter><EventDataMapElement><Event>" + hurt +
            "</Event><Data><LifeTime>5</LifeTime><Ignore><Event>" + hurt +
            "</Event><Time>5</Time></Ignore></Data></EventDataMapElement></Filter></root>";
        GGUI::RegisterFeedbackEventNames();
        for (uint32_t id = 1; id <= GGUI::FeedbackEventCount; ++id)
            files.files["Data\\Config\\FeedbackEventSoundData\\" +
                        std::string(GGUI::GetFeedbackEventIDManager()->GetNameByID(id)) + ".xml"] = "<root></root>";
        GGUI::CFeedbackManager::Create();
        return GGUI::CFeedbackManager::GetInstance();
    }();
    return *manager;
}

}  // namespace QnFuzz
