/*
 * Stores the tributes offered to one player as a plain vector, searched linearly by id. Add looks
 * an id up before appending, which keeps ids unique and the order of first adding intact. Pointers
 * handed out by Find point into the vector, so they hold only until the next Add or Remove.
 */
#include "logic/game/TributeList.h"

#include "core/FieldTable.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"

#include <algorithm>

namespace GGL {

bool CTributeList::Add(int32_t id, const CResourceRecord& costs, int32_t ownerEntity, int32_t offeringPlayer,
                       const char* offerKey) {
    STribute* tribute = Find(id);
    if (!tribute) {
        // Appending may move the whole vector, so pointers from earlier Find calls must not be
        // used after this.
        tribute = &tributes.emplace_back();
        tribute->uniqueTributeId = id;
    }
    tribute->costs = costs;
    tribute->ownerEntityId = ownerEntity;
    tribute->offeringPlayerId = offeringPlayer;
    // A std::string must not be assigned a null pointer, so a missing key is stored as an empty
    // one.
    tribute->offerStringTableKey = offerKey ? offerKey : "";
    return true;
}

bool CTributeList::Remove(int32_t id) {
    const auto it = std::find_if(tributes.begin(), tributes.end(),
                                 [id](const STribute& tribute) { return tribute.uniqueTributeId == id; });
    if (it == tributes.end())
        return false;
    // Later tributes move down one place, which keeps their order but shifts what pointers to them
    // refer to.
    tributes.erase(it);
    return true;
}

STribute* CTributeList::Find(int32_t id) {
    for (STribute& tribute : tributes)
        if (tribute.uniqueTributeId == id)
            return &tribute;
    return nullptr;
}

const STribute* CTributeList::Find(int32_t id) const {
    return const_cast<CTributeList*>(this)->Find(id);
}

void CTributeList::GetAll(std::vector<int32_t>& ids) const {
    // The caller's vector is not cleared: given 7 and a list of 1 and 2, it ends as 7, 1, 2.
    for (const STribute& tribute : tributes)
        ids.push_back(tribute.uniqueTributeId);
}

const QN::CFieldInfo* CTributeList::GetFieldTable() {
    using QN::CFieldInfo;
    // Static because the list's table below refers to it and callers keep using both after the
    // return. The costs bring their own field table, so their layout is described in one place.
    static const CFieldInfo tribute[] = {
        CFieldInfo::Member("UniqueTributeID", QN_FIELD_OFFSET(STribute, uniqueTributeId), 4, &QN::IntFieldHandler),
        CFieldInfo::Embedded("Costs", QN_FIELD_OFFSET(STribute, costs), sizeof(CResourceRecord),
                             CResourceRecord::GetFieldTable()),
        CFieldInfo::Member("OwnerEntityID", QN_FIELD_OFFSET(STribute, ownerEntityId), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("OfferingPlayerID", QN_FIELD_OFFSET(STribute, offeringPlayerId), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("OfferStringTableKey", QN_FIELD_OFFSET(STribute, offerStringTableKey), sizeof(std::string),
                           &QN::StdStringFieldHandler),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(CTributeList, playerId), 4, &QN::IntFieldHandler),
        CFieldInfo::Embedded("Tributes", QN_FIELD_OFFSET(CTributeList, tributes), sizeof(STribute), tribute,
                             QN::GetVectorListHandler<STribute>()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL
