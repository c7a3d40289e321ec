#pragma once

#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/Quest.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QN {
struct CFieldInfo;
}

namespace GGL {

// One player's quests, always ordered by type (type 0 counts as 1000, so
// untyped quests go last; equal types keep their order). Every change takes
// a notify flag: set, it posts 0x1300B ("FEEDBACK_EVENT_QUEST_CHANGED") with
// the player, the position and the quest id to the global event poster.
// Position arguments may be null for none.
class CQuestList {
public:
    explicit CQuestList(int32_t player = 0) : playerId(player) {}

    // Replaces type, keys and position of the quest of that id (its flags
    // stay) or appends a new one with every flag clear; then re-orders. True.
    bool Add(int32_t id, int32_t type, const char* nameKey, const char* descriptionKey,
             const EGL::C2DVector* position, bool notify);
    bool SetType(int32_t id, int32_t type, bool notify);
    bool SetPosition(int32_t id, const EGL::C2DVector* position, bool notify);
    // An index outside 0-19 stores nothing but still notifies and answers true.
    bool SetSubQuestDoneFlag(int32_t id, int32_t index, bool done, bool notify);
    // Notifies with quest id 0 at (0, 0).
    bool Remove(int32_t id, bool notify);
    SQuest* Find(int32_t id);
    // Appends every id in list order.
    void GetAll(std::vector<int32_t>& ids) const;
    // The per-turn step: nothing to do.
    void Tick() {}

    // "PlayerID", then "Quests" (each "UniqueQuestID", "QuestType",
    // "QuestNameStringTableKey", "QuestDescriptionStringTableKey", "Position"
    // and "SubQuestDoneFlagArray"). The position is saved so that quest
    // markers keep their place across a save.
    static const QN::CFieldInfo* GetFieldTable();

    int32_t playerId = 0;
    std::vector<SQuest> quests;

private:
    void Sort();
    void Notify(const EGL::C2DVector& position, int32_t id, bool notify) const;
};

}  // namespace GGL
