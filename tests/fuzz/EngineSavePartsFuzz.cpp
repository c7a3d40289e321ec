// libFuzzer harness: the engine's saved parts read through their field tables
// (binary object stream, self-describing, pointed objects as copies). The first
// byte picks the part: 0 the trigger system (read into the game's system, then
// rebound and posted to), 1 a player's exploration (checked, drawn, published),
// 2 a player's feedback (queried, cleaned up), 3 the map properties. What was
// read is written again and must read back. Seeds: qn_fuzz_seeds.
#include "core/BinarySerializer.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "logic/engine/MapProps.h"
#include "logic/engine/PlayerExploration.h"
#include "logic/engine/PlayerFeedback.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"
#include "script/ScriptTriggerSystem.h"
#include "support/FuzzSupport.h"
#include "support/ScriptLimits.h"

#include <cstdint>
#include <set>

namespace {

QN::TReleasePtr<QN::CBinarySerializer> Reader() {
    return QN::TReleasePtr<QN::CBinarySerializer>(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceCopies));
}

bool Read(QN::CMemoryStream& stream, QN::IObject& object) {
    return Reader()->Deserialize(&stream, &object);
}

// Writes the object and reads it into `again`, which must succeed.
void ReadsBack(QN::IObject& object, QN::IObject& again) {
    QN::CMemoryStream written;
    Reader()->Serialize(&written, &object);
    written.SetPosition(0);
    if (!Reader()->Deserialize(&written, &again))
        QnFuzz::Violated("a part the writer wrote does not read back");
}

void Triggers(QN::CMemoryStream& stream) {
    EScr::CLuaState* L = EScr::CreateLuaState(nullptr, false);
    if (!L)
        return;
    QnFuzz::LimitScriptState(L);
    EScr::RunString(L, "function Cond(a) return a ~= 2 end\nfunction Act(a) return a end", "harness");
    EScr::CScriptTriggerSystem* system = EScr::CScriptTriggerSystem::CreateInstance(L);
    Read(stream, *system);
    system->RebindAfterLoad();
    std::set<uint32_t> events;
    for (const auto& [id, trigger] : system->GetTriggers())
        events.insert(trigger->eventType);
    for (uint32_t event : events)
        system->PostEvent(QN::CEvent(event));
    EScr::CScriptTriggerSystem again;
    ReadsBack(*system, again);
    system->Destroy();
    EScr::CloseLuaState(L);
}

void Exploration(QN::CMemoryStream& stream) {
    EGL::CPlayerExplorationHandler handler;
    Read(stream, handler);
    handler.AfterLoad();
    handler.ResetWork();
    handler.DrawCircles(handler.circles, 0, 64);
    handler.Publish();
    EGL::CPlayerExplorationHandler again;
    ReadsBack(handler, again);
    again.AfterLoad();
}

void Feedback(QN::CMemoryStream& stream) {
    EGL::CPlayerFeedbackHandler handler;
    Read(stream, handler);
    uint32_t turn = 0;
    uint32_t value = 0;
    EGL::C2DVector position;
    for (uint32_t state = 0; state < 8; ++state)
        handler.GetFeedback(4, state, turn, value);
    handler.GetGenericMessage(3, turn, value);
    handler.GetResourceRunningOut(1, turn, position);
    handler.Update(handler.updateFrequency * 10);
    EGL::CPlayerFeedbackHandler again;
    ReadsBack(handler, again);
}

void MapProps(QN::CMemoryStream& stream) {
    EGL::CMapProps props;
    Read(stream, props);
    EGL::CMapProps again;
    ReadsBack(props, again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    QN::CMemoryStream stream;
    QnFuzz::Fill(stream, data + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        Triggers(stream);
        break;
    case 1:
        Exploration(stream);
        break;
    case 2:
        Feedback(stream);
        break;
    default:
        MapProps(stream);
        break;
    }
    return 0;
}
