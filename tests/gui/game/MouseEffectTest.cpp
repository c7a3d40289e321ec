/*
 * Checks the mouse effect first alone, with a model and draw call that only record, and then
 * driven by the GUI manager through OnEvent, Update and RenderCursor. Posted events give the
 * effect its mouse position, an update passes that on to the model, and a render draws the model
 * and, with the software cursor on, one atlas cell. The tests read the outcome from SModelLog and
 * the draws list. The model holds the log by reference, so the log has to outlive its use.
 */
#include "GuiGameFixture.h"

#include "gui/game/MouseEffect.h"

#include "gui/engine/Rectangle.h"
#include "gui/game/MouseCursorAppearance.h"

namespace GuiGameTest {
namespace {

// Notes what the effect model is told.
struct SModelLog {
    std::vector<std::array<float, 3>> moves;
    std::vector<float> steps;
    int renders = 0;
};

class CFakeModel final : public GGUI::IMouseEffectModel {
public:
    explicit CFakeModel(SModelLog& log) : m_log(log) {}
    void MoveTo(float x, float y, float z) override { m_log.moves.push_back({x, y, z}); }
    void Advance(float step) override { m_log.steps.push_back(step); }
    void Render() override { ++m_log.renders; }

private:
    SModelLog& m_log;
};

// Draws into a list; its atlas exists unless told otherwise.
class CTestEffect final : public GGUI::CMouseEffect {
public:
    explicit CTestEffect(SModelLog& log) : CMouseEffect(std::make_unique<CFakeModel>(log)) {}

    struct SDraw {
        EGUIX::CRectangle cell;
        EGUIX::CRectangle screen;
    };
    std::vector<SDraw> draws;
    bool atlasExists = true;
    int atlasReads = 0;

protected:
    RwTexture* ReadCursorTexture() override {
        ++atlasReads;
        // The pointer only has to be non-null: DrawCursor below ignores the texture.
        return atlasExists ? reinterpret_cast<RwTexture*>(&m_atlas) : nullptr;
    }
    void DrawCursor(RwTexture*, const EGUIX::CRectangle& cell, const EGUIX::CRectangle& screen) override {
        draws.push_back({cell, screen});
    }

private:
    int m_atlas = 0;
};

QN::CMouseEvent MouseAt(int32_t x, int32_t y) {
    return QN::CMouseEvent(QN::EventMouseMove, 0, 0, x, y, 0);
}

// Index 9 in rows of eight is column 1, row 1. A cell is 1/8 wide and 1/4 high, so it starts at
// 0.125, 0.25. The hot spot 4, 6 is taken off the mouse position 300, 200, which puts the cursor's
// corner at 296, 194.
TEST(MouseEffectTest, CursorIndexNineDrawsAtlasCellOneOneAtTheMouseLessTheHotSpot) {
    SModelLog log;
    CTestEffect effect(log);
    effect.EnableSoftwareCursor(true);
    ASSERT_TRUE(effect.IsSoftwareCursorOn());
    effect.SetCursorIndex(9);
    effect.SetHotspot(9, 4, 6);
    effect.PostEvent(MouseAt(300, 200));
    effect.Render(1.0f);
    ASSERT_EQ(effect.draws.size(), 1u);
    const EGUIX::CRectangle& cell = effect.draws[0].cell;
    EXPECT_EQ(cell.x, 0.125f);
    EXPECT_EQ(cell.y, 0.25f);
    EXPECT_EQ(cell.w, 0.125f);
    EXPECT_EQ(cell.h, 0.25f);
    const EGUIX::CRectangle& screen = effect.draws[0].screen;
    EXPECT_EQ(screen.x, 296.0f);
    EXPECT_EQ(screen.y, 194.0f);
    EXPECT_EQ(screen.w, 32.0f);
    EXPECT_EQ(screen.h, 32.0f);
    EXPECT_EQ(log.renders, 1);
}

TEST(MouseEffectTest, TheAtlasCellsRunEightToARow) {
    // Covers both sides of a row break and both ends of the atlas: 7 is the last column of row 0
    // (7/8 = 0.875), 8 starts row 1, and 31 is column 7 of row 3. Eighths and quarters are exact
    // in binary, so comparing floats for equality works.
    const std::tuple<uint32_t, float, float> rows[] = {{0, 0.0f, 0.0f}, {7, 0.875f, 0.0f}, {8, 0.0f, 0.25f},
                                                       {31, 0.875f, 0.75f}};
    for (const auto& [index, x, y] : rows) {
        EXPECT_EQ(GGUI::CMouseEffect::CellOf(index).x, x) << index;
        EXPECT_EQ(GGUI::CMouseEffect::CellOf(index).y, y) << index;
    }
}

TEST(MouseEffectTest, IndicesOfThirtyTwoAndAboveAreIgnored) {
    SModelLog log;
    CTestEffect effect(log);
    effect.SetCursorIndex(5);
    effect.SetCursorIndex(32);
    EXPECT_EQ(effect.GetCursorIndex(), 5u);
    effect.SetCursorIndex(0xFFFFFFFFu);
    EXPECT_EQ(effect.GetCursorIndex(), 5u);
    // The first call must be dropped and the second kept, so index 31 draws at 10 - 1 = 9 and 10 -
    // 2 = 8.
    effect.SetHotspot(32, 9, 9);
    effect.SetHotspot(31, 1, 2);
    effect.SetCursorIndex(31);
    effect.EnableSoftwareCursor(true);
    effect.PostEvent(MouseAt(10, 10));
    effect.Render(0.0f);
    ASSERT_EQ(effect.draws.size(), 1u);
    EXPECT_EQ(effect.draws[0].screen.x, 9.0f);
    EXPECT_EQ(effect.draws[0].screen.y, 8.0f);
}

TEST(MouseEffectTest, TheFirstUpdateMovesTheEffectWithoutAdvancingTheParticles) {
    SModelLog log;
    CTestEffect effect(log);
    effect.PostEvent(MouseAt(40, 50));
    // There is no earlier time to measure a step from yet; counting from zero would throw the
    // particles 10 seconds ahead. The position is still sent, with 200 as z.
    effect.Update(10.0f);
    ASSERT_EQ(log.moves.size(), 1u);
    EXPECT_EQ(log.moves[0], (std::array<float, 3>{40.0f, 50.0f, 200.0f}));
    EXPECT_TRUE(log.steps.empty());
    effect.Update(10.25f);
    EXPECT_EQ(log.steps, std::vector<float>{0.25f});
    EXPECT_EQ(log.moves.size(), 2u);
}

// A failed read is tried again at the next switch-on, while a found atlas is kept: one read fails,
// one succeeds, and switching off and on again adds none, which makes 2.
TEST(MouseEffectTest, TheAtlasIsReadOnTheFirstSwitchOnAndAMissingOneKeepsTheCursorOff) {
    SModelLog log;
    CTestEffect effect(log);
    effect.atlasExists = false;
    effect.EnableSoftwareCursor(true);
    EXPECT_FALSE(effect.IsSoftwareCursorOn());
    effect.Render(0.0f);
    EXPECT_TRUE(effect.draws.empty());
    effect.atlasExists = true;
    effect.EnableSoftwareCursor(true);
    EXPECT_TRUE(effect.IsSoftwareCursorOn());
    effect.EnableSoftwareCursor(false);
    EXPECT_FALSE(effect.IsSoftwareCursorOn());
    effect.EnableSoftwareCursor(true);
    EXPECT_EQ(effect.atlasReads, 2);
}

TEST(MouseEffectTest, AnInvisibleEffectIsNotDrawnAndNoModelIsNoFault) {
    SModelLog log;
    CTestEffect effect(log);
    effect.SetEffectVisible(false);
    effect.Render(0.0f);
    EXPECT_EQ(log.renders, 0);
    GGUI::CMouseEffect bare;
    bare.Update(1.0f);
    bare.Render(1.0f);
    bare.EnableSoftwareCursor(true);
    EXPECT_FALSE(bare.IsSoftwareCursorOn());
}

// The window's cursor manager as the manager reads it.
class CFakeCursor final : public GGUI::IMouseCursorAppearance {
public:
    bool UpdateCursor() override { return true; }
    bool SetCursor(int) override { return true; }
    bool SetVisible(bool on) override {
        visible = on;
        return true;
    }
    void SetDisplayMode(int value) override { mode = value; }
    int GetCursorIndex() override { return index; }
    // Answers just for the current index and otherwise leaves x and y untouched.
    bool GetHotSpot(int i, int& x, int& y) override {
        if (i != index)
            return false;
        x = 3;
        y = 5;
        return true;
    }
    bool IsVisible() override { return visible; }
    int GetDisplayMode() override { return mode; }

