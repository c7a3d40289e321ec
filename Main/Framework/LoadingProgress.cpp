/*
 * Keeps one process-wide step counter for loading and calls a script function at each step to show
 * it. Callers use the free functions, which do nothing harmful when no instance exists:
 * StepLoadingProgress then simply returns.
 */
#include "Main/Framework/LoadingProgress.h"

#include <memory>

#include "core/PlatformUtils.h"
#include "script/ScriptCallbacks.h"

namespace Framework {
namespace {

std::unique_ptr<CLoadingProgress>& Instance() {
    static std::unique_ptr<CLoadingProgress> instance;
    return instance;
}

}  // namespace

CLoadingProgress* CLoadingProgress::GetInstance() {
    return Instance().get();
}

void CLoadingProgress::Reset() {
    m_steps = 0;
    m_lastStepTime = QN::GetTimeSeconds();
}

// The script state is asked for anew at each step, so a step without one is still counted and
// timed but calls no script.
void CLoadingProgress::Step() {
    ++m_steps;
    m_lastStepTime = QN::GetTimeSeconds();
    if (EScr::CLuaState* state = m_scriptState ? m_scriptState() : nullptr)
        EScr::CallFunction(state, "GameCallback_UpdateProgressBar");
    // The script may have changed the floating-point mode.
    QN::SetFloatingPointMode();
}

// A second call keeps the existing instance with its count and drops the function it was given.
void CreateLoadingProgress(std::function<EScr::CLuaState*()> scriptState) {
    if (!Instance())
        Instance() = std::make_unique<CLoadingProgress>(std::move(scriptState));
}

void DestroyLoadingProgress() {
    Instance().reset();
}

void StepLoadingProgress() {
    if (CLoadingProgress* progress = CLoadingProgress::GetInstance())
        progress->Step();
}

}  // namespace Framework
