/*
 * Keeps one player's quests in a vector ordered by type and, when the caller asks for it, posts an
 * event about a change. The changing methods look the quest up by id, alter it, sort again where
 * the type may have changed, and end in Notify. Sorting, adding and removing move the entries, so
 * a pointer from Find is good only until the next of these.
 */
#include "logic/game/QuestList.h"

#include "core/FieldTable.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <algorithm>

namespace GGL {

namespace {

// Untyped quests sort after every typed one.
int32_t SortKey(const SQuest& quest) {
    // Types 3, 0 and 1 are ordered 1, 3, 0. The key of 1000 keeps untyped quests last as long as
    // types stay below it.
    return quest.questType == 0 ? 1000 : quest.questType;
}

EGL::C2DVector PositionOrNone(const EGL::C2DVector* position) {
    return position ? *position : EGL::C2DVector{};
}

}  // namespace

// An id already in the list is overwritten, not added twice, and its sub-quest flags stay as they
// were.
bool CQuestList::Add(int32_t id, int32_t type, const char* nameKey, const char* descriptionKey,
                     const EGL::C2DVector* position, bool notify) {
    SQuest* quest = Find(id);
    if (!quest) {
        quest = &quests.emplace_back();
        quest->uniqueQuestId = id;
    }
    quest->questType = type;
    quest->questNameStringTableKey = nameKey ? nameKey : "";
    quest->questDescriptionStringTableKey = descriptionKey ? descriptionKey : "";
    quest->position = PositionOrNone(position);
    Sort();
    // Uses the argument, not the quest: after Sort the pointer may refer to another entry.
    Notify(PositionOrNone(position), id, notify);
    return true;
}

bool CQuestList::SetType(int32_t id, int32_t type, bool notify) {
    SQuest* quest = Find(id);
    if (!quest)
        return false;
    quest->questType = type;
    // Copied before sorting for the same reason. With A of type 1 ahead of B of type 2, giving A
    // type 3 swaps them, and the pointer would then read B's position.
    const EGL::C2DVector position = quest->position;
    Sort();
    Notify(position, id, notify);
    return true;
}

bool CQuestList::SetPosition(int32_t id, const EGL::C2DVector* position, bool notify) {
    SQuest* quest = Find(id);
    if (!quest)
        return false;
    // Position plays no part in the order, so no sort is needed and the pointer stays good for
    // Notify.
    quest->position = PositionOrNone(position);
    Notify(quest->position, id, notify);
    return true;
}

bool CQuestList::SetSubQuestDoneFlag(int32_t id, int32_t index, bool done, bool notify) {
    SQuest* quest = Find(id);
    if (!quest)
        return false;
    // An index outside the array changes no flag, but the event is still posted and the answer is
    // true. The test for negatives must precede the cast, which would turn -1 into a huge index.
    if (index >= 0 && index < static_cast<int32_t>(SQuest::SubQuestCount))
        quest->subQuestDoneFlags[static_cast<size_t>(index)] = done;
    Notify(quest->position, id, notify);
    return true;
}

bool CQuestList::Remove(int32_t id, bool notify) {
    const auto it =
        std::find_if(quests.begin(), quests.end(), [id](const SQuest& quest) { return quest.uniqueQuestId == id; });
    if (it == quests.end())
        return false;
    quests.erase(it);
    // The quest is gone, so the event carries id 0 and a default position.
    Notify({}, 0, notify);
    return true;
}

SQuest* CQuestList::Find(int32_t id) {
    for (SQuest& quest : quests)
        if (quest.uniqueQuestId == id)
            return &quest;
    return nullptr;
}

void CQuestList::GetAll(std::vector<int32_t>& ids) const {
    for (const SQuest& quest : quests)
        ids.push_back(quest.uniqueQuestId);
}

void CQuestList::Sort() {
    // A stable merge sort: equal types keep the order in which they were added or re-typed.
    std::stable_sort(quests.begin(), quests.end(),
                     [](const SQuest& a, const SQuest& b) { return SortKey(a) < SortKey(b); });
}

void CQuestList::Notify(const EGL::C2DVector& position, int32_t id, bool notify) const {
    if (!notify)
        return;
    EGL::CGlobalEventPoster::GetInstance().Post(
        CFeedbackEventPlayerIDMapPositionInteger(FeedbackEvents::QuestChanged, playerId, position, id));
}

const QN::CFieldInfo* CQuestList::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo quest[] = {
        CFieldInfo::Member("UniqueQuestID", QN_FIELD_OFFSET(SQuest, uniqueQuestId), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("QuestType", QN_FIELD_OFFSET(SQuest, questType), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("QuestNameStringTableKey", QN_FIELD_OFFSET(SQuest, questNameStringTableKey),
                           sizeof(std::string), &QN::StdStringFieldHandler),
        CFieldInfo::Member("QuestDescriptionStringTableKey", QN_FIELD_OFFSET(SQuest, questDescriptionStringTableKey),
                           sizeof(std::string), &QN::StdStringFieldHandler),
        CFieldInfo::Embedded("Position", QN_FIELD_OFFSET(SQuest, position), sizeof(EGL::C2DVector),
                             EGL::GetPositionFieldTable()),
        CFieldInfo::Member("SubQuestDoneFlagArray", QN_FIELD_OFFSET(SQuest, subQuestDoneFlags), 1,
                           &QN::BoolFieldHandler, decltype(SQuest::subQuestDoneFlags)::ListHandler()),
        CFieldInfo::End(),
    };
    // The size given for the quests is that of one entry; the list handler deals with the vector
    // around them, using the entry table above.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(CQuestList, playerId), 4, &QN::IntFieldHandler),
        CFieldInfo::Embedded("Quests", QN_FIELD_OFFSET(CQuestList, quests), sizeof(SQuest), quest,
                             QN::GetVectorListHandler<SQuest>()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL
