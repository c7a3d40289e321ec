#pragma once

#include "logic/entities/ExperienceTables.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace GGL {

class CExperienceTable;

inline constexpr int32_t SoldierClassCount = 7;

// "Sword", "Bow", "Spear", "LightCavalry", "HeavyCavalry", "Cannon", "Rifle"; "" out of range.
const char* GetSoldierClassName(int32_t index);
// "Data\Config\Experience" + class name + ".xml"; "" out of range.
std::string GetExperienceFileName(int32_t index);
// Players 1 to 8 give 0 to 7, any other id 0.
int32_t PlayerIDToIndex(int32_t playerId);

// The game's experience tables, one per soldier class in class order. They
// are read once, by the first unit whose values need them; a file that is
// missing or malformed ends the loading (the tables read before it stay),
// and the loading is not tried again.
class CExperienceStore final : public IExperienceTables {
public:
    CExperienceStore();
    ~CExperienceStore() override;

    // The store the game uses; it serves the entity profiles.
    static CExperienceStore& Instance();

    void LoadAll();
    void Clear();
    bool IsLoaded() const { return m_loaded; }
    // The table of the class; null when it was not loaded.
    const CExperienceTable* GetTable(int32_t classIndex) const;
    size_t TableCount() const { return m_tables.size(); }

    void EnsureLoaded() override;
    const CExperienceLevel* GetLevel(int32_t classIndex, int32_t level) override;

private:
    std::vector<std::unique_ptr<CExperienceTable>> m_tables;
    bool m_loaded = false;
};

}  // namespace GGL
