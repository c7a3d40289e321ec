#pragma once

#include "GuiGameFixture.h"

#include "gui/game/GuiProperties.h"
#include "gui/game/ShortMessagesWindowController.h"

#include "core/StringTable.h"
#include "gui/engine/GfxButtonWidget.h"
#include "gui/engine/StaticTextWidget.h"
#include "gui/engine/StaticWidget.h"
#include "gui/engine/WidgetManager.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace GuiGameTest {

// String-table texts by key.
class CTextTable final : public EGUIX::IStringTableAccess {
public:
    const char* GetText(const char* key) override {
        const auto found = texts.find(key);
        return found == texts.end() ? nullptr : found->second.c_str();
    }
    std::map<std::string, std::string> texts;
};

// The game GUI with the short messages' widgets of the in-game screen: the
// list window at (960, 100) of 64 x 548, its 20 buttons, a prototype per
// look whose first material's red value tells it apart, the info window and
// its text (250 x 200); the buttons start hidden. The game is past its start (turn 11); the message texts name
// their key's last word, the formats take one name.
class CShortMessagesTest : public CGuiGameTest {
protected:
    using CWidget = GGUI::CShortMessagesWindowControllerCustomWidget;
    using SMessage = CWidget::SMessage;

    static constexpr const char* Looks[] = {"MilitaryDorvainAttacked", "MilitaryHouseAttacked", "DorvainLeft",
                                            "DorvainAngry", "NewTech", "UpgradePossible", "LimitReached",
                                            "FarmLimitReached", "ResidenceLimitReached", "QuestChanged"};

    void SetUp() override {
        CGuiGameTest::SetUp();
        EGUIX::CWidgetManager::Create();
        Make<EGUIX::CStaticWidget>("ShortMessagesListWindow", {960.0f, 100.0f, 64.0f, 548.0f});
        for (int i = 0; i < CWidget::ButtonCount; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "ShortMessagesListWindowOutputButton%2.2d", i);
            buttons.push_back(Make<EGUIX::CGfxButtonWidget>(name, {0.0f, 0.0f, 64.0f, 48.0f}));
            buttons.back()->SetShown(false);
        }
        for (int look = 0; look < static_cast<int>(std::size(Looks)); ++look) {
            auto* prototype = Make<EGUIX::CGfxButtonWidget>(
                std::string("ShortMessagesListWindowGfxPrototype") + Looks[look], {0.0f, 0.0f, 64.0f, 48.0f});
            for (int material = 0; material < 5; ++material)
                prototype->GetMaterial(material)->color = EGUIX::CColor{look + 1, material, 0, 255};
        }
        outputWindow = Make<EGUIX::CStaticWidget>("ShortMessagesOutputWindow", {700.0f, 0.0f, 250.0f, 200.0f});
        infoString = Make<EGUIX::CStaticTextWidget>("ShortMessagesOutputWindowInfoString", {0.0f, 0.0f, 250.0f, 100.0f});

        for (const char* key : {"newtechnologyresearched", "dorvainangrytaxes", "dorvainangrytoomuchwork",
                                "dorvainangrynowork", "dorvainangrynofood", "dorvainangrynorest", "dorvainleft"})
            texts.texts[std::string("ingamemessages/shortmessage_") + key] = std::string(key) + " %s";
        for (const char* key : {"shortmessage_questchanged", "shortmessage_transactioncomplete",
                                "shortmessage_attractionlimitreached", "shortmessage_buildingattacked",
                                "shortmessage_dorvainattacked", "shortmessage_farmlimitreached",
                                "shortmassage_residencelimitreached", "shortmessage_hqupgradepossible"})
            texts.texts[std::string("ingamemessages/") + key] = key;
        EGUIX::SetStringTableAccess(&texts);
        logic.typeNames[7] = "PU_Serf";
        logic.turn = 11;
        view.now = 0.0;
        widget = std::make_unique<CWidget>();
        widget->Initialize();
    }

    void TearDown() override {
        widget.reset();
        m_widgets.clear();
        EGUIX::SetStringTableAccess(nullptr);
        EGUIX::CWidgetManager::Destroy();
        CGuiGameTest::TearDown();
    }

    template <class T>
    T* Make(const std::string& name, const EGUIX::CRectangle& rectangle) {
        auto made = std::make_unique<T>();
        made->SetName(name.c_str());
        made->SetRectangle(rectangle);
        T* raw = made.get();
        m_widgets.push_back(std::move(made));
        return raw;
    }

    // An entity of the player at a position.
    uint32_t At(float x, float y, int player = 1, bool building = false) {
        SFakeEntity e;
        e.player = player;
        e.person = !building;
        e.building = building;
        e.position = {x, y};
        return logic.Add(e);
    }

    // The kinds of the displayed messages, oldest first.
    std::vector<int32_t> Kinds() const {
        std::vector<int32_t> kinds;
        for (const SMessage& message : widget->GetMessages())
            kinds.push_back(message.kind);
        return kinds;
    }
    // Moves the GUI clock on and runs the per-frame update.
    void UpdateAt(double seconds) {
        view.now = seconds;
        widget->Update();
    }

    CTextTable texts;
    std::unique_ptr<CWidget> widget;
    std::vector<EGUIX::CGfxButtonWidget*> buttons;
    EGUIX::CStaticWidget* outputWindow = nullptr;
    EGUIX::CStaticTextWidget* infoString = nullptr;

private:
    std::vector<std::unique_ptr<EGUIX::CBaseWidget>> m_widgets;
};

}  // namespace GuiGameTest
