#pragma once
// Greenvale's game with what the game display needs: the engine object
// started over a window of its own on one back end, the display's plug-ins
// registered. TearDown leaves the game, then releases the engine.
#include "GreenvaleGame.h"

#include "platform/devices/d3d9/BackEnd.h"

#include <cstdint>
#include <memory>

namespace QNTest {

class CTestEngine;

class GreenvaleDisplayGame : public GreenvaleGame {
protected:
    GreenvaleDisplayGame(D3D9::BackEnd backEnd, int32_t width, int32_t height);
    ~GreenvaleDisplayGame() override;

    // Fails the test when the engine cannot start (on OpenGL: no OpenGL 4.5 through EGL).
    void SetUp() override;
    void TearDown() override;

private:
    D3D9::BackEnd m_backEnd;
    int32_t m_width;
    int32_t m_height;
    std::unique_ptr<CTestEngine> m_engine;
};

}  // namespace QNTest
