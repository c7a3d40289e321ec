/*
 * Stands in for the sessions and the widget screen that window controllers ask about. The two fake
 * sessions answer from public fields, which a test sets before it runs the code under test. The
 * named screen creates real widgets, finds them through the widget manager by name and reads back
 * their state, so a test can compare what a controller wrote.
 */
#pragma once

// Fake sessions and a screen of named widgets for the game's window controllers.

#include "gui/engine/BaseWidget.h"
#include "gui/engine/ButtonWidget.h"
#include "gui/engine/WidgetManager.h"
#include "net/AccessInterface.h"
#include "net/vexlink/AccessInterface.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace GuiGameTest {

// A multiplayer session: players on the host's machine, attached humans
// and humans that left, by player id.
class CFakeNetwork final : public ENetworkX::CAccessInterface {
public:
    int32_t GetNetTick() override { return netTick; }
    int32_t GetGameTicksPerNetTick() override { return netSpeed; }
    bool IsInSync() override { return inSync; }
    uint32_t GetLocalNetworkAddress() override { return address; }
    bool IsHost() override { return host; }
    int32_t GetNumberOfUsers() override { return users; }
    // The three player sets are independent. A player in none of them gets false from all three
    // questions.
    bool IsPlayerOnHost(int32_t p) override { return onHost.count(p) != 0; }
    bool IsHumanAttached(int32_t p) override { return humans.count(p) != 0; }
    bool HasHumanLeft(int32_t p) override { return left.count(p) != 0; }
    bool IsHanging() override { return hanging; }
    // An empty reason counts as no reason: the text is still overwritten, but the result is false.
    bool GetReasonForHanging(std::string& text) override {
        text = reason;
        return !reason.empty();
    }
    // Succeeds even when the text is empty, unlike the reason for hanging.
    bool GetStatisticsText(std::string& text) override {
        text = info;
        return true;
    }
    bool SendMarker(int32_t, float, float) override { return false; }

    int32_t netTick = 0;
    int32_t netSpeed = 0;
    // The session starts in sync, so a test has to clear this to see the case of a lost sync.
    bool inSync = true;
    uint32_t address = 0;
    bool host = false;
    int32_t users = 0;
    std::set<int32_t> onHost;
    std::set<int32_t> humans;
    std::set<int32_t> left;
    bool hanging = false;
    std::string reason;
    std::string info;
};

class CFakeOnline final : public ENetworkVexlink::CAccessInterface {
public:
    bool GetStateText(std::string& text) override {
        text = state;
        return true;
    }
    bool IsLogInStarted() override { return logInStarted; }
    bool IsError() override { return error; }
    // Answers from the field client.
    bool IsInMatch() override { return client; }
    std::string GetAccountName() override { return {}; }

    std::string state;
    bool logInStarted = false;
    bool error = false;
    bool client = false;
};

// Widgets made by name in the widget manager (made here when none exists).
class CNamedScreen {
public:
    // An existing manager is used and left alone. Only one made here is destroyed again.
    CNamedScreen() {
        if (!EGUIX::CWidgetManager::GetInstance()) {
            EGUIX::CWidgetManager::Create();
            m_ownsManager = true;
        }
    }
    ~CNamedScreen() {
        // Members are destroyed after the destructor's body, so without this line the widgets
        // would outlive the manager they are registered with.
        m_widgets.clear();
        if (m_ownsManager)
            EGUIX::CWidgetManager::Destroy();
    }
    // A copy would carry the ownership mark along and destroy the manager a second time.
    CNamedScreen(const CNamedScreen&) = delete;
    CNamedScreen& operator=(const CNamedScreen&) = delete;

    template <class T>
    T* Add(const std::string& name, bool shown = true) {
        // The screen keeps ownership. The returned pointer is valid until the screen is destroyed.
        auto widget = std::make_unique<T>();
        T* raw = widget.get();
        raw->SetName(name.c_str());
        raw->SetShown(shown);
        m_widgets.push_back(std::move(widget));
        return raw;
    }
    EGUIX::CBaseWidget* Get(const std::string& name) const {
        const EGUIX::CWidgetManager* manager = EGUIX::CWidgetManager::GetInstance();
        const uint32_t id = manager->GetWidgetID(name.c_str());
        // Id 0 means that no widget has this name.
        return id ? manager->GetWidget(id) : nullptr;
    }
    // A missing widget counts as hidden, so a check for hidden also passes when the name was never
    // added.
    bool Shown(const std::string& name) const {
        const EGUIX::CBaseWidget* widget = Get(name);
        return widget && widget->IsShown();
    }
    // The name must have been added, since the result of Get is used unchecked. A widget that is
    // no button gives the marker text.
    std::string Action(const std::string& name) const {
        auto* button = static_cast<EGUIX::CButtonWidget*>(Get(name)->CastToIdentifier(EGUIX::CButtonWidget::ClassId));
        return button ? button->ButtonHelper().Action().GetCommand() : "<no button>";
    }
    bool HighLighted(const std::string& name) const {
        auto* button = static_cast<EGUIX::CButtonWidget*>(Get(name)->CastToIdentifier(EGUIX::CButtonWidget::ClassId));
        return button && button->ButtonHelper().IsHighLighted();
    }
    // A widget without text access and one with a null text both read as an empty string. The name
    // itself must exist.
    std::string Text(const std::string& name) const {
        auto* access = static_cast<EGUIX::ITextAccess*>(Get(name)->CastToIdentifier(EGUIX::ITextAccess::InterfaceId));
        const char* text = access ? access->GetText() : nullptr;
        return text ? text : "";
    }

private:
    bool m_ownsManager = false;
    std::vector<std::unique_ptr<EGUIX::CBaseWidget>> m_widgets;
};

}  // namespace GuiGameTest
