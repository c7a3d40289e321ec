#pragma once

#include "GuiGameFixture.h"
#include "OnScreenFakes.h"

#include "gui/game/OnScreenInformationWidget.h"

#include "core/IDManager.h"

#include <memory>

namespace GuiGameTest {

// The game GUI with the on-screen information over the screen view and the
// fake logic; the entity types are 1 "PU_Worker" and 2 "PU_Serf". Player 1 is
// controlled.
class COnScreenTest : public CGuiGameTest {
protected:
    void SetUp() override {
        CGuiGameTest::SetUp();
        m_types = QN::CIDManagerEx::Create();
        m_types->AddID("PU_Worker", 1);
        m_types->AddID("PU_Serf", 2);
        widget = std::make_unique<GGUI::C3DOnScreenInformationCustomWidget>(m_types);
        renderer = &widget->GetRenderer();
        manager->SetViewServices(&screen);
    }
    void TearDown() override {
        widget.reset();
        m_types->Release();
        CGuiGameTest::TearDown();
    }

    // An entity on screen at world (x, y) whose record the test fills; answers its record.
    GGUI::SOnScreenRecord& Put(uint32_t id, float x = 500.0f, float y = 600.0f, int32_t player = 1) {
        screen.onScreen.push_back({id, x, y, 0.0f});
        GGUI::SOnScreenRecord& record = fake.records[id];
        record.info.entityId = id;
        record.player = player;
        return record;
    }
    // A unit at world (500, 600): its information at pixel (500, 400).
    GGUI::SOnScreenRecord& Unit(uint32_t id, int32_t player = 1) {
        GGUI::SOnScreenRecord& record = Put(id, 500.0f, 600.0f, player);
        record.hasUnit = true;
        record.info.healthFraction = 1.0f;
        return record;
    }
    // A building at world (500, 900): its information at pixel (500, 300).
    GGUI::SOnScreenRecord& House(uint32_t id, int32_t player = 1) {
        GGUI::SOnScreenRecord& record = Put(id, 500.0f, 900.0f, player);
        record.hasBuilding = true;
        record.buildingId = id;
        record.buildingPlayer = player;
        record.info.healthFraction = 1.0f;
        record.info.sizeValue = 600.0f;
        return record;
    }
    // One frame at a time; answers the names of what it drew (the canvas keeps the rest).
    std::vector<std::string> Frame(double seconds = 0.0) {
        screen.now = seconds;
        canvas.drawn.clear();
        widget->RenderFrame(*manager, fake, canvas);
        return canvas.Names();
    }

    CScreenView screen;
    CFakeOnScreenLogic fake;
    GGUI::COnScreenRenderer* renderer = nullptr;
    CRecordingCanvas canvas{renderer};
    std::unique_ptr<GGUI::C3DOnScreenInformationCustomWidget> widget;

private:
    QN::CIDManagerEx* m_types = nullptr;
};

}  // namespace GuiGameTest
