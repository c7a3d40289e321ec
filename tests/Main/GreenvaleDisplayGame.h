#pragma once
// Greenvale's game with what the game display needs: a window of its own and
// the engine object started over it on one back end, the display's plug-ins
// registered. TearDown leaves the game, then releases the engine.
#include "GreenvaleGame.h"

#include "platform/d3d9/BackEnd.h"
#include "platform/win32/Types.h"

#include <cstdint>

namespace QNRw {
class IEngine;
}

namespace QNTest {

class GreenvaleDisplayGame : public GreenvaleGame {
protected:
    GreenvaleDisplayGame(D3D9::BackEnd backEnd, int32_t width, int32_t height);

    // Fails the test when the engine cannot start (on OpenGL: no OpenGL 4.5 through EGL).
    void SetUp() override;
    void TearDown() override;

    Win32::HWND m_window{};
    QNRw::IEngine* m_engine = nullptr;

private:
    D3D9::BackEnd m_backEnd;
    int32_t m_width;
    int32_t m_height;
};

}  // namespace QNTest
