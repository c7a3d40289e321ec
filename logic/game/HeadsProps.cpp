#include "logic/game/HeadsProps.h"

#include "core/IDManager.h"

#include <algorithm>
#include <string>

namespace GGL {

namespace {

constexpr size_t MaxModelName = 1023;

}  // namespace

void CHeadsProps::SizeModelTable(CHeadSet& set) {
    set.models.resize(std::max<size_t>(1, set.heads.size() * set.hats.size()), 0);
}

void CHeadsProps::BuildHeadSets() {
    ready = true;
    const uint32_t setCount = headSetIds ? std::max<uint32_t>(1, headSetIds->GetCount()) : 1;
    headSets.assign(setCount, CHeadSet{});
    for (size_t h = 1; h < headRecords.size(); ++h) {
        const uint32_t s = headRecords[h].headSet;
        if (s > 0 && s < headSets.size()) {
            headRecords[h].column = static_cast<int32_t>(headSets[s].heads.size());
            headSets[s].heads.push_back(static_cast<int32_t>(h));
        }
    }
    for (size_t t = 1; t < hatRecords.size(); ++t) {
        const uint32_t s = hatRecords[t].headSet;
        if (s > 0 && s < headSets.size()) {
            hatRecords[t].row = static_cast<int32_t>(headSets[s].hats.size());
            headSets[s].hats.push_back(static_cast<int32_t>(t));
        }
    }
    for (size_t s = 1; s < headSets.size(); ++s)
        SizeModelTable(headSets[s]);
}

void CHeadsProps::RegisterHeadModels(QN::IIDManager* models) {
    if (!models)
        return;
    for (size_t s = 1; s < headSets.size(); ++s) {
        CHeadSet& set = headSets[s];
        SizeModelTable(set);
        for (size_t r = 0; r < set.hats.size(); ++r) {
            for (size_t c = 1; c < set.heads.size(); ++c) {
                const char* head = headIds ? headIds->GetNameByID(static_cast<uint32_t>(set.heads[c])) : nullptr;
                if (!head)
                    continue;
                const char* hat = hatIds ? hatIds->GetNameByID(static_cast<uint32_t>(set.hats[r])) : nullptr;
                std::string name = std::string("Heads/") + head + (hat ? hat : "");
                if (name.size() > MaxModelName)
                    name.resize(MaxModelName);
                set.models[r * set.heads.size() + c] = static_cast<int32_t>(models->AddID(name.c_str(), 0));
            }
        }
    }
}

int32_t CHeadsProps::GetHeadModel(uint32_t headSet, uint32_t head, uint32_t hat, bool wrap) const {
    if (head == 0)
        return 0;
    const CHeadSet& set = GetHeadSet(headSet);
    const uint32_t n = static_cast<uint32_t>(set.heads.size());
    if (n < 2)
        return 0;
    if (wrap)
        head = (head - 1) % (n - 1) + 1;
    if (head >= n)
        return 0;
    const int32_t headId = set.heads[head];
    if (headId == 0 || GetHead(static_cast<uint32_t>(headId)).headSet != headSet)
        return 0;
    uint32_t row = 0;
    if (hat != 0 && GetHat(hat).headSet == headSet)
        row = static_cast<uint32_t>(GetHat(hat).row);
    return GetModel(set, head, row);
}

const CHeadsProps::CHeadSet& CHeadsProps::GetHeadSet(uint32_t id) const {
    static const CHeadSet none;
    if (id < headSets.size())
        return headSets[id];
    return headSets.empty() ? none : headSets[0];
}

const CHeadsProps::CHeadRecord& CHeadsProps::GetHead(uint32_t id) const {
    static const CHeadRecord none;
    if (id < headRecords.size())
        return headRecords[id];
    return headRecords.empty() ? none : headRecords[0];
}

const CHeadsProps::CHatRecord& CHeadsProps::GetHat(uint32_t id) const {
    static const CHatRecord none;
    if (id < hatRecords.size())
        return hatRecords[id];
    return hatRecords.empty() ? none : hatRecords[0];
}

int32_t CHeadsProps::GetModel(const CHeadSet& set, uint32_t column, uint32_t row) {
    if (column >= set.heads.size() || row >= set.hats.size())
        return 0;
    const size_t index = row * set.heads.size() + column;
    return index < set.models.size() ? set.models[index] : 0;
}

}  // namespace GGL
