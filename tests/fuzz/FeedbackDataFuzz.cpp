// libFuzzer harness: the feedback's data. The first byte chooses the reader:
// 0 a feedback state file, 1 a feedback event's sound rules, 2 the saved
// "SpeechSystem.bin" read into a feedback manager (whose states are "Calm"
// and "Battle"). A damaged file must raise the core library's file error; a
// state or rule list that reads must answer every query; a save that loads
// names loaded states only, writes back to the same bytes and keeps running.
// Seeds: the game's state and sound files, and written saves.
#include "support/FeedbackFuzzData.h"
#include "support/FuzzSupport.h"

#include "gui/game/FeedbackState.h"
#include "gui/game/SoundFeedback.h"

#include "core/Exception.h"
#include "core/MemoryStream.h"

#include <cstdint>

namespace {

void ReadState(QN::CMemoryStream& stream, GGUI::CFeedbackManager& manager) {
    GGUI::CFeedbackState state;
    try {
        state.Read(stream, "State.xml");
    } catch (const QN::CException&) {
        return;
    }
    state.GetMaxTransitionDuration();
    for (uint32_t type = 0; type <= GGUI::FeedbackEventCount + 1; ++type) {
        const GGUI::SFeedbackEvent event{type, 1, 2, 3};
        state.FindFilterData(event);
        state.FindTransition(GGUI::SFeedbackStateEntry{}, type, manager, 1.0f);
        state.GetLifeTimeIncrease(type);
    }
    for (size_t i = 1; i < state.GetFilter().size(); ++i)
        QnFuzz::Check(!(state.GetFilter()[i].Event.EventType < state.GetFilter()[i - 1].Event.EventType));
}

void ReadSounds(QN::CMemoryStream& stream) {
    auto list = std::make_unique<GGUI::SoundFeedback::CSoundList>();
    try {
        list->Read(stream, "Sounds.xml");
    } catch (const QN::CException&) {
        return;
    }
    GGUI::SoundFeedback::CSoundData data;
    data[1] = std::move(list);
    for (int32_t value = -1; value <= 3; ++value)
        GGUI::SoundFeedback::PlayEventSounds(data, {1, value, value, value}, nullptr);
}

void ReadSave(QN::CMemoryStream& stream, GGUI::CFeedbackManager& manager) {
    if (!manager.LoadFrom(stream, "SpeechSystem.bin"))
        return;
    for (const GGUI::SFeedbackStateEntry& entry : manager.GetMemory().State)
        QnFuzz::Check(manager.GetState(entry.StateType) != nullptr);
    QN::CMemoryStream written;
    manager.SaveTo(written);
    written.SetPosition(0);
    if (!manager.LoadFrom(written, "again"))
        QnFuzz::Violated("a written save does not read back");
    QN::CMemoryStream again;
    manager.SaveTo(again);
    if (QnFuzz::Contents(again) != QnFuzz::Contents(written))
        QnFuzz::Violated("a save read back writes other bytes");
    manager.QueueFeedback({2, 1, 1, 1});
    manager.QueueFeedback({13, 0, 0, 0});
    for (float t = 1.0f; t <= 3.0f; t += 1.0f)
        manager.Update(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    GGUI::CFeedbackManager& manager = QnFuzz::FeedbackFuzzManager();
    QN::CMemoryStream stream;
    QnFuzz::Fill(stream, data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        ReadState(stream, manager);
        break;
    case 1:
        ReadSounds(stream);
        break;
    default:
        ReadSave(stream, manager);
        break;
    }
    return 0;
}
