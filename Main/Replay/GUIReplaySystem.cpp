/*
 * Cuts live input into a recording by ticks of real time, and drives the ticks that play a
 * recording back. Live input enters through PostEvent, where m_state decides whether it goes to
 * the recording handler, is dropped or passes straight to the sink. Tick begins the manager's
 * turns while recording and while playing, and m_playing takes the played events and rescales the
 * mouse. The sink must be set before StartRecording; for playback the screen size comes first,
 * then ReadGUIReplay, then StartPlayback.
 */
#include "Main/Replay/GUIReplaySystem.h"

#include "Main/Replay/ReplayFiles.h"
#include "core/BinarySerializer.h"
#include "core/FieldTable.h"
#include "core/InputEvent.h"
#include "core/Log.h"
#include "core/TypeHandler.h"

#include <algorithm>

namespace GK3VTools {

namespace {

ECore::IReplayMgr* GuiReplayManager() {
    ECore::IReplaySystem* system = ECore::GetReplaySystem();
    return system ? system->GetReplayManager(1) : nullptr;
}

// A recorded size of 0 (or less) cannot be scaled from: 1.
float Scale(int32_t current, int32_t recorded) {
    // Recorded at 1280 and shown at 1920, the factor is 1.5.
    return recorded > 0 ? static_cast<float>(current) / static_cast<float>(recorded) : 1.0f;
}

}  // namespace

struct CGUIReplaySystem::CHeader {
    CMapData map;
    std::string saveGameName;
    float rate = 0.001f;
    int32_t width = 0;
    int32_t height = 0;

