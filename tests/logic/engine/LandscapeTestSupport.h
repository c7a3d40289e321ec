#pragma once

#include "logic/engine/Landscape.h"
#include "logic/engine/LandscapeEntities.h"
#include "logic/engine/LandscapeTiling.h"

#include <array>
#include <string>
#include <vector>

namespace LandscapeTest {

// Records what the landscape tells the tiling; ready after a build.
class CFakeTiling : public EGL::ITiling {
public:
    static std::vector<std::string>& Calls();
    // Makes every new landscape use a fake tiling while the object lives.
    struct Installed {
        Installed();
        ~Installed();
    };

    void Build(uint16_t*) override;
    void Rebuild(uint16_t*) override;
    void Init(uint32_t width, uint32_t, uint8_t*, EGL::CGLELandscape*) override;
    void Reset() override { m_ready = false; }
    void OnCellBlocked(int32_t x, int32_t y) override;
    void OnCellFreed(int32_t x, int32_t y) override;
    void OnCellChanged(int32_t x, int32_t y) override;
    int GetSectorSize(uint32_t sector) const override { return sector == 7 ? 40 : 3; }
    uint32_t GetTileSector(uint16_t tile) const override { return tile; }
    bool IsReady() const override { return m_ready; }

private:
    bool m_ready = false;
};

// Entities seen by the landscape: one type with blocking, moving targets, and a journal of re-applications.
class CFakeEntities : public EGL::ILandscapeEntities {
public:
    uint32_t blockingType = 0;
    int32_t numBlockedPoints = 0;
    std::vector<EGL::CLandscapeRect> area;
    std::vector<EGL::C2DVector> movingTargets;
    std::vector<std::string> journal;

    bool GetTypeBlocking(uint32_t entityType, int32_t& points, std::vector<EGL::CLandscapeRect>& rects) const override;
    void ReapplyAllBlocking() override { journal.push_back("all"); }
    void ReapplyBlockingAround(const EGL::C2DVector& pos, float radius) override;
    void ReapplyBlockingInRegions(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, uint32_t mask) override;
    bool IsMovingTargetNear(const EGL::C2DVector& point, float radiusSquared, const EGL::CGLEEntity*) const override;
};

// The per-type bytes of the tests: terrain type 5 blocks walking, water type 3 is walkable.
const EGL::CLandscapeTypeBytes& TestTypeBytes();

}  // namespace LandscapeTest
