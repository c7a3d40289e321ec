#pragma once

#include "platform/os/win32/Window.h"

namespace DisplayBench {

// The game's engine object over the recording back end in a small window,
// released again when it goes.
class CBenchEngine {
public:
    CBenchEngine();
    ~CBenchEngine();
    CBenchEngine(const CBenchEngine&) = delete;
    CBenchEngine& operator=(const CBenchEngine&) = delete;

    bool Started() const;

private:
    Win32::HWND m_window = nullptr;
};

}  // namespace DisplayBench