    static const QN::CFieldInfo* GetFieldTable() {
        using QN::CFieldInfo;
        static const CFieldInfo table[] = {
            CFieldInfo::Embedded("MapData", QN_FIELD_OFFSET(CHeader, map), sizeof(CMapData),
                                 CMapData::GetFieldTable()),
            CFieldInfo::Member("SaveGameName", QN_FIELD_OFFSET(CHeader, saveGameName), sizeof(std::string),
                               &QN::StdStringFieldHandler),
            CFieldInfo::Member("RecordingRate", QN_FIELD_OFFSET(CHeader, rate), 4, &QN::FloatFieldHandler),
            CFieldInfo::Member("GameResX", QN_FIELD_OFFSET(CHeader, width), 4, &QN::IntFieldHandler),
            CFieldInfo::Member("GameResY", QN_FIELD_OFFSET(CHeader, height), 4, &QN::IntFieldHandler),
            CFieldInfo::End(),
        };
        return table;
    }
};

void CGUIReplaySystem::CPlayingReplay::PostEvent(const QN::CEvent& event) {
    if (!next)
        return;
    // The class identifier guards the static_cast below; every other kind of event passes on
    // unchanged.
    if (event.GetClassIdentifier() != QN::CMouseEvent::ClassId) {
        next->PostEvent(event);
        return;
    }
    const auto& mouse = static_cast<const QN::CMouseEvent&>(event);
    // The event is const, so a scaled copy goes on. The cast cuts towards zero: x = 101 at a
    // factor of 1.5 is 151.5 and becomes 151.
    const QN::CMouseEvent scaled(mouse.GetEventType(), mouse.GetKeyData(), mouse.GetClicks(),
                                 static_cast<int32_t>(static_cast<float>(mouse.GetX()) * xScale),
                                 static_cast<int32_t>(static_cast<float>(mouse.GetY()) * yScale), mouse.GetDelta());
    next->PostEvent(scaled);
}

CGUIReplaySystem::CGUIReplaySystem(std::function<double()> clock) : m_clock(std::move(clock)) {}

void CGUIReplaySystem::WriteHeader(QN::IStream* stream, QN::IBinarySerializer* serializer) {
    // The values follow the order of CHeader's members. Width and height share one type, so
    // swapping them would still compile.
    const CHeader header{m_map, m_saveGameName, m_rate, m_width, m_height};
    serializer->SerializeStruct(stream, &header, CHeader::GetFieldTable(), 0);
}

bool CGUIReplaySystem::ReadHeader(QN::IStream* stream, QN::IBinarySerializer* serializer) {
    // Read into a local, so a failed read or a refused rate leaves the members as they were.
    CHeader header;
    if (!serializer->DeserializeStruct(stream, &header, CHeader::GetFieldTable()))
        return false;
    // A rate of no real time would make every tick endless.
    if (!(header.rate >= 0.0001f && header.rate <= 10.0f)) {
        // A NaN rate lands here too, because it fails both comparisons and the test is negated.
        QN::Log("The GUI replay's recording rate %g is refused.\n", static_cast<double>(header.rate));
        return false;
    }
    m_map = header.map;
    m_saveGameName = header.saveGameName;
    m_rate = header.rate;
    m_width = header.width;
    m_height = header.height;
    return true;
}

void CGUIReplaySystem::SetInputSink(QN::IPostEvent* sink) {
    // StartRecording hands this pointer to its handler, so a later change is not passed on to a
    // running recording. Playback got the address of m_playing and uses the new sink from the next
    // event.
    m_inputSink = sink;
    m_playing.next = sink;
}

void CGUIReplaySystem::SetScreenSize(int32_t width, int32_t height) {
    m_width = width;
    m_height = height;
}

void CGUIReplaySystem::StartRecording(const CMapData& map, const std::string& replayFolder,
                                      const std::string& saveGameName) {
    ECore::IReplayMgr* manager = GuiReplayManager();
    if (!manager)
        return;
    // Filled ahead of CreateHandler, which receives this object as the header extension:
    // WriteHeader writes these fields.
    m_map = map;
    m_saveGameName = saveGameName;
    m_rate = 0.001f;
    m_recordingFile = MakeReplayFileName(replayFolder, true);
    m_recordingHandler = manager->CreateHandler(m_inputSink, this, m_recordingFile.c_str(), 0);
    m_startTime = m_lastTick = m_clock();
    m_ticks = 0;
    m_state = Recording;
    QN::Log("Recording the GUI replay \"%s\".\n", m_recordingFile.c_str());
}

bool CGUIReplaySystem::ReadGUIReplay(const std::string& name, const std::string& replayFolder) {
    // A second object takes the header, because ReadHeader overwrites the width and height, and
    // the current screen size is still needed for the scale factors. Index 1 loads the replay into
    // the manager that StartPlayback uses.
    CGUIReplaySystem recorded(m_clock);
    if (!ReadReplayHeader(name, recorded, replayFolder, 1))
        return false;
    m_map = recorded.m_map;
    m_playing.xScale = Scale(m_width, recorded.m_width);
    m_playing.yScale = Scale(m_height, recorded.m_height);
    m_rate = recorded.m_rate;
    m_saveGameName = recorded.m_saveGameName;
    return true;
}

void CGUIReplaySystem::StartPlayback(double time) {
    ECore::IReplayMgr* manager = GuiReplayManager();
    if (!manager)
        return;
    // The header written into the new recording keeps the played rate.
    manager->CreateHandler(&m_playing, this, nullptr, 0);
    // The caller's time is the starting point here, so later calls of Tick must count on the same
    // clock.
    m_startTime = m_lastTick = time;
    m_ticks = 0;
    manager->StartPlayback();
    m_state = Playing;
}

void CGUIReplaySystem::Stop() {
    m_state = Off;
    m_recordingHandler = nullptr;
}

void CGUIReplaySystem::Tick(double time) {
    ECore::IReplayMgr* manager = GuiReplayManager();
    if (!manager || m_state == Off)
        return;
    double elapsed = time - m_lastTick;
    // Each pass begins one turn, and m_lastTick advances by the rate instead of jumping to `time`,
    // so the remainder counts towards the next call. With a rate of 0.001 and 0.0035 seconds
    // passed, three turns begin and 0.0005 stays over.
    while (elapsed > m_rate) {
        manager->BeginTurn();
        ++m_ticks;
        m_lastTick += m_rate;
        elapsed -= m_rate;
    }
}

double CGUIReplaySystem::GetNextInputTime() const {
    ECore::IReplayMgr* manager = GuiReplayManager();
    if (m_state != Playing || !manager || !manager->IsPlayingBack())
        return -1.0;
    // The events recorded in tick n are played by the BeginTurn that ends it.
    const int64_t ticks = std::max<int64_t>(1, int64_t{manager->GetNextPlaybackTurn()} + 1 - m_ticks);
    // With next turn 5 and 3 ticks begun, 5 + 1 - 3 = 3 ticks are missing, so the answer lies 3.5
    // rates after m_lastTick. The extra half keeps rounding from leaving Tick one turn short, yet
    // is too little to begin a fourth.
    return m_lastTick + (static_cast<double>(ticks) + 0.5) * m_rate;
}

void CGUIReplaySystem::PostEvent(const QN::CEvent& event) {
    if (!m_inputSink)
        return;
    switch (m_state) {
    case Recording:
        // Catches up the turns first, so the event is recorded in the tick of its arrival and not
        // in that of the previous input.
        Tick(m_clock());
        if (m_recordingHandler)
            m_recordingHandler->PostEvent(event);
        return;
    case Playing: {
        // Live input is dropped during playback. The first event after the replay has ended only
        // switches the state to Off; the one after it reaches the sink.
        ECore::IReplayMgr* manager = GuiReplayManager();
        if (!manager || !manager->IsPlayingBack())
            m_state = Off;
        return;
    }
    default:
        m_inputSink->PostEvent(event);
        return;
    }
}

}  // namespace GK3VTools
