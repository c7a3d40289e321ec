/*
 * Turns feedback events into short messages, shown as a column of buttons with a text window
 * beside them. OnGameEvent hands each event to a handler, which checks that it concerns the
 * controlled player where the event says so, and then displays a message. Two lists share one
 * entry type: the displayed messages feed the buttons, while the history has no text and exists to
 * hold back repeats. Both lose their entries by age in Update, which runs on each time update and
 * then lays out the buttons. Hovering and clicking find their message through the id stored in the
 * button.
 */
#include "gui/game/ShortMessagesWindowController.h"

#include "gui/game/GuiProperties.h"
#include "gui/game/Manager.h"
#include "gui/game/NameLookup.h"
#include "gui/game/NotesWindowController.h"
#include "gui/game/ViewServices.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/StringTable.h"
#include "core/TextFormat.h"
#include "gui/engine/BaseWidget.h"
#include "gui/engine/GuiEvents.h"
#include "gui/engine/Material.h"
#include "gui/engine/WidgetInterfaces.h"
#include "gui/engine/WidgetManager.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/GLEGUIInterface.h"
#include "logic/interfaces/GLGUIInterface.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/TechnologyResearchedEvent.h"
#include "logic/interfaces/events/EngineFeedbackIds.h"
#include "logic/interfaces/events/GameFeedbackIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <algorithm>
#include <cstdio>

namespace GGUI {
namespace {

// The instance constructed last. It is not owned here.
CShortMessagesWindowControllerCustomWidget* s_shortMessages = nullptr;
uint32_t s_nextMessageId = 0;

// The kind selects the look of the button and is also what the history compares. Reasons 2 to 5 of
// UnitAngry have no names of their own: reason 3 is kind 4 + 3 - 1 = 6.
enum EMessageKind : int32_t {
    UnitAttacked = 1,
    BuildingAttacked = 2,
    UnitLeft = 3,
    UnitAngry = 4,  // 4-8 by reason 1-5
    NewTechnology = 9,
    UpgradePossible = 10,
    AttractionLimit = 11,
    FarmLimit = 12,
    ResidenceLimit = 13,
    QuestChanged = 14,
    TransactionComplete = 15,
};

constexpr int32_t MessageStateAngry = 3;
constexpr int PrototypeMaterials = 5;
// Coordinates this close to zero on both axes stand for "no position".
constexpr double NoMessagePosition = 1e-10;

// Indexed by reason - 1, so the order must follow the reasons, and the length must match the range
// OnAngry lets through.
const char* const AngryKeys[] = {
    "ingamemessages/shortmessage_dorvainangrytaxes",  "ingamemessages/shortmessage_dorvainangrytoomuchwork",
    "ingamemessages/shortmessage_dorvainangrynowork", "ingamemessages/shortmessage_dorvainangrynofood",
    "ingamemessages/shortmessage_dorvainangrynorest",
};

EGUIX::CBaseWidget* NamedWidget(const char* name) {
    EGUIX::CWidgetManager* widgets = EGUIX::CWidgetManager::GetInstance();
    return widgets ? widgets->GetWidget(widgets->GetWidgetID(name)) : nullptr;
}

// The interface id and the type of the cast both come from T, which keeps the void pointer and its
// type together. A null widget, or one without the interface, gives null.
template <class T>
T* WidgetAccess(EGUIX::CBaseWidget* widget) {
    return widget ? static_cast<T*>(widget->CastToIdentifier(T::InterfaceId)) : nullptr;
}

// The look of a message kind's buttons.
const char* PrototypeOf(int32_t kind) {
    switch (kind) {
    case UnitAttacked: return "ShortMessagesListWindowGfxPrototypeMilitaryDorvainAttacked";
    case BuildingAttacked: return "ShortMessagesListWindowGfxPrototypeMilitaryHouseAttacked";
    case UnitLeft: return "ShortMessagesListWindowGfxPrototypeDorvainLeft";
    case UnitAngry:
    case UnitAngry + 1:
    case UnitAngry + 2:
    case UnitAngry + 3:
    case UnitAngry + 4: return "ShortMessagesListWindowGfxPrototypeDorvainAngry";
    case UpgradePossible: return "ShortMessagesListWindowGfxPrototypeUpgradePossible";
    case AttractionLimit: return "ShortMessagesListWindowGfxPrototypeLimitReached";
    case FarmLimit: return "ShortMessagesListWindowGfxPrototypeFarmLimitReached";
    case ResidenceLimit: return "ShortMessagesListWindowGfxPrototypeResidenceLimitReached";
    case QuestChanged:
    case TransactionComplete: return "ShortMessagesListWindowGfxPrototypeQuestChanged";
    // NewTechnology has no case of its own and gets its look here.
    default: return "ShortMessagesListWindowGfxPrototypeNewTech";
    }
}

// One coordinate away from zero is enough: (0, 500) is a position, (0, 0) is not.
bool MessageHasPosition(float x, float y) {
    return !(x > -NoMessagePosition && x < NoMessagePosition && y > -NoMessagePosition && y < NoMessagePosition);
}

// A missing key gives an empty text, so a message can still appear as a button without words.
std::string MessageText(const char* key) {
    const char* text = EGUIX::GetStringTableText(key);
    return text ? text : "";
}

// The key's text with one name put in; the text comes from the data and is checked, never trusted as a format.
std::string MessageFormatWith(const char* key, const std::string& name) {
    return QN::CTextFormat::Format(MessageText(key), {QN::CFormatArgument(name)});
}

std::string MessageTypeName(uint32_t type) {
    const CNameLookup* names = CNameLookup::GetInstance();
    return names ? names->GetEntityTypeName(type).value_or(std::string()) : std::string();
}

std::string MessageTechnologyName(uint32_t technology) {
    const CNameLookup* names = CNameLookup::GetInstance();
    return names ? names->GetTechnologyName(technology) : std::string();
}

// What the rules of the messages ask of the game GUI: the controlled player,
// the engine's entities and turn.
struct SMessageContext {
    // Looked up anew for each event, so nothing here outlives the manager. Without a manager the
    // engine is null too, and all the questions below answer false.
    CManager* manager = CManager::GetExisting();
    EGL::IGLEGUIInterface* engine = manager ? manager->GetEngineInterface() : nullptr;

