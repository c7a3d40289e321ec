/*
 * Turns the controlled player's quest list into the contents of the quest window. One widget
 * refreshes the rows on each time update and gives every title an action that stores the quest's
 * id in a user variable. The other reads that variable back from the widget named
 * "QuestWindowController" and draws the chosen quest's description. The variable is the sole link
 * between the two, and both query the game logic anew each time, so neither holds quest data
 * between frames.
 */
#include "gui/game/QuestWindowController.h"

#include "gui/game/Manager.h"
#include "gui/game/NamedWidgets.h"

#include "core/ClassFactory.h"
#include "core/Event.h"
#include "core/FieldTable.h"
#include "core/StringTable.h"
#include "gui/engine/BaseWidget.h"
#include "gui/engine/GuiEvents.h"
#include "gui/engine/Rectangle.h"
#include "gui/engine/Renderer.h"
#include "gui/engine/StaticTextWidget.h"
#include "gui/engine/WidgetStringHelper.h"
#include "logic/interfaces/GLGUIInterface.h"

namespace GGUI {
namespace {

using NamedWidgets::Name;

constexpr int32_t RowCount = 8;
constexpr int32_t DoneGrey = 160;

// The controlled player's quests; none without the manager or a list.
std::vector<GGL::SQuest> OwnQuests() {
    std::vector<GGL::SQuest> quests;
    CManager* manager = CManager::GetExisting();
    if (GGL::IGLGUIInterface* logic = manager ? manager->GetGuiInterface() : nullptr)
        logic->GetQuests(manager->GetControlledPlayer(), quests);
    return quests;
}

// The controlled player's quest of that id; false when there is none.
bool OwnQuest(int32_t id, GGL::SQuest& quest) {
    CManager* manager = CManager::GetExisting();
    GGL::IGLGUIInterface* logic = manager ? manager->GetGuiInterface() : nullptr;
    return logic && logic->GetQuest(manager->GetControlledPlayer(), id, quest);
}

// Taking an ICustomWidget pointer matters: the conversion from the class happens at the call, so
// the void pointer handed out addresses the interface part and not the start of the object.
void* AsCustomWidget(EGUIX::ICustomWidget* widget, uint32_t interfaceId) {
    return interfaceId == EGUIX::ICustomWidget::InterfaceId ? widget : nullptr;
}

}  // namespace

void* CQuestWindowControllerCustomWidget::CastToIdentifier(uint32_t interfaceId) {
    return AsCustomWidget(this, interfaceId);
}

bool CQuestWindowControllerCustomWidget::HandleEvent(EGUIX::CCustomWidget&, const QN::CEvent& event,
                                                     const QN::CEvent&) {
    if (event.GetEventType() == EGUIX::EventUpdateTime)
        UpdateRows();
    else if (event.GetEventType() == EGUIX::EventShown)
        NamedWidgets::SetText("QuestWindowInfoWidget", "");
    return false;
}

void CQuestWindowControllerCustomWidget::UpdateRows() const {
    const std::vector<GGL::SQuest> quests = OwnQuests();
    const size_t count = quests.size();
    for (int32_t row = 1; row <= RowCount; ++row) {
        // Row numbers are padded to two digits, so row 3 is "QuestWindowQuest03". The first row
        // missing from the window ends the filling, so rows have to be numbered without gaps.
        const std::string rowName = Name("QuestWindowQuest%2.2d", row);
        if (!NamedWidgets::Find(rowName))
            return;
        // With five quests rows 1 to 5 are shown and 6 to 8 hidden; this test also keeps the index
        // row - 1 below inside the list.
        const bool listed = static_cast<size_t>(row) <= count;
        NamedWidgets::Show(rowName, listed);
        if (!listed)
            continue;
        const GGL::SQuest& quest = quests[row - 1];
        const std::string title = Name("QuestWindowQuest%2.2dName", row);
        NamedWidgets::SetTextOfKey(title, quest.questNameStringTableKey);
        // The click runs as a script command. For widget 40 and quest 7 it reads
        // "XGUIEng.SetBaseWidgetUserVariable(40,0,7)", and variable 0 is the one Describe reads.
        NamedWidgets::SetAction(title, Name("XGUIEng.SetBaseWidgetUserVariable(%d,%d,%d)",
                                            static_cast<int>(GetWidgetID()), 0, quest.uniqueQuestId));
        // Type 3 looks for the icon "QuestWindowQuestStatusPrototype03"; a type without a
        // prototype widget takes the icon of number 00.
        std::string prototype = Name("QuestWindowQuestStatusPrototype%2.2d", quest.questType);
        if (!NamedWidgets::Find(prototype))
            prototype = "QuestWindowQuestStatusPrototype00";
        NamedWidgets::CopyMaterial(prototype, Name("QuestWindowQuest%2.2dStatus", row));
    }
}

const QN::CFieldInfo* CQuestWindowControllerCustomWidget::GetFieldTable() {
    static const QN::CFieldInfo table[] = {QN::CFieldInfo::End()};
    return table;
}

void* CQuestWindowQuestOutputCustomWidget::CastToIdentifier(uint32_t interfaceId) {
    return AsCustomWidget(this, interfaceId);
}

void CQuestWindowQuestOutputCustomWidget::Render(EGUIX::CCustomWidget&, const EGUIX::CRectangle& absolute) {
    SDescription description;
    EGUIX::CRenderer* renderer = EGUIX::GetRenderer();
    // Describe comes first in the test, so a stale selection is cleared even when there is no
    // renderer.
    if (!Describe(description) || !renderer)
        return;
    renderer->RenderText(description.text.c_str(), description.font, true, absolute.x, absolute.y,
                         absolute.x + absolute.w, &description.color, &description.customColors, 0.0f);
}

bool CQuestWindowQuestOutputCustomWidget::Describe(SDescription& description) {
    EGUIX::CBaseWidget* controller = NamedWidgets::Find("QuestWindowController");
    // Zero means that nothing is selected, which is also the answer when the controller widget is
    // missing.
    const int32_t selected = controller ? controller->GetUserVariable(0) : 0;
    if (selected == 0)
        return false;
    GGL::SQuest quest;
    if (!OwnQuest(selected, quest)) {
        // The controller exists here, since a selection other than 0 can only have come from it.
        // Resetting the variable spares later frames the failed lookup.
        controller->SetUserVariable(0, 0);
        return false;
    }
    auto* background = QN::CastByClassId<EGUIX::CStaticTextWidget>(NamedWidgets::Find("QuestWindowQuestOutputBG"));
    if (!background)
        return false;
    // For types 2 and 12 the base itself is grey, so the whole text is grey whatever the sub-quest
    // flags say.
    const int32_t base = quest.questType == 2 || quest.questType == 12 ? DoneGrey : 255;
    const char* text = EGUIX::GetStringTableText(quest.questDescriptionStringTableKey.c_str());
    // A key without an entry in the string table is drawn as it stands.
    description.text = text ? text : quest.questDescriptionStringTableKey;
    description.font = background->GetStringHelper()->font.fontId;
    description.color = {base, base, base, 255};
    for (uint32_t n = 0; n < GGL::SQuest::SubQuestCount; ++n) {
        // With a white base and only flag 3 set, custom colour 3 becomes 160,160,160 and the
        // others stay 255,255,255.
        const int32_t c = quest.subQuestDoneFlags[n] ? DoneGrey : base;
        description.customColors[static_cast<int32_t>(n)] = {c, c, c, 255};
    }
    return true;
}

const QN::CFieldInfo* CQuestWindowQuestOutputCustomWidget::GetFieldTable() {
    static const QN::CFieldInfo table[] = {QN::CFieldInfo::End()};
    return table;
}

QN_REGISTER_CLASS(GGUI::CQuestWindowControllerCustomWidget);
QN_REGISTER_CLASS(GGUI::CQuestWindowQuestOutputCustomWidget);

}  // namespace GGUI
