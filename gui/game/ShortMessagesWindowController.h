#pragma once

#include "core/Object.h"
#include "gui/engine/ICustomWidget.h"
#include "gui/engine/Rectangle.h"

#include <deque>
#include <string>

namespace QN {
class CEvent;
struct CFieldInfo;
}

namespace EGUIX {
class CBaseWidget;
}

namespace GGUI {

// Turns notable game events of the controlled player into a column of
// message buttons: the 20 buttons "ShortMessagesListWindowOutputButton00"
// to "19" inside "ShortMessagesListWindow", the oldest message at the
// bottom, each button dressed like the prototype of its message's kind.
// Displayed messages live "ShortMessageDisplayTime" seconds of the GUI
// clock; a history that lives "ShortMessageHistoryTime" keeps repeats of
// limits, leaving and angry units, and attacks near a recent one from
// making new messages. The first 10 turns of a game make no limit,
// technology or upgrade messages. Texts come from the string table; a text
// used as a format is checked against its arguments. Widgets missing from the
// screen are skipped. The widget made last is reachable through GetInstance.
class CShortMessagesWindowControllerCustomWidget final : public QN::IObject, public EGUIX::ICustomWidget {
public:
    static constexpr uint32_t ClassId = 0x6E6AE2C6;
    static constexpr int ButtonCount = 20;
    static constexpr float ButtonWidth = 64.0f;
    static constexpr float ButtonHeight = 48.0f;
    static constexpr float MaxStep = 40.0f;
    static constexpr float AttackRadius = 5000.0f;
    static constexpr uint32_t AfterStartTurn = 10;

    // A message; position (0, 0) is none.
    struct SMessage {
        uint32_t id = 0;
        int32_t kind = 0;
        float time = 0.0f;
        float lifetime = 0.0f;  // 0: never expires
        std::string text;
        float x = 0.0f;
        float y = 0.0f;
    };

    CShortMessagesWindowControllerCustomWidget();
    ~CShortMessagesWindowControllerCustomWidget() override;
    CShortMessagesWindowControllerCustomWidget(const CShortMessagesWindowControllerCustomWidget&) = delete;
    CShortMessagesWindowControllerCustomWidget& operator=(const CShortMessagesWindowControllerCustomWidget&) = delete;

    // The widget made last; null once it is gone.
    static CShortMessagesWindowControllerCustomWidget* GetInstance();

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;
    // Copies the rectangle of "ShortMessagesListWindow".
    void Initialize() override;
    void Render(EGUIX::CCustomWidget&, const EGUIX::CRectangle&) override {}
    // The per-frame update event runs Update; never consumes.
    bool HandleEvent(EGUIX::CCustomWidget& widget, const QN::CEvent& event, const QN::CEvent& original) override;

    // A game event as the game GUI manager sees it; makes messages.
    void OnGameEvent(const QN::CEvent& event);
    // Expires, trims to 20 and lays out the buttons.
    void Update();
    // Shows the text of button `index`'s message in the info window; nothing outside 0-19.
    void UpdateInfoString(int32_t index);
    // The left button jumps to the message's place, the right removes it; nothing outside 0-19.
    void ButtonClicked(int32_t index, uint32_t mouseButtons);
    // The last displayed message that had a position; (0, 0) before any.
    void GetLastPosition(float& x, float& y) const;

    const std::deque<SMessage>& GetMessages() const { return m_displayed.messages; }
    const std::deque<SMessage>& GetHistory() const { return m_history.messages; }
    // The id of the message button `index` shows; 0 for none.
    uint32_t GetButtonMessage(int32_t index) const;

    static const QN::CFieldInfo* GetFieldTable();

private:
    struct SList {
        std::deque<SMessage> messages;  // oldest first
        float lastX = 0.0f;
        float lastY = 0.0f;
    };
    struct SButton {
        EGUIX::CBaseWidget* widget = nullptr;
        uint32_t messageId = 0;
    };

    // Appends to the list; a message with a position becomes the list's last position.
    static void Append(SList& list, SMessage message);
    void Display(int32_t kind, std::string text, float x, float y);
    void Remember(int32_t kind, float x, float y);
    bool InHistory(int32_t kind) const;
    bool AttackInHistory(int32_t kind, float x, float y) const;

    void OnTechnology(const QN::CEvent& event);
    void OnAngry(const QN::CEvent& event);
    void OnLeft(const QN::CEvent& event);
    void OnQuest(const QN::CEvent& event);
    void OnTransaction(const QN::CEvent& event);
    void OnAttacked(const QN::CEvent& event);
    // A limit event: after the start a message, always a history entry, unless one is in the history.
    void OnLimit(int32_t kind, const char* key);

    void LookUpButtons();
    void LayOut();
    const SMessage* FindMessage(uint32_t id) const;

    SList m_displayed;
    SList m_history;
    SButton m_buttons[ButtonCount];
    bool m_buttonsLookedUp = false;
    EGUIX::CRectangle m_listWindow{0.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace GGUI
