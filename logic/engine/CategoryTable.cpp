/*
 * Turns the category lists of the entity types around into one map shared by the whole process,
 * which a rebuild refills from scratch.
 */
#include "logic/engine/CategoryTable.h"

#include "core/IDManager.h"
#include "logic/engine/EntityProps.h"

#include <map>

namespace EGL {

namespace {

std::map<uint32_t, std::vector<uint32_t>>& Table() {
    static std::map<uint32_t, std::vector<uint32_t>> table;
    return table;
}

}  // namespace

void RebuildCategoryTable(const CGLEEntitiesProps* props) {
    auto& table = Table();
    table.clear();
    if (!props)
        return;
    const QN::IIDManager* types = props->GetEntityTypeIDs();
    const uint32_t count = types ? types->GetCount() : props->GetCount();
    // Id 0 is skipped and count is exclusive: a count of 3 visits types 1 and 2.
    for (uint32_t type = 1; type < count; ++type) {
        const CGLEEntityProps* typeProps = props->GetProps(type);
        if (!typeProps)
            continue;
        for (uint32_t category : typeProps->categories)
            table[category].push_back(type);
    }
}

// The reference points into the shared map, so it must not be kept across a rebuild, which
// destroys the lists.
const std::vector<uint32_t>& GetCategoryEntityTypes(uint32_t category) {
    static const std::vector<uint32_t> none;
    const auto& table = Table();
    const auto found = table.find(category);
    return found != table.end() ? found->second : none;
}

}  // namespace EGL