    int mode = 1;
    int index = 9;
    bool visible = true;
};

class CursorFeedingTest : public CGuiGameTest {
protected:
    void SetUp() override {
        CGuiGameTest::SetUp();
        auto effect = std::make_unique<CTestEffect>(m_log);
        // Taken before the move, which empties the unique_ptr. The manager owns the effect from
        // then on.
        m_effect = effect.get();
        manager->SetMouseEffect(std::move(effect));
        GGUI::SInitRecord record;
        record.engineInterface = &logic;
        record.commandSink = &sink;
        record.guiInterface = &logic;
        record.scriptState = L;
        record.cursorAppearance = &m_cursor;
        manager->SetInterfaces(record);
    }

    SModelLog m_log;
    CTestEffect* m_effect = nullptr;
    CFakeCursor m_cursor;
};

// The test never sets a hot spot on the effect: 97, 95 is the mouse at 100, 100 less the 3, 5 that
// GetHotSpot reports for index 9, carried over by the update.
TEST_F(CursorFeedingTest, TheGameDrawsTheWindowsCursorInDisplayModeOne) {
    GGUI::OnEvent(MouseAt(100, 100));
    GGUI::Update(1.0f);
    GGUI::RenderCursor(1.0f);
    EXPECT_TRUE(m_effect->IsSoftwareCursorOn());
    EXPECT_EQ(m_effect->GetCursorIndex(), 9u);
    ASSERT_EQ(m_effect->draws.size(), 1u);
    EXPECT_EQ(m_effect->draws[0].screen.x, 97.0f);
    EXPECT_EQ(m_effect->draws[0].screen.y, 95.0f);
    EXPECT_EQ(m_log.moves.size(), 1u);

    m_cursor.visible = false;
    GGUI::Update(2.0f);
    EXPECT_FALSE(m_effect->IsSoftwareCursorOn());
    EXPECT_FALSE(m_effect->IsEffectVisible());

    // Mode 0 turns off the drawn cursor alone; the effect comes back with the visible cursor.
    m_cursor.visible = true;
    m_cursor.mode = 0;
    GGUI::Update(3.0f);
    EXPECT_FALSE(m_effect->IsSoftwareCursorOn());
    EXPECT_TRUE(m_effect->IsEffectVisible());

    m_cursor.mode = 1;
    m_cursor.index = -9;  // the system arrow
    // A negative index fits none of the 32 cells, so the effect keeps the 9 it had.
    GGUI::Update(4.0f);
    EXPECT_EQ(m_effect->GetCursorIndex(), 9u);
}

}  // namespace
}  // namespace GuiGameTest
