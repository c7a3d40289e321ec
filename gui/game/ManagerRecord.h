#pragma once

#include "gui/game/EntitySelection.h"

#include "core/FieldTable.h"

#include <cstdint>
#include <vector>

namespace GGUI {

// "Manager.bin": the manager's watch values and its selection, written with
// the binary object format by this field table, in this order:
// "PopulationLimitReached" (bool), "FarmLimitReached", "ResidenceLimitReached",
// "LastLogicTun", "HQState" (unsigned 32-bit), and "Selection" holding the
// list "Entity" of records {"EntityID" (unsigned 32-bit), "IsVisualMarker" (bool)}.
struct SManagerRecord {
    bool populationLimitReached = false;
    uint32_t farmLimitReached = 0;
    uint32_t residenceLimitReached = 0;
    uint32_t lastLogicTurn = 0;
    uint32_t hqState = 0;
    struct SSelection {
        std::vector<CEntitySelection::SEntry> entries;
    } selection;

    static const QN::CFieldInfo* GetFieldTable();
};

// The file's name in a save folder.
inline constexpr const char* ManagerFileName = "Manager.bin";
// A longer file is refused before it is read.
inline constexpr uint32_t MaxManagerFileSize = 1u << 20;

}  // namespace GGUI
