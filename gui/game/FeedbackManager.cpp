/*
 * Queues feedback for game events, plays it and keeps a stack of states that governs what is let
 * through. An event is translated, may push states in EventStep, and is then sorted into the
 * waiting list by the filter of the state on top. Update drives the rest: PlayNext moves entries
 * from the waiting list to the played list and records what to suppress, then ExpiryStep may pop a
 * state. Both lists feed CountRecentEvents, which the states ask when deciding on a transition.
 * The lists, clock, stack and suppressions form one struct that is saved and loaded as a whole.
 */
#include "gui/game/FeedbackManager.h"

#include "gui/game/FeedbackState.h"
#include "gui/game/FeedbackTranslation.h"
#include "gui/game/Manager.h"

#include "core/BinarySerializer.h"
#include "core/Exception.h"
#include "core/FileStream.h"
#include "core/FileStreamEx.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"

#include <algorithm>
#include <string>

namespace GGUI {
namespace {

using QN::CFieldInfo;
using Serializer = QN::TReleasePtr<QN::CBinarySerializer>;

constexpr const char* StateFolder = "Data\\Config\\FeedbackStates\\";
constexpr const char* SoundDataFolder = "Data\\Config\\FeedbackEventSoundData\\";

std::unique_ptr<CFeedbackManager>& Instance() {
    static std::unique_ptr<CFeedbackManager> instance;
    return instance;
}

// Both the insertion in QueueFeedback and the sort in LoadFrom use this order, so the two must go
// on sharing it: a binary search with another order would misplace entries.
bool QueueBefore(const SFeedbackQueueEntry& a, const SFeedbackQueueEntry& b) {
    if (a.Priority != b.Priority)
        return a.Priority < b.Priority;
    return a.AppearanceTime < b.AppearanceTime;
}

// The end is inclusive: something that appeared at 10 with a lifetime of 5 has passed at exactly
// 15. A lifetime of 0 has therefore passed at the very moment of appearance.
bool HasPassed(float appearance, float lifeTime, float now) {
    return appearance + lifeTime <= now;
}

Serializer MakeSerializer() {
    return Serializer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
}

std::string FilePath(const char* folder) {
    return std::string(folder) + "\\" + SpeechSystemFileName;
}

}  // namespace

// The serializer is handed nothing but this table, so a member added to the struct is neither
// saved nor loaded until it has an entry here. The nested tables are static because the outer one
// keeps using them after the call.
const CFieldInfo* SFeedbackMemory::GetFieldTable() {
    using Q = SFeedbackMemory::SQueues;
    using I = SFeedbackMemory::SIgnore;
    using S = SFeedbackMemory;
    static const CFieldInfo queues[] = {
        CFieldInfo::Embedded("ToBePlayedData", QN_FIELD_OFFSET(Q, ToBePlayedData), sizeof(SFeedbackQueueEntry),
                             SFeedbackQueueEntry::GetFieldTable(), QN::GetVectorListHandler<SFeedbackQueueEntry>()),
        CFieldInfo::Embedded("PlayedData", QN_FIELD_OFFSET(Q, PlayedData), sizeof(SFeedbackQueueEntry),
                             SFeedbackQueueEntry::GetFieldTable(), QN::GetVectorListHandler<SFeedbackQueueEntry>()),
        CFieldInfo::Member("MaximumLifeTimeOfPlayedSounds", QN_FIELD_OFFSET(Q, MaximumLifeTimeOfPlayedSounds), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    static const CFieldInfo ignore[] = {
        CFieldInfo::Embedded("IgnoreData", QN_FIELD_OFFSET(I, IgnoreData), sizeof(SFeedbackIgnoreEntry),
                             SFeedbackIgnoreEntry::GetFieldTable(), QN::GetVectorListHandler<SFeedbackIgnoreEntry>()),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Memory", QN_FIELD_OFFSET(S, Memory), sizeof(Q), queues),
        CFieldInfo::Member("CurrentTime", QN_FIELD_OFFSET(S, CurrentTime), 4, &QN::FloatFieldHandler),
        CFieldInfo::Embedded("State", QN_FIELD_OFFSET(S, State), sizeof(SFeedbackStateEntry),
                             SFeedbackStateEntry::GetFieldTable(), QN::GetVectorListHandler<SFeedbackStateEntry>()),
        CFieldInfo::Embedded("IgnoreMemory", QN_FIELD_OFFSET(S, IgnoreMemory), sizeof(I), ignore),
        CFieldInfo::End(),
    };
    return table;
}

void CFeedbackManager::Create() {
    if (Instance())
        return;
    try {
        Instance() = std::make_unique<CFeedbackManager>();
    } catch (...) {
        // When the constructor throws, the destructor does not run, so the names it may already
        // have registered are released here before the exception goes on.
        UnloadFeedbackStateIDs();
        UnregisterFeedbackEventNames();
        throw;
    }
}

CFeedbackManager* CFeedbackManager::GetInstance() {
    return Instance().get();
}

void CFeedbackManager::Destroy() {
    Instance().reset();
}

CFeedbackManager::CFeedbackManager() {
    // The order matters: the state files refer to events and states by name, so both name lists
    // have to exist before LoadStates, and the sound data is looked up by the event names.
    RegisterFeedbackEventNames();
    LoadFeedbackStateIDs();
    LoadStates();
    // State 1 becomes the bottom of the stack, entered at time 0. It must be pushed before
    // OnStateChanged, which reads the front entry.
    m_memory.State.push_back({0.0f, 1});
    OnStateChanged();
    LoadSoundData();
    m_enabled = true;
}

CFeedbackManager::~CFeedbackManager() {
    UnloadFeedbackStateIDs();
    UnregisterFeedbackEventNames();
}

void CFeedbackManager::LoadStates() {
    const QN::IIDManager& names = *GetFeedbackStateIDManager();
    // Ids start at 1 and the states are appended in id order, so id n lands at index n - 1.
    // GetState and CurrentState rely on that, which is why no id may be skipped here.
    for (uint32_t id = 1; id < names.GetCount(); ++id) {
        const std::string path = std::string(StateFolder) + names.GetNameByID(id) + ".xml";
        auto state = std::make_unique<CFeedbackState>();
        QN::CFileStreamEx stream;
        stream.Open(path.c_str(), QN::OpenMode::ReadExisting);
        state->Read(stream, path.c_str());
        m_states.push_back(std::move(state));
    }
    if (m_states.front()->GetLifeTime() > 0.0f)
        QN::Log("The base feedback state \"%s\" has a LifeTime of %g s; it never expires.\n", names.GetNameByID(1),
                static_cast<double>(m_states.front()->GetLifeTime()));
}

void CFeedbackManager::LoadSoundData() {
    const QN::IIDManager& names = *GetFeedbackEventIDManager();
    for (uint32_t id = 1; id < names.GetCount(); ++id) {
        const char* name = names.GetNameByID(id);
        // An id without a name gets no list. Skipping is harmless to the lookup because the lists
        // are keyed by id and not by position, unlike the states.
        if (!name)
            continue;
        const std::string path = std::string(SoundDataFolder) + name + ".xml";
        auto list = std::make_unique<SoundFeedback::CSoundList>();
        QN::CFileStreamEx stream;
        stream.Open(path.c_str(), QN::OpenMode::ReadExisting);
        list->Read(stream, path.c_str());
        m_soundData[id] = std::move(list);
    }
}

const CFeedbackState* CFeedbackManager::GetState(uint32_t stateId) const {
    return stateId >= 1 && stateId <= m_states.size() ? m_states[stateId - 1].get() : nullptr;
}

const CFeedbackState& CFeedbackManager::CurrentState() const {
    // The index is not checked. It relies on the stack never being empty, which the constructor,
    // ExpiryStep and IsValid see to, and on the ids in it belonging to loaded states.
    return *m_states[m_memory.State.front().StateType - 1];
}

// Call it after the stack has changed, since it reads the new front. Waiting feedback is dropped
// and recent events are counted from nothing again, while the clock and the suppressions carry on.
void CFeedbackManager::OnStateChanged() {
    m_memory.Memory.ToBePlayedData.clear();
    m_memory.Memory.PlayedData.clear();
    m_memory.Memory.MaximumLifeTimeOfPlayedSounds = CurrentState().GetMaxTransitionDuration();
}

void CFeedbackManager::OnEvent(const QN::CEvent& event) {
    const CManager* manager = CManager::GetExisting();
    SFeedbackEvent feedback;
    if (manager && TranslateFeedbackEvent(event, *manager, feedback))
        QueueFeedback(feedback);
}

void CFeedbackManager::QueueFeedback(const SFeedbackEvent& event) {
    // This comes first because it may change the current state, and the filter asked below has to
    // be the new state's. It also means that the event is not yet in the queue when EventStep
    // counts recent events.
    EventStep(event);
    const CFeedbackState& state = CurrentState();
    if (!state.PassesFilter(event))
        return;
    const SFeedbackFilterData& data = state.FindFilterData(event);
    SFeedbackQueueEntry entry{event, m_memory.CurrentTime, data.LifeTime, data.Priority};
    std::vector<SFeedbackQueueEntry>& queue = m_memory.Memory.ToBePlayedData;
    // The upper bound puts the entry behind those with an equal key. With (priority 1, time 3) and
    // (priority 2, time 1) waiting, a new (priority 1, time 4) goes between them.
    queue.insert(std::upper_bound(queue.begin(), queue.end(), entry, QueueBefore), entry);
}

void CFeedbackManager::EventStep(const SFeedbackEvent& event) {
    const float now = m_memory.CurrentTime;
    // Follows transitions until the state on top has none for this event. A push empties both
    // lists, so from the second round on the count is 0 and a transition goes on only if it asks
    // for 0 events or fewer.
    for (size_t pushes = 0;; ++pushes) {
        const CFeedbackState& state = CurrentState();
        const uint32_t target = state.FindTransition(m_memory.State.front(), event.EventType, *this, now);
        if (target == 0) {
            // Moving the entry's time stamp forward is what prolongs the state: HasExpired
            // measures from it. The increase goes to the state in which the chain ended, not to
            // those passed on the way.
            m_memory.State.front().AppearanceTimeStamp += state.GetLifeTimeIncrease(event.EventType);
            return;
        }
        // With 3 states, three pushes are allowed and a fourth transition is refused. The flag
        // keeps the log to one message for the life of the manager.
        if (pushes == m_states.size()) {
            if (!m_circleLogged)
                QN::Log("The feedback states enter each other in a circle; the chain stops after %zu states.\n",
                        pushes);
            m_circleLogged = true;
            return;
        }
        m_memory.State.insert(m_memory.State.begin(), SFeedbackStateEntry{now, target});
        OnStateChanged();
    }
}

void CFeedbackManager::Update(float realTime) {
    // 0 marks a clock without a starting point, after construction or a load. The first frame then
    // has a delta of 0 instead of the whole real time so far.
    if (m_lastRealTime == 0.0f)
        m_lastRealTime = realTime;
    const float delta = realTime - m_lastRealTime;
    m_lastRealTime = realTime;

    // Switching off or a busy channel holds back PlayNext alone; states still expire and the clock
    // still runs.
    if (!m_memory.Memory.ToBePlayedData.empty() && !(m_sound && m_sound->IsQueueBusy()) && m_enabled)
        PlayNext();
    ExpiryStep();
    // The clock advances last, so playing and expiry in one frame see the same time as the events
    // queued since the previous frame.
    m_memory.CurrentTime += delta;
}

void CFeedbackManager::PlayNext() {
    const float now = m_memory.CurrentTime;
    std::vector<SFeedbackQueueEntry>& queue = m_memory.Memory.ToBePlayedData;
    std::vector<SFeedbackQueueEntry>& played = m_memory.Memory.PlayedData;
    // Cleaned before overdue entries are moved in below, so those stay at least until the next
    // call and can still be counted.
    std::erase_if(played, [now](const SFeedbackQueueEntry& e) { return HasPassed(e.AppearanceTime, e.LifeTime, now); });
    std::vector<SFeedbackQueueEntry> waiting;
    for (const SFeedbackQueueEntry& entry : queue) {
        if (HasPassed(entry.AppearanceTime, entry.LifeTime, now))
            MoveToPlayed(entry);
        else
            waiting.push_back(entry);
    }
    // The entries were copied in order, so the queue remains sorted as QueueFeedback needs it.
    queue = std::move(waiting);
    std::erase_if(m_memory.IgnoreMemory.IgnoreData, [now](const SFeedbackIgnoreEntry& e) {
        return HasPassed(e.AppearanceTime, e.Event.Time, now);
    });

    for (;;) {
        // Takes the most urgent entry that is not suppressed. Suppressed ones stay in the queue
        // and get their turn if the suppression ends before their own lifetime does.
        const auto candidate =
            std::find_if(queue.begin(), queue.end(), [this](const SFeedbackQueueEntry& e) { return !IsIgnored(e.Event); });
        if (candidate == queue.end())
            return;
        // Copied because the erase invalidates the iterator and the entry is still needed below.
        const SFeedbackQueueEntry entry = *candidate;
        queue.erase(candidate);
        const bool playedNow = SoundFeedback::PlayEventSounds(m_soundData, entry.Event, m_sound);
        if (playedNow)
            AddIgnorePatterns(entry);
        // An entry that produced no sound is also used up, but suppresses nothing, and the loop
        // tries the next one. Each round removes an entry, so the loop ends.
        MoveToPlayed(entry);
        if (playedNow)
            return;
    }
}

void CFeedbackManager::MoveToPlayed(const SFeedbackQueueEntry& entry) {
    SFeedbackQueueEntry moved = entry;
    // The addition keeps the entry at least as long as the longest transition window can look
    // back. For an entry from time 10 with LifeTime 5 and a longest window of 30, the window
    // closes after 40 and the entry goes at 45.
    moved.LifeTime += m_memory.Memory.MaximumLifeTimeOfPlayedSounds;
    m_memory.Memory.PlayedData.push_back(moved);
}

bool CFeedbackManager::IsIgnored(const SFeedbackEvent& event) const {
    return std::any_of(m_memory.IgnoreMemory.IgnoreData.begin(), m_memory.IgnoreMemory.IgnoreData.end(),
                       [&](const SFeedbackIgnoreEntry& e) { return Matches(e.Event.Event, event); });
}

void CFeedbackManager::AddIgnorePatterns(const SFeedbackQueueEntry& played) {
    // The entry's own filter data is found again here because a state change empties the queue, so
    // what is waiting was let in by the current state.
    const SFeedbackFilterData& data = CurrentState().FindFilterData(played.Event);
    for (const SFeedbackIgnorePattern& pattern : data.Ignore) {
        // The pattern is copied, so filling in the played event's values leaves the state's data
        // untouched for the next time.
        SFeedbackIgnoreEntry entry{pattern, m_memory.CurrentTime};
        // Below -1: the played event's value in that place; -1 stays a wildcard.
        SFeedbackEvent& copy = entry.Event.Event;
        if (copy.Parameter1 < -1)
            copy.Parameter1 = played.Event.Parameter1;
        if (copy.Parameter2 < -1)
            copy.Parameter2 = played.Event.Parameter2;
        if (copy.Parameter3 < -1)
            copy.Parameter3 = played.Event.Parameter3;
        m_memory.IgnoreMemory.IgnoreData.push_back(entry);
    }
}

void CFeedbackManager::ExpiryStep() {
    std::vector<SFeedbackStateEntry>& stack = m_memory.State;
    const float now = m_memory.CurrentTime;
    // The bottom entry stays whatever its state's lifetime.
    if (stack.size() < 2 || !CurrentState().HasExpired(stack.front(), now))
        return;
    // Time spent under another state does not age the one below. If the lower state was entered at
    // 10 and the upper at 40, popping at 60 moves the lower stamp to 30: its age is 30, as it was
    // at 40.
    stack[1].AppearanceTimeStamp += now - stack.front().AppearanceTimeStamp;
    stack.erase(stack.begin());
    OnStateChanged();
}

uint32_t CFeedbackManager::CountRecentEvents(uint32_t eventType, float duration, float time) const {
    const auto recent = [&](const SFeedbackQueueEntry& e) {
        // The end of the window counts: an event from 10 with a duration of 5 is recent at 15 but
        // no longer at 15.5.
        return e.Event.EventType == eventType && e.AppearanceTime + duration >= time;
    };
    const SFeedbackMemory::SQueues& lists = m_memory.Memory;
    return static_cast<uint32_t>(std::count_if(lists.ToBePlayedData.begin(), lists.ToBePlayedData.end(), recent) +
                                 std::count_if(lists.PlayedData.begin(), lists.PlayedData.end(), recent));
}

bool CFeedbackManager::Save(const char* folder) {
    if (!folder)
        return false;
    const std::string path = FilePath(folder);
    try {
        QN::CFileStream stream;
        stream.Open(path.c_str(), QN::OpenMode::WriteNew);
        SaveTo(stream);
        return true;
    } catch (const QN::CException&) {
        QN::Log("\"%s\" could not be written.\n", path.c_str());
        return false;
    }
}

void CFeedbackManager::SaveTo(QN::IStream& stream) const {
    MakeSerializer()->SerializeStruct(&stream, &m_memory, SFeedbackMemory::GetFieldTable(), 0);
}

bool CFeedbackManager::Load(const char* folder) {
    if (!folder)
        return false;
    const std::string path = FilePath(folder);
    try {
        QN::CFileStream stream;
        stream.Open(path.c_str(), QN::OpenMode::ReadExisting);
        return LoadFrom(stream, path.c_str());
    } catch (const QN::CException&) {
        QN::Log("\"%s\" could not be read.\n", path.c_str());
        return false;
    }
}

bool CFeedbackManager::LoadFrom(QN::IStream& stream, const char* name) {
    // Reading into a local keeps the running memory intact until all checks have passed.
    SFeedbackMemory memory;
    if (stream.GetSize() > MaxSpeechSystemFileSize ||
        !MakeSerializer()->DeserializeStruct(&stream, &memory, SFeedbackMemory::GetFieldTable())) {
        QN::Log("\"%s\" is damaged; the feedback's state is not loaded.\n", name);
        return false;
    }
    if (!IsValid(memory)) {
        QN::Log("\"%s\" names a feedback state or event that is not loaded; the feedback's state is not loaded.\n",
                name);
        return false;
    }
    // The order in the file is not relied on, since QueueFeedback's binary search needs a sorted
    // queue. The stable sort keeps the arrival order of equal keys.
    std::stable_sort(memory.Memory.ToBePlayedData.begin(), memory.Memory.ToBePlayedData.end(), QueueBefore);
    m_memory = std::move(memory);
    // Makes the next Update start afresh, so the time spent loading is not added to the loaded
    // clock.
    m_lastRealTime = 0.0f;
    return true;
}

// The save is untrusted: its ids index the states and name the events.
bool CFeedbackManager::IsValid(const SFeedbackMemory& memory) const {
    const auto knownEvent = [](uint32_t type) { return type >= 1 && type <= FeedbackEventCount; };
    const auto queued = [&](const SFeedbackQueueEntry& e) { return knownEvent(e.Event.EventType); };
    // A pattern of the data may name no event (0); it then matches nothing.
    const auto pattern = [](const SFeedbackIgnoreEntry& e) { return e.Event.Event.EventType <= FeedbackEventCount; };
    const auto state = [this](const SFeedbackStateEntry& e) { return GetState(e.StateType) != nullptr; };
    const SFeedbackMemory::SQueues& lists = memory.Memory;
    // An empty stack is refused because the current state is read from its front without a check.
    return !memory.State.empty() && std::all_of(memory.State.begin(), memory.State.end(), state) &&
           std::all_of(lists.ToBePlayedData.begin(), lists.ToBePlayedData.end(), queued) &&
           std::all_of(lists.PlayedData.begin(), lists.PlayedData.end(), queued) &&
           std::all_of(memory.IgnoreMemory.IgnoreData.begin(), memory.IgnoreMemory.IgnoreData.end(), pattern);
}

}  // namespace GGUI