    bool LocalPlayer(int32_t player) const { return manager && player == manager->GetControlledPlayer(); }
    // The id is checked for validity before its player is asked for. A true answer also proves
    // that the manager exists, on which some handlers rely.
    bool LocalEntity(uint32_t id) const {
        return engine && engine->IsEntityIDValid(id) && LocalPlayer(engine->GetEntityPlayer(id));
    }
    bool AfterStart() const { return engine && engine->GetCurrentTurn() > CShortMessagesWindowControllerCustomWidget::AfterStartTurn; }
    // False when the engine knows no position, or only the invalid one.
    bool Position(uint32_t id, float& x, float& y) const {
        float orientation = 0.0f;
        x = 0.0f;
        y = 0.0f;
        return engine && engine->GetEntityPosition(id, x, y, orientation) && MessageHasPosition(x, y);
    }
};

float MessageDisplayTime() {
    const CGuiProperties* properties = CGuiProperties::GetInstance();
    return properties ? properties->shortMessageDisplayTime : CGuiProperties::DefaultDisplayTime;
}

float MessageHistoryTime() {
    const CGuiProperties* properties = CGuiProperties::GetInstance();
    return properties ? properties->shortMessageHistoryTime : CGuiProperties::DefaultHistoryTime;
}

// Texture, its coordinates and the colour are taken over; whatever else the target's material
// holds stays as it was. A material missing on either side is skipped.
void CopyPrototypeMaterial(EGUIX::IMaterialAccess& from, EGUIX::IMaterialAccess& to, int32_t index) {
    const EGUIX::CMaterial* source = from.GetMaterial(index);
    EGUIX::CMaterial* target = to.GetMaterial(index);
    if (!source || !target)
        return;
    target->texture = source->texture;
    target->textureCoordinates = source->textureCoordinates;
    target->color = source->color;
}

void ExpireMessages(std::deque<CShortMessagesWindowControllerCustomWidget::SMessage>& messages, float now) {
    std::erase_if(messages, [now](const CShortMessagesWindowControllerCustomWidget::SMessage& message) {
        // A lifetime of 0 never runs out. A message from second 100 with a lifetime of 10 is still
        // kept at 110 and goes at the first update after that.
        return message.lifetime != 0.0f && now > message.time + message.lifetime;
    });
}

}  // namespace

CShortMessagesWindowControllerCustomWidget::CShortMessagesWindowControllerCustomWidget() {
    s_shortMessages = this;
}

CShortMessagesWindowControllerCustomWidget::~CShortMessagesWindowControllerCustomWidget() {
    // A newer instance may already have taken the place, and the end of an older one must not
    // remove it.
    if (s_shortMessages == this)
        s_shortMessages = nullptr;
}

CShortMessagesWindowControllerCustomWidget* CShortMessagesWindowControllerCustomWidget::GetInstance() {
    return s_shortMessages;
}

void* CShortMessagesWindowControllerCustomWidget::CastToIdentifier(uint32_t interfaceId) {
    if (interfaceId == EGUIX::ICustomWidget::InterfaceId)
        return static_cast<EGUIX::ICustomWidget*>(this);
    return nullptr;
}

void CShortMessagesWindowControllerCustomWidget::Initialize() {
    // The rectangle is copied, so a later move of the list window is not noticed. Without the
    // window it keeps its old value, and a height of 0 makes LookUpButtons try again.
    if (const EGUIX::CBaseWidget* list = NamedWidget("ShortMessagesListWindow"))
        m_listWindow = list->GetRectangle();
}

bool CShortMessagesWindowControllerCustomWidget::HandleEvent(EGUIX::CCustomWidget&, const QN::CEvent& event,
                                                             const QN::CEvent&) {
    if (event.GetEventType() == EGUIX::EventUpdateTime)
        Update();
    return false;
}

void CShortMessagesWindowControllerCustomWidget::Append(SList& list, SMessage message) {
    // Messages without a position leave the last one alone, so jumping to the latest event still
    // works after, say, a limit message.
    if (MessageHasPosition(message.x, message.y)) {
        list.lastX = message.x;
        list.lastY = message.y;
    }
    list.messages.push_back(std::move(message));
}

// The lifetime is read from the properties when the message is made; a later change of the setting
// affects new messages only.
void CShortMessagesWindowControllerCustomWidget::Display(int32_t kind, std::string text, float x, float y) {
    Append(m_displayed, {s_nextMessageId++, kind, GuiSeconds(), MessageDisplayTime(), std::move(text), x, y});
}

// Makes no button. For as long as the entry lives it silences messages of its kind, so the history
// time sets how soon the same warning may return.
void CShortMessagesWindowControllerCustomWidget::Remember(int32_t kind, float x, float y) {
    Append(m_history, {s_nextMessageId++, kind, GuiSeconds(), MessageHistoryTime(), std::string(), x, y});
}

bool CShortMessagesWindowControllerCustomWidget::InHistory(int32_t kind) const {
    return std::any_of(m_history.messages.begin(), m_history.messages.end(),
                       [kind](const SMessage& entry) { return entry.kind == kind; });
}

// Repeats are judged by kind and place: a unit attacked near a remembered attack on a building is
// still reported, and so is one farther away than the radius. Both sides are squared, which saves
// the root, and the border counts as near.
bool CShortMessagesWindowControllerCustomWidget::AttackInHistory(int32_t kind, float x, float y) const {
    return std::any_of(m_history.messages.begin(), m_history.messages.end(), [=](const SMessage& entry) {
        const float dx = entry.x - x;
        const float dy = entry.y - y;
        return entry.kind == kind && dx * dx + dy * dy <= AttackRadius * AttackRadius;
    });
}

void CShortMessagesWindowControllerCustomWidget::OnGameEvent(const QN::CEvent& event) {
    switch (event.GetEventType()) {
    case GGL::FeedbackEvents::TechnologyResearched: OnTechnology(event); break;
    case GGL::FeedbackEvents::Grievance: OnAngry(event); break;
    case GGL::FeedbackEvents::LeftSettlement: OnLeft(event); break;
    case GGL::FeedbackEvents::QuestChanged: OnQuest(event); break;
    case GGL::FeedbackEvents::TransactionComplete: OnTransaction(event); break;
    case EGL::FeedbackEvents::EntityHurt: OnAttacked(event); break;
    case GGL::FeedbackEvents::PopulationLimitReached: {
        // The interface lookup is called on a non-const object here; the event itself is only
        // read.
        auto& object = const_cast<QN::CEvent&>(event);
        const auto* player =
            static_cast<EGL::IEventPlayerID*>(object.CastToIdentifier(EGL::IEventPlayerID::InterfaceId));
        if (player && SMessageContext().LocalPlayer(static_cast<int32_t>(player->GetPlayerID())))
            OnLimit(AttractionLimit, "ingamemessages/shortmessage_attractionlimitreached");
        break;
    }
    case GGL::GameFeedbackEvents::FarmLimitReached:
        OnLimit(FarmLimit, "ingamemessages/shortmessage_farmlimitreached");
        break;
    case GGL::GameFeedbackEvents::ResidenceLimitReached:
        OnLimit(ResidenceLimit, "ingamemessages/shortmassage_residencelimitreached");
        break;
    case GGL::GameFeedbackEvents::Headquarters2Possible:
    case GGL::GameFeedbackEvents::Headquarters3Possible:
        // The position comes with the event and not from an entity. The history is not asked, so
        // each such event after the start phase gives a message.
        if (const auto* at = QN::CastByClassId<EGL::CEventPosition>(&event); at && SMessageContext().AfterStart())
            Display(UpgradePossible, MessageText("ingamemessages/shortmessage_hqupgradepossible"), at->GetPosition().x,
                    at->GetPosition().y);
        break;
    default: break;
    }
}

void CShortMessagesWindowControllerCustomWidget::OnTechnology(const QN::CEvent& event) {
    const auto* researched = QN::CastByClassId<GGL::CNetEventEventTechnologyPlayerIDAndEntityID>(&event);
    const SMessageContext context;
    if (!researched || !context.LocalPlayer(researched->playerId) || !context.AfterStart())
        return;
    float x = 0.0f;
    float y = 0.0f;
    // The result is ignored on purpose of showing the message either way: without a known position
    // it appears but offers no place to jump to.
    context.Position(researched->entityId, x, y);
    Display(NewTechnology,
            MessageFormatWith("ingamemessages/shortmessage_newtechnologyresearched", MessageTechnologyName(researched->technologyType)),
            x, y);
}

void CShortMessagesWindowControllerCustomWidget::OnAngry(const QN::CEvent& event) {
    const auto* angry = QN::CastByClassId<EGL::CNetEventEntityIDAnd3Integer>(&event);
    // Other states and reasons outside 1 to 5 are dropped before the reason is used as an index
    // into AngryKeys.
    if (!angry || angry->value2 != MessageStateAngry || angry->value3 < 1 || angry->value3 > 5)
        return;
    const SMessageContext context;
    const int32_t kind = UnitAngry + angry->value3 - 1;
    float x = 0.0f;
    float y = 0.0f;
    // The history is asked by reason and not by place, so a second worker angry for the same
    // reason is silent until the entry expires, while another reason is reported at once.
    if (!context.LocalEntity(angry->entityId) || !context.Position(angry->entityId, x, y) || InHistory(kind))
        return;
    // Reason 4 gives kind 7 and the key at index 3, the one for missing food. The name put into
    // the text comes from the type in value1.
    Display(kind, MessageFormatWith(AngryKeys[angry->value3 - 1], MessageTypeName(static_cast<uint32_t>(angry->value1))), x, y);
    Remember(kind, x, y);
}

void CShortMessagesWindowControllerCustomWidget::OnLeft(const QN::CEvent& event) {
    const auto* left = QN::CastByClassId<EGL::CNetEventEntityIDAndInteger>(&event);
    const SMessageContext context;
    float x = 0.0f;
    float y = 0.0f;
    // The entity must still be valid and have a position when the event is handled, otherwise
    // nothing is shown. One message covers all who leave while the history entry lasts.
    if (!left || !context.LocalEntity(left->entityId) || !context.Position(left->entityId, x, y) ||
        InHistory(UnitLeft))
        return;
    Display(UnitLeft, MessageFormatWith("ingamemessages/shortmessage_dorvainleft", MessageTypeName(static_cast<uint32_t>(left->value))),
            x, y);
    Remember(UnitLeft, x, y);
}

void CShortMessagesWindowControllerCustomWidget::OnQuest(const QN::CEvent& event) {
    const auto* quest = QN::CastByClassId<GGL::CFeedbackEventPlayerIDMapPositionInteger>(&event);
    const SMessageContext context;
    if (!quest || !context.LocalPlayer(quest->playerId))
        return;
    std::string text = MessageText("ingamemessages/shortmessage_questchanged");
    // The manager needs no test of its own: LocalPlayer has just answered true, which it cannot do
    // without one.
    GGL::IGLGUIInterface* logic = context.manager->GetGuiInterface();
    GGL::SQuest entry;
    // An id of 0 or a quest the logic does not know leaves the general text alone. A title that is
    // found goes on a second line in brackets.
    if (logic && quest->value != 0 && logic->GetQuest(quest->playerId, quest->value, entry)) {
        const std::string title = MessageText(entry.questNameStringTableKey.c_str());
        if (!title.empty())
            text += "\n   (" + title + ")";
    }
    Display(QuestChanged, std::move(text), quest->position.x, quest->position.y);
}

void CShortMessagesWindowControllerCustomWidget::OnTransaction(const QN::CEvent& event) {
    const auto* done = QN::CastByClassId<EGL::CNetEventEntityID>(&event);
    const SMessageContext context;
    if (!done || !context.LocalEntity(done->entityId))
        return;
    float x = 0.0f;
    float y = 0.0f;
    // As with technologies, an unknown position does not hold the message back.
    context.Position(done->entityId, x, y);
    Display(TransactionComplete, MessageText("ingamemessages/shortmessage_transactioncomplete"), x, y);
}

void CShortMessagesWindowControllerCustomWidget::OnAttacked(const QN::CEvent& event) {
    const auto* hurt = QN::CastByClassId<EGL::CNetEventEntityIDAndInteger>(&event);
    const SMessageContext context;
    float x = 0.0f;
    float y = 0.0f;
    if (!hurt || !context.LocalEntity(hurt->entityId) || !context.Position(hurt->entityId, x, y))
        return;
    // LocalEntity being true means that the manager exists. Without the logic interface the victim
    // counts as a unit.
    GGL::IGLGUIInterface* logic = context.manager->GetGuiInterface();
    const int32_t kind = logic && logic->IsBuilding(hurt->entityId) ? BuildingAttacked : UnitAttacked;
    // A held back attack does not renew the history entry, so a long fight is reported again each
    // time the old entry has expired.
    if (AttackInHistory(kind, x, y))
        return;
    Display(kind,
            MessageText(kind == BuildingAttacked ? "ingamemessages/shortmessage_buildingattacked"
                                          : "ingamemessages/shortmessage_dorvainattacked"),
            x, y);
    Remember(kind, x, y);
}

void CShortMessagesWindowControllerCustomWidget::OnLimit(int32_t kind, const char* key) {
    if (InHistory(kind))
        return;
    // A limit reached during the start phase is remembered but not shown, so it stays quiet even
    // after that phase until the history entry expires.
    if (SMessageContext().AfterStart())
        Display(kind, MessageText(key), 0.0f, 0.0f);
    Remember(kind, 0.0f, 0.0f);
}

// The order matters: buttons are looked up before they are placed, and expired messages go before
// the surplus is cut, so that a live message is not dropped in favour of dead ones. The time is
// read once and holds for both lists.
void CShortMessagesWindowControllerCustomWidget::Update() {
    LookUpButtons();
    const float now = GuiSeconds();
    ExpireMessages(m_history.messages, now);
    ExpireMessages(m_displayed.messages, now);
    // New messages are added at the back, so the front is the oldest and goes first when there are
    // more messages than buttons.
    while (m_displayed.messages.size() > ButtonCount)
        m_displayed.messages.pop_front();
    LayOut();
}

void CShortMessagesWindowControllerCustomWidget::LookUpButtons() {
    // The lookup runs once, at the first update. The widget pointers are kept from then on, and a
    // button that was missing stays null, which the users of the array test for.
    if (m_buttonsLookedUp)
        return;
    m_buttonsLookedUp = true;
    // A list window made after this widget was not there for Initialize.
    if (m_listWindow.h == 0.0f)
        Initialize();
    for (int index = 0; index < ButtonCount; ++index) {
        char name[64];
        std::snprintf(name, sizeof name, "ShortMessagesListWindowOutputButton%2.2d", index);
        m_buttons[index].widget = NamedWidget(name);
    }
}

void CShortMessagesWindowControllerCustomWidget::LayOut() {
    const size_t count = m_displayed.messages.size();
    // The buttons share the height left over by one button, but are never farther apart than
    // MaxStep. In a list 300 high with buttons of 40, 13 messages get 260 / 13 = 20 each if
    // MaxStep allows it, and overlap. The zero case avoids a division by zero.
    const float step = count == 0 ? 0.0f : std::min((m_listWindow.h - ButtonHeight) / static_cast<float>(count), MaxStep);
    // The oldest message sits at the end of the list window and each newer one a step closer to
    // its start. In the example above they run from 260 down to 20, so none leaves the window.
    float y = m_listWindow.h - ButtonHeight;
    for (size_t index = 0; index < ButtonCount; ++index) {
        SButton& button = m_buttons[index];
        if (index >= count) {
            button.messageId = 0;
            if (button.widget)
                button.widget->SetShown(false);
            continue;
        }
        const SMessage& message = m_displayed.messages[index];
        if (button.messageId != message.id) {
            button.messageId = message.id;
            // Messages move on to other buttons when older ones disappear, so a button takes its
            // look from the prototype of the kind it now carries. Without material access on
            // either side the loop does not start.
            auto* from = WidgetAccess<EGUIX::IMaterialAccess>(NamedWidget(PrototypeOf(message.kind)));
            auto* to = WidgetAccess<EGUIX::IMaterialAccess>(button.widget);
            for (int32_t material = 0; from && to && material < PrototypeMaterials; ++material)
                CopyPrototypeMaterial(*from, *to, material);
        }
        // A missing button widget still uses up its step, so the others keep their places.
        if (button.widget) {
            button.widget->SetShown(true);
            button.widget->SetPositionAndSize(0.0f, y, ButtonWidth, ButtonHeight);
        }
        y -= step;
    }
}

// The pointer leads into the list of displayed messages and is valid only until that list changes.
const CShortMessagesWindowControllerCustomWidget::SMessage* CShortMessagesWindowControllerCustomWidget::FindMessage(
    uint32_t id) const {
    if (id == 0)
        return nullptr;
    const auto found = std::find_if(m_displayed.messages.begin(), m_displayed.messages.end(),
                                    [id](const SMessage& message) { return message.id == id; });
    return found == m_displayed.messages.end() ? nullptr : &*found;
}

uint32_t CShortMessagesWindowControllerCustomWidget::GetButtonMessage(int32_t index) const {
    return index >= 0 && index < ButtonCount ? m_buttons[index].messageId : 0;
}

// Puts the text of the button's message into the output window and moves the window level with the
// button. When the message has gone in the meantime the text is emptied.
void CShortMessagesWindowControllerCustomWidget::UpdateInfoString(int32_t index) {
    if (index < 0 || index >= ButtonCount)
        return;
    const SMessage* message = FindMessage(m_buttons[index].messageId);
    if (auto* info = WidgetAccess<EGUIX::ITextAccess>(NamedWidget("ShortMessagesOutputWindowInfoString")))
        info->SetText(message ? message->text.c_str() : "", true);
    EGUIX::CBaseWidget* window = NamedWidget("ShortMessagesOutputWindow");
    const EGUIX::CBaseWidget* button = m_buttons[index].widget;
    if (!window || !button)
        return;
    const EGUIX::CRectangle& own = window->GetRectangle();
    // The window may not reach past the end of the list. With the list at 100, 300 high, and a
    // window of 80, the limit is 320, so a button at 340 puts it at 320 and one at 200 at 200.
    const float y = std::min(button->GetRectangle().y, m_listWindow.y + m_listWindow.h - own.h);
    window->SetPositionAndSize(own.x, y, own.w, own.h);
}

void CShortMessagesWindowControllerCustomWidget::ButtonClicked(int32_t index, uint32_t mouseButtons) {
    if (index < 0 || index >= ButtonCount)
        return;
    const uint32_t id = m_buttons[index].messageId;
    const SMessage* message = FindMessage(id);
    if (!message)
        return;
    CManager* manager = CManager::GetExisting();
    // Bit 0x1 moves the camera to the message's place, bit 0x2 removes the message; with both set
    // both happen. The camera comes first because the message pointer is no longer valid after the
    // removal, which is also why the id was copied.
    if ((mouseButtons & 0x1) && manager && MessageHasPosition(message->x, message->y))
        manager->GetViewServices().LookAt(message->x, message->y);
    // The buttons are not rearranged here; the next update closes the gap.
    if (mouseButtons & 0x2)
        std::erase_if(m_displayed.messages, [id](const SMessage& entry) { return entry.id == id; });
}

// The place of the latest displayed message that had one, even when that message has expired or
// been removed. The history keeps its own last position, which is not used here.
void CShortMessagesWindowControllerCustomWidget::GetLastPosition(float& x, float& y) const {
    x = m_displayed.lastX;
    y = m_displayed.lastY;
}

const QN::CFieldInfo* CShortMessagesWindowControllerCustomWidget::GetFieldTable() {
    static const QN::CFieldInfo table[] = {QN::CFieldInfo::End()};
    return table;
}

QN_REGISTER_CLASS(GGUI::CShortMessagesWindowControllerCustomWidget);

}  // namespace GGUI
