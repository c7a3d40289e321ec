#pragma once

#include "core/Object.h"
#include "gui/engine/Color.h"
#include "gui/engine/ICustomWidget.h"

#include <cstdint>
#include <string>

namespace QN {
struct CFieldInfo;
}

namespace GGUI {

// Fills the quest window's rows once a frame with the controlled player's
// first eight quests: the title as a button that selects the quest (base
// user variable 0 of the hosting widget) and an icon for the quest's type.
// Draws nothing.
class CQuestWindowControllerCustomWidget final : public QN::IObject, public EGUIX::ICustomWidget {
public:
    static constexpr uint32_t ClassId = 0xEDF05506;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;
    void Render(EGUIX::CCustomWidget&, const EGUIX::CRectangle&) override {}
    // The per-frame update fills the rows; being shown empties "QuestWindowInfoWidget". Never consumes.
    bool HandleEvent(EGUIX::CCustomWidget& widget, const QN::CEvent& event, const QN::CEvent& original) override;

    void UpdateRows() const;

    static const QN::CFieldInfo* GetFieldTable();
};

// Draws the description of the quest selected in "QuestWindowController"
// in the font of "QuestWindowQuestOutputBG"; the text's custom colours 0-19
// turn grey once their sub-quest is done.
class CQuestWindowQuestOutputCustomWidget final : public QN::IObject, public EGUIX::ICustomWidget {
public:
    static constexpr uint32_t ClassId = 0x7E0B4136;

    // What one frame draws.
    struct SDescription {
        std::string text;
        uint32_t font = 0;
        EGUIX::CColor color;
        EGUIX::CCustomColorTable customColors;
    };

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;
    void Render(EGUIX::CCustomWidget& widget, const EGUIX::CRectangle& absolute) override;

    // False when nothing is drawn; clears the selection of a quest the player no longer has.
    static bool Describe(SDescription& description);

    static const QN::CFieldInfo* GetFieldTable();
};

}  // namespace GGUI
