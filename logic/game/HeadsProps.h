#pragma once

#include <cstdint>
#include <vector>

namespace QN {
class IIDManager;
}

namespace GGL {

// The heads and hats of the person units, arranged in head sets. A head set
// is a grid: columns are its heads (column 0 = no head), rows its hats (row 0
// = no hat); the model table holds one model id per (row, column), row-major.
// Filled by the heads database; the id managers are the database's (not
// owned). Lookups out of range answer record 0 or model 0.
class CHeadsProps {
public:
    struct CHeadSet {
        std::vector<int32_t> heads{0};
        std::vector<int32_t> hats{0};
        std::vector<int32_t> models{0};
    };
    struct CHeadRecord {
        uint32_t headSet = 0;
        int32_t column = 0;
    };
    struct CHatRecord {
        uint32_t headSet = 0;
        int32_t row = 0;
    };

    // Numbers the heads and hats within their sets and sizes the model tables.
    void BuildHeadSets();
    // Registers "Heads/" + head name + hat name per (row, column > 0) in the
    // model ids and enters the ids into the model tables; nothing for null.
    void RegisterHeadModels(QN::IIDManager* models);
    // The model of a head of a set with a hat; 0 when nothing fits. With wrap
    // every index from 1 up falls on a head of the set.
    int32_t GetHeadModel(uint32_t headSet, uint32_t head, uint32_t hat, bool wrap) const;

    const CHeadSet& GetHeadSet(uint32_t id) const;
    const CHeadRecord& GetHead(uint32_t id) const;
    const CHatRecord& GetHat(uint32_t id) const;
    // 0 when the column or row is out of range.
    static int32_t GetModel(const CHeadSet& set, uint32_t column, uint32_t row);

    bool ready = false;
    QN::IIDManager* headSetIds = nullptr;
    QN::IIDManager* headIds = nullptr;
    QN::IIDManager* hatIds = nullptr;
    std::vector<CHeadSet> headSets;
    std::vector<CHeadRecord> headRecords;
    std::vector<CHatRecord> hatRecords;

private:
    static void SizeModelTable(CHeadSet& set);
};

}  // namespace GGL
