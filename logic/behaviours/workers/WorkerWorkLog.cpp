/*
 * Counts the workers' steps in a static map that lasts as long as the program, and writes a line
 * only for the first and each hundredth step of a key.
 */
#include "logic/behaviours/workers/WorkerWorkLog.h"

#include "core/IDManager.h"
#include "core/Log.h"
#include "logic/engine/Entity.h"
#include "logic/engine/GameLogic.h"
#include "logic/interfaces/EngineIDManagers.h"

#include <map>
#include <tuple>

namespace GGL {

namespace {

constexpr uint32_t LogEvery = 100;

// Falls back to "?" for a missing table, an unknown type or an empty name.
const char* TypeName(uint32_t type) {
    const QN::IIDManager* types = EGL::GetIDTable(EGL::EIDTable::EntityTypes);
    const char* name = types ? types->GetNameByID(type) : nullptr;
    return name && *name ? name : "?";
}

}  // namespace

void LogWorkStep(const EGL::CGLEEntity& worker, const char* what, uint32_t buildingType) {
    // Counts per player, worker type and kind of work (the callers' literals);
    // the log is all they change.
    static std::map<std::tuple<int32_t, uint32_t, const char*>, uint32_t> counts;
    // A new key starts at 0. The text is compared by address, not by content.
    uint32_t& count = counts[{worker.GetPlayer(), worker.GetType(), what}];
    ++count;
    if (count != 1 && count % LogEvery != 0)
        return;
    const EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    // "st" fits only 1; the other counts that get here are multiples of 100, so "th" is right for
    // them.
    QN::Log("Workers: player %d's %s %s at %s (%u%s, turn %u).\n", static_cast<int>(worker.GetPlayer()),
            TypeName(worker.GetType()), what, TypeName(buildingType), static_cast<unsigned>(count),
            count == 1 ? "st" : "th", world ? static_cast<unsigned>(world->GetCurrentTurn()) : 0u);
}

}  // namespace GGL
