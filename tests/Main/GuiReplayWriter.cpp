/*
 * Turns a list of timed inputs into a GUI replay file by feeding them to the program's own
 * recorder. The click and typing helpers build such lists, and WriteGuiReplay sorts them by time,
 * sets a simulated clock to each input and posts it as the matching event. No real time passes, so
 * the replay's timing comes from the list alone.
 */
#include "GuiReplayWriter.h"

#include "Main/Replay/GUIReplaySystem.h"
#include "Main/Replay/ReplayFiles.h"
#include "Main/Replay/ReplaySystem.h"
#include "core/InputEvent.h"

#include <algorithm>

namespace QNTest {
namespace {

// The program's handling of the recorded input is not part of a written replay.
class CDropInput final : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent&) override {}
};

bool IsMouseEvent(uint32_t eventId) {
    // Relies on the mouse event ids forming one run from move to wheel, with the buttons between
    // them.
    return eventId >= QN::EventMouseMove && eventId <= QN::EventMouseWheel;
}

}  // namespace

std::vector<SGuiInput> LeftClick(double time, int32_t x, int32_t y, uint32_t modifiers) {
    return {{time, QN::EventButtonDown, QN::MouseButtonLeft | modifiers, x, y},
            {time + 0.1, QN::EventButtonUp, QN::MouseButtonLeft | modifiers, x, y}};
}

std::vector<SGuiInput> RightClick(double time, int32_t x, int32_t y) {
    return {{time, QN::EventButtonDown, QN::MouseButtonRight, x, y},
            {time + 0.1, QN::EventButtonUp, QN::MouseButtonRight, x, y}};
}

std::vector<SGuiInput> TypeText(double time, const std::string& text) {
    std::vector<SGuiInput> inputs;
    for (const char c : text) {
        const auto character = static_cast<unsigned char>(c);
        // The key code of a letter is its upper-case form: 'a' gives key 65 but character 97.
        // Other characters serve as their own key code, and no shift key is sent.
        const uint32_t key = character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character;
        inputs.push_back({time, QN::EventKeyDown, key, 0, 0});
        inputs.push_back({time + 0.01, QN::EventCharacter, character, 0, 0});
        inputs.push_back({time + 0.05, QN::EventKeyUp, key, 0, 0});
        // The next key goes down 0.05 seconds after this one is released, so keys never overlap.
        time += 0.1;
    }
    return inputs;
}

std::string WriteGuiReplay(const std::filesystem::path& folder, const std::string& mapName, int32_t mapType,
                           int32_t width, int32_t height, const std::vector<SGuiInput>& inputs) {
    // A replay system that already exists is used and left in place; one made here is removed at
    // the end.
    const bool madeSystem = ECore::GetReplaySystem() == nullptr;
    if (madeSystem)
        GK3VTools::CreateReplaySystem();
    std::string file;
    {
        // The recorder reads this variable by reference, so it is declared first and outlives it.
        // The inner scope destroys the recorder before the replay system goes.
        double now = 0.0;
        GK3VTools::CGUIReplaySystem recorder([&now] { return now; });
        CDropInput drop;
        recorder.SetInputSink(&drop);
        recorder.SetScreenSize(width, height);
        GK3VTools::CMapData map;
        map.mapName = mapName;
        map.mapType = mapType;
        recorder.StartRecording(map, folder.string(), "");
        std::vector<SGuiInput> sorted = inputs;
        // Stable, so inputs with equal times keep the order in which the caller added them.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const SGuiInput& a, const SGuiInput& b) { return a.time < b.time; });
        for (const SGuiInput& input : sorted) {
            // Set before the tick and the event, so that the recorder's clock already shows this
            // input's time.
            now = input.time;
            recorder.Tick(now);
            if (IsMouseEvent(input.eventId))
                recorder.PostEvent(QN::CMouseEvent(input.eventId, input.keyData, input.eventId == QN::EventMouseMove ? 0 : 1,
                                                   input.x, input.y, 0));
            else if (input.eventId == QN::EventCharacter)
                recorder.PostEvent(QN::CKeyPressEvent(input.keyData, 0));
            else
                recorder.PostEvent(QN::CKeyEvent(input.eventId, input.keyData));
        }
        file = recorder.GetRecordingFile();
        recorder.Stop();
    }
    if (madeSystem)
        GK3VTools::DestroyReplaySystem();
    return file;
}

}  // namespace QNTest
