#pragma once

namespace QN {
class IIDManager;
}

namespace EGL {

// The id tables that the engine's field types convert names through. The
// type-property databases publish their tables here while they live (and
// clear them when they end); a table that is not published reads every name
// as 0 and writes every id as the empty text. Not owned.
enum class EIDTable {
    EntityTypes,
    EntityCategories,
    EffectTypes,
    TaskLists,  // the names of "TLList.xml"
    Models,
    Animations,
    AnimCategories,
    Sounds,
    Races,
    AmbientSounds,  // the types of "AmbientSounds.xml"
    Count
};

QN::IIDManager* GetIDTable(EIDTable table);
void SetIDTable(EIDTable table, QN::IIDManager* manager);

}  // namespace EGL

namespace EGL {

// The task ids and the principal-task names of the task-list manager; null
// while no manager exists.
QN::IIDManager* GetTaskIDManager();
QN::IIDManager* GetPrincipalTaskIDManager();

}  // namespace EGL
