#pragma once

namespace QNTools {

// The rendering engine as the game starts it, with every plug-in attached in
// the game's order, but on the recording device in a hidden 64 x 48 window:
// the tool writes with the engine's own writers and draws nothing. One per
// process at a time; the engine stops when it goes.
class CAssetEngine {
public:
    CAssetEngine();
    ~CAssetEngine();
    CAssetEngine(const CAssetEngine&) = delete;
    CAssetEngine& operator=(const CAssetEngine&) = delete;

    // False when the engine did not start; the reason is on stderr.
    bool Started() const { return m_started; }

private:
    void* m_window = nullptr;
    bool m_started = false;
};

}  // namespace QNTools
