#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace EGL {
class IGLEGameLogic;
}

namespace ED {

class CDisplayBase;
class CGlobalsLogicEx;

// What the display logic's render calls back into its owner.
class IDisplayRenderCallbacks {
public:
    virtual ~IDisplayRenderCallbacks() = default;
    // Draws the effects that cover the whole view, after the visible effects.
    virtual void RenderGlobalEffects(float time) = 0;
};

// The display logic: it lives while a game logic is attached and owns the
// logic globals. Update brings the display up to the logic's state each
// frame; Render draws one frame. Release destroys it.
class IDisplayLogic {
public:
    virtual void Release() = 0;
    // `callbacks` may be null.
    virtual void Render(float time, IDisplayRenderCallbacks* callbacks) = 0;
    virtual void Update(int32_t turn, float gameTime, float realTime) = 0;
    // The statistics summary text; empty before a summary was made.
    virtual std::string GetStatisticsText() const = 0;
    virtual void MakeStatisticsSummary() = 0;
    virtual void LogStatisticsHistory() = 0;
    EGL::IGLEGameLogic* GetEngineLogic() const { return m_engineLogic; }

protected:
    explicit IDisplayLogic(EGL::IGLEGameLogic* engineLogic) : m_engineLogic(engineLogic) {}
    virtual ~IDisplayLogic() = default;

private:
    EGL::IGLEGameLogic* m_engineLogic;
};

// What the display logic is made from.
struct SDisplayLogicInit {
    CDisplayBase* displayBase = nullptr;
    EGL::IGLEGameLogic* engineLogic = nullptr;
};

// Makes the display logic with its logic globals (throws nothing of its own).
IDisplayLogic* CreateDisplayLogic(const SDisplayLogicInit& init);

// The display logic: for now the owner of the logic globals; the passes of
// its update and render come with the display's services.
class CDisplayLogic final : public IDisplayLogic {
public:
    explicit CDisplayLogic(const SDisplayLogicInit& init);
    ~CDisplayLogic() override;

    void Release() override { delete this; }
    void Render(float time, IDisplayRenderCallbacks* callbacks) override;
    void Update(int32_t turn, float gameTime, float realTime) override;
    std::string GetStatisticsText() const override { return m_statisticsText; }
    void MakeStatisticsSummary() override {}
    void LogStatisticsHistory() override {}

    CGlobalsLogicEx* GetLogicGlobals() const { return m_globals.get(); }

private:
    std::unique_ptr<CGlobalsLogicEx> m_globals;
    float m_lastGameTime = 0.0f;
    float m_lastRealTime = 0.0f;
    float m_lastRenderTime = 0.0f;
    std::string m_statisticsText;
};

}  // namespace ED
