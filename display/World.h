#pragma once

#include <cstdint>

struct RpWorld;

namespace ED {

// The display world as its users hold it.
class IWorld {
public:
    virtual ~IWorld() = default;
    virtual void Release() = 0;
    // Draws the current camera's visible sectors; nothing without a world.
    virtual void Render() = 0;
    // Every sector's box becomes (0, 0, 0)..(width x 100, height x 100, 16384); sizes in cells.
    virtual void SetSize(uint32_t width, uint32_t height) = 0;
};

// The rendering engine's world into which the display puts its clumps,
// lights and cameras: made empty (an all-zero box) with the object and
// destroyed with it; null when the engine could not make it.
class CWorld final : public IWorld {
public:
    // World units per cell, and the height of every sector's box.
    static constexpr float CellSize = 100.0f;
    static constexpr float Height = 16384.0f;

    CWorld();
    ~CWorld() override;
    CWorld(const CWorld&) = delete;
    CWorld& operator=(const CWorld&) = delete;

    void Release() override { delete this; }
    void Render() override;
    void SetSize(uint32_t width, uint32_t height) override;

    RpWorld* GetEngineWorld() const { return m_world; }

private:
    RpWorld* m_world = nullptr;
};

}  // namespace ED
