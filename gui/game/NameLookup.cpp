/*
 * Turns goods, players, entity types and technologies into display text. Goods come from a fixed
 * table, players from a chain of fallbacks, and the other two from an engine or ID manager name
 * passed through DisplayName. The one instance sits in LookupInstance between Create and Destroy;
 * it caches nothing, so a changed string table or player shows at the next call.
 */
#include "gui/game/NameLookup.h"

#include "gui/game/Manager.h"
#include "gui/game/ViewServices.h"

#include "core/IDManager.h"
#include "core/StringTable.h"
#include "logic/interfaces/GLEGUIInterface.h"
#include "logic/interfaces/GLGUIInterface.h"
#include "logic/interfaces/GameLogicAccessors.h"

#include <memory>

namespace GGUI {
namespace {

std::unique_ptr<CNameLookup>& LookupInstance() {
    static std::unique_ptr<CNameLookup> instance;
    return instance;
}

// A good's name: a string-table key when it starts without "!", else the text after it.
const char* const GoodNames[] = {
    nullptr,
    "InGameMessages/GUI_NameMoney",
    "!raw gold",
    "!silver",
    "!raw silver",
    "InGameMessages/GUI_NameStone",
    "!raw stone",
    "InGameMessages/GUI_NameIron",
    "!raw iron",
    "InGameMessages/GUI_NameSulfur",
    "!raw sulfur",
    "InGameMessages/GUI_NameClay",
    "!raw clay",
    "InGameMessages/GUI_NameWood",
    "!raw wood",
    "!weather energy",
    "!knowledge",
    "!faith",
};

// A missing text becomes an empty string, since building a std::string from a null pointer is
// undefined.
std::string TableText(const char* key) {
    const char* text = EGUIX::GetStringTableText(key);
    return text ? text : "";
}

}  // namespace

CNameLookup* CNameLookup::GetInstance() {
    return LookupInstance().get();
}

// A second call keeps the existing instance, so pointers handed out earlier stay valid until
// Destroy.
void CNameLookup::Create() {
    if (!LookupInstance())
        LookupInstance() = std::make_unique<CNameLookup>();
}

void CNameLookup::Destroy() {
    LookupInstance().reset();
}

std::string CNameLookup::GetGoodName(int32_t good) const {
    constexpr int32_t count = static_cast<int32_t>(sizeof GoodNames / sizeof GoodNames[0]);
    // Entry 0 is null and must not be read, so with 18 entries the valid goods are 1 to 17.
    if (good < 1 || good >= count)
        return "<UNKNOWN RESOURCE TYPE NAME>";
    const char* name = GoodNames[good];
    // Good 2, "!raw gold", gives "raw gold" without a lookup; good 1 goes through the string table
    // and is empty when its key has no text.
    return name[0] == '!' ? std::string(name + 1) : TableText(name);
}

std::optional<std::string> CNameLookup::GetPlayerName(int32_t player) const {
    CManager* manager = CManager::GetExisting();
    if (!manager)
        return std::nullopt;
    EGL::IGLEGUIInterface* engine = manager->GetEngineInterface();
    if (!engine || !engine->IsPlayerPresent(player))
        return std::nullopt;
    GGL::IGLGUIInterface* logic = manager->GetGuiInterface();
    std::string raw;
    std::string tableKey;
    // The raw name wins over the key. A key without text falls through to the local user's name
    // instead of returning an empty string.
    if (logic && logic->GetPlayerName(player, raw, tableKey)) {
        if (!raw.empty())
            return raw;
        if (!tableKey.empty()) {
            std::string text = TableText(tableKey.c_str());
            if (!text.empty())
                return text;
        }
    }
    if (player == manager->GetControlledPlayer()) {
        std::string local = manager->GetViewServices().GetLocalUserName();
        if (!local.empty())
            return local;
    }
    return std::nullopt;
}

std::optional<std::string> CNameLookup::GetEntityTypeName(uint32_t type) const {
    CManager* manager = CManager::GetExisting();
    EGL::IGLEGUIInterface* engine = manager ? manager->GetEngineInterface() : nullptr;
    const char* name = engine ? engine->GetEntityTypeName(type) : nullptr;
    if (!name)
        return std::nullopt;
    return DisplayName(name);
}

std::string CNameLookup::GetTechnologyName(uint32_t technology) const {
    QN::IIDManager* ids = GGL::GetTechnologyIDManager();
    const char* name = ids ? ids->GetNameByID(technology) : nullptr;
    return name ? DisplayName(name) : std::string();
}

// The name must not be null, so both callers test it first. An empty table text counts as missing
// and gives the bare name.
std::string CNameLookup::DisplayName(const char* name) {
    const std::string key = std::string("names/") + name;
    const char* text = EGUIX::GetStringTableText(key.c_str());
    return text && text[0] ? text : name;
}

}  // namespace GGUI
