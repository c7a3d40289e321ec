/*
 * Gives landscape tests a fake tiling and a fake entity side. The tiling writes its builds, inits
 * and cell notices as text into one static journal shared by all its instances, while the entity
 * side answers blocking queries from public fields and keeps a journal of its own. Creating an
 * Installed object empties the shared journal and sets the factory, so it has to exist before the
 * landscape under test is made.
 */
#include "LandscapeTestSupport.h"

#include <cstdio>

namespace LandscapeTest {

namespace {

std::string Cell(const char* what, int32_t x, int32_t y) {
    char text[64];
    std::snprintf(text, sizeof(text), "%s %d %d", what, x, y);
    return text;
}

std::unique_ptr<EGL::ITiling> MakeFake() {
    return std::make_unique<CFakeTiling>();
}

}  // namespace

std::vector<std::string>& CFakeTiling::Calls() {
    static std::vector<std::string> calls;
    return calls;
}

CFakeTiling::Installed::Installed() {
    Calls().clear();
    EGL::SetTilingFactory(&MakeFake);
}

CFakeTiling::Installed::~Installed() {
    // Takes the factory away for everyone, so with two nested Installed objects the end of the
    // inner one also ends the outer one's effect.
    EGL::SetTilingFactory(nullptr);
}

void CFakeTiling::Build(uint16_t*) {
    Calls().push_back("build");
    m_ready = true;
}

void CFakeTiling::Rebuild(uint16_t*) {
    Calls().push_back("rebuild");
    m_ready = true;
}

void CFakeTiling::Init(uint32_t width, uint32_t, uint8_t*, EGL::CGLELandscape*) {
    // Of the arguments only the width reaches the journal. Readiness drops here and returns with
    // the next Build or Rebuild.
    Calls().push_back("init " + std::to_string(width));
    m_ready = false;
}

void CFakeTiling::OnCellBlocked(int32_t x, int32_t y) {
    Calls().push_back(Cell("blocked", x, y));
}

void CFakeTiling::OnCellFreed(int32_t x, int32_t y) {
    Calls().push_back(Cell("freed", x, y));
}

void CFakeTiling::OnCellChanged(int32_t x, int32_t y) {
    Calls().push_back(Cell("changed", x, y));
}

bool CFakeEntities::GetTypeBlocking(uint32_t entityType, int32_t& points,
                                    std::vector<EGL::CLandscapeRect>& rects) const {
    // For another type both output arguments keep what the caller had in them; for a match the
    // rectangles are replaced, not appended.
    if (entityType != blockingType)
        return false;
    points = numBlockedPoints;
    rects = area;
    return true;
}

void CFakeEntities::ReapplyBlockingAround(const EGL::C2DVector& pos, float radius) {
    char text[96];
    std::snprintf(text, sizeof(text), "around %.0f %.0f %.0f", pos.x, pos.y, radius);
    journal.push_back(text);
}

void CFakeEntities::ReapplyBlockingInRegions(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY,
                                             uint32_t mask) {
    char text[96];
    std::snprintf(text, sizeof(text), "regions %d %d %d %d %u", fromX, fromY, toX, toY, mask);
    journal.push_back(text);
}

bool CFakeEntities::IsMovingTargetNear(const EGL::C2DVector& point, float radiusSquared,
                                       const EGL::CGLEEntity*) const {
    for (const EGL::C2DVector& target : movingTargets)
        if (target.DistanceSquared(point) < radiusSquared)
            return true;
    return false;
}

const EGL::CLandscapeTypeBytes& TestTypeBytes() {
    static const auto terrain = [] {
        std::array<EGL::CTerrainTypeLogicProps, EGL::TerrainTypeCount> types{};
        types[5].blocksWalking = 1;
        return types;
    }();
    static const auto water = [] {
        std::array<uint8_t, EGL::WaterTypeCount> types{};
        types[3] = 1;
        return types;
    }();
    // Holds bare pointers into the two arrays above, which are static so that they live as long as
    // this object.
    static const EGL::CLandscapeTypeBytes bytes{terrain.data(), water.data()};
    return bytes;
}

}  // namespace LandscapeTest
