#pragma once

#include "gui/engine/LuaHelper.h"
#include "gui/engine/Renderer.h"

#include <string>
#include <vector>

namespace GuiTest {

// A renderer that records its calls and answers BeginFrame as told.
class CRecordingRenderer final : public EGUIX::CRenderer {
public:
    explicit CRecordingRenderer(bool beginsFrames = true) : m_beginsFrames(beginsFrames) {}

    bool BeginFrame() override {
        calls.push_back("BeginFrame");
        return m_beginsFrames;
    }
    void EndFrame() override { calls.push_back("EndFrame"); }
    void RenderTextDefaultFont(const char* text, uint32_t, float, float) override {
        calls.push_back(std::string("Text ") + text);
    }
    // Screens of 2048 x 1536 pixels: half a unit per pixel.
    void ScreenToGui(float& x, float& y) const override {
        x *= scale;
        y *= scale;
    }

    std::vector<std::string> calls;
    float scale = 1.0f;

private:
    bool m_beginsFrames;
};

// A script object that records what it is handed.
class CRecordingLuaHelper final : public EGUIX::CLuaHelper {
public:
    void SetLuaState(lua_State* state) override {
        calls.push_back("SetLuaState");
        this->state = state;
    }
    void RegisterSetTextFromFile() override { calls.push_back("RegisterSetTextFromFile"); }

    std::vector<std::string> calls;
    lua_State* state = nullptr;
};

}  // namespace GuiTest
