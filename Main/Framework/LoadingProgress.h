#pragma once

#include <cstdint>
#include <functional>

#include "Main/Services/ServiceTypes.h"

namespace Framework {

// Counts the steps of loading a map and lets the menu script redraw its
// progress bar: each step calls the global "GameCallback_UpdateProgressBar"
// (no arguments) in the application's script state, when that global is a
// function. One per process, made by CreateLoadingProgress. Times are in
// seconds of the program clock.
class CLoadingProgress {
public:
    // `scriptState` answers the application state (null when there is none).
    explicit CLoadingProgress(std::function<EScr::CLuaState*()> scriptState) : m_scriptState(std::move(scriptState)) {}

    static CLoadingProgress* GetInstance();

    void Reset();
    void Step();
    int32_t GetStepCount() const { return m_steps; }
    double GetLastStepTime() const { return m_lastStepTime; }

private:
    std::function<EScr::CLuaState*()> m_scriptState;
    int32_t m_steps = 0;
    double m_lastStepTime = 0.0;
};

// Creates the one instance when none exists (count 0, time 0).
void CreateLoadingProgress(std::function<EScr::CLuaState*()> scriptState);
void DestroyLoadingProgress();
// Steps the instance when there is one.
void StepLoadingProgress();

}  // namespace Framework
