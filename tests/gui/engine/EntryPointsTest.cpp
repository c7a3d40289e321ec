/*
 * Tests the engine's outer calls at their edges: with and without an engine, renderer, project or
 * script object. The doubles make themselves the current instance when constructed and record the
 * calls that reach them. Their scope therefore decides what the engine finds, and none may outlive
 * its test.
 */
#include "GuiDoubles.h"

#include "gui/engine/Engine.h"
#include "gui/engine/LuaHelper.h"
#include "gui/engine/Renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using EGUIX::CEngine;
using GuiTest::CRecordingLuaHelper;
using GuiTest::CRecordingRenderer;
using Calls = std::vector<std::string>;

// Ties the engine to a block, so that it is destroyed even when a failed assertion leaves the test
// early.
class EngineScope {
public:
    EngineScope() { CEngine::Create(nullptr, nullptr, "Data", "en"); }
    ~EngineScope() { CEngine::Destroy(); }
};

struct RenderCase {
    const char* name;
    std::optional<bool> rendererBegins;  // none: no renderer
    bool expected;
    Calls rendererCalls;
};

class EngineRenderTest : public testing::TestWithParam<RenderCase> {};

TEST_P(EngineRenderTest, AnswersAndBracketsTheFrame) {
    const RenderCase& c = GetParam();
    EngineScope engine;
    std::unique_ptr<CRecordingRenderer> renderer;
    // An empty optional means no renderer at all, while false means one whose BeginFrame fails.
    if (c.rendererBegins)
        renderer = std::make_unique<CRecordingRenderer>(*c.rendererBegins);
    EXPECT_EQ(CEngine::GetInstance()->Render(), c.expected);
    if (renderer)
        EXPECT_EQ(renderer->calls, c.rendererCalls);
}

// A frame that cannot begin still answers true, but EndFrame must not follow.
INSTANTIATE_TEST_SUITE_P(
    Rows, EngineRenderTest,
    testing::Values(RenderCase{"WithoutRenderer", std::nullopt, false, {}},
                    RenderCase{"WithRendererAndNoProject", true, true, {"BeginFrame", "EndFrame"}},
                    RenderCase{"WhenTheFrameCannotBegin", false, true, {"BeginFrame"}}),
    [](const testing::TestParamInfo<RenderCase>& info) { return info.param.name; });

TEST(GuiEntryPoints, DeleteCurrentProjectWithoutProjectAnswersTrue) {
    EngineScope engine;
    EXPECT_TRUE(CEngine::GetInstance()->DeleteCurrentProject());
    EXPECT_EQ(CEngine::GetInstance()->GetCurrentProject(), nullptr);
}

TEST(GuiEntryPoints, NoEngineBeforeCreateAndAfterDestroy) {
    // Holds only if earlier tests have destroyed their engine.
    EXPECT_EQ(CEngine::GetInstance(), nullptr);
    {
        EngineScope engine;
        EXPECT_NE(CEngine::GetInstance(), nullptr);
    }
    EXPECT_EQ(CEngine::GetInstance(), nullptr);
}

TEST(GuiEntryPoints, ScriptCallsReachTheScriptObject) {
    // A made-up address that is compared but never followed.
    auto* state = reinterpret_cast<lua_State*>(0x10);
    CRecordingLuaHelper helper;
    EGUIX::SetLuaState(state);
    EGUIX::RegisterSetTextFromFile();
    EXPECT_EQ(helper.calls, (Calls{"SetLuaState", "RegisterSetTextFromFile"}));
    EXPECT_EQ(helper.state, state);
}

TEST(GuiEntryPoints, ScriptCallsWithoutScriptObjectDoNothing) {
    // Makes sure no helper is left over; after that, the test passes if both calls return.
    ASSERT_EQ(EGUIX::CLuaHelper::GetInstance(), nullptr);
    EGUIX::SetLuaState(nullptr);
    EGUIX::RegisterSetTextFromFile();
}

TEST(GuiEntryPoints, TheFirstRendererStaysTheInstance) {
    CRecordingRenderer first;
    {
        // The second renderer neither replaces the first while it lives nor clears the instance
        // when it is destroyed.
        CRecordingRenderer second;
        EXPECT_EQ(EGUIX::GetRenderer(), &first);
    }
    EXPECT_EQ(EGUIX::GetRenderer(), &first);
}

}  // namespace
