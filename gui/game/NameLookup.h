#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace GGUI {

// The texts the GUI shows for goods, players, entity types and technologies.
// Entity types and technologies are looked up in the string table under
// "names/<name>", with the bare name when the key has no text. Made and
// destroyed by the game GUI manager; every lookup reads the current state.
class CNameLookup {
public:
    // Null while none exists.
    static CNameLookup* GetInstance();
    static void Create();
    static void Destroy();

    // "<UNKNOWN RESOURCE TYPE NAME>" for a good that has no name.
    std::string GetGoodName(int32_t good) const;
    // The player's name, its name key's text, the local user's name for the
    // controlled player; none without the manager, for an absent player or
    // when all of them are empty.
    std::optional<std::string> GetPlayerName(int32_t player) const;
    // None for a type without a name.
    std::optional<std::string> GetEntityTypeName(uint32_t type) const;
    // Empty for a technology without a name.
    std::string GetTechnologyName(uint32_t technology) const;

    // The text of "names/<name>", else the name.
    static std::string DisplayName(const char* name);
};

}  // namespace GGUI
