#pragma once

#include "render/core/RwImmediate3D.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwRaster.h"
#include "render/world/TestEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

struct RwCamera;
struct RwPipeline;

namespace Toolkit2DTest {

// One immediate-mode batch as the pipelines saw it.
struct Batch {
    std::vector<RwIm3DVertex> vertices;
    RwMatrix matrix{};
    uint32_t flags = 0;  // as handed to RwImmediate3DTransform
    int32_t primitiveType = 0;
    std::vector<uint16_t> indices;  // empty when nothing was drawn
};

// A render state the toolkit set.
struct StateSet {
    int32_t state;
    uintptr_t value;
};

// The engine over a driver that accepts everything, its immediate mode
// replaced by pipelines that record each batch, render states recorded too,
// and the toolkit opened on a perspective camera (view window 0.5 x 0.375,
// a 1024 x 768 frame buffer, its frame at the origin).
class Toolkit2D : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The batches and states recorded so far, which are then forgotten.
    static std::vector<Batch> TakeBatches();
    static std::vector<StateSet> TakeStates();
    // While set, RwImmediate3DTransform fails.
    static void FailTransforms(bool fail);

    // (x, y) through the matrix as a point.
    static RwV3d Apply(const RwMatrix& matrix, float x, float y, float z);

    WorldTest::TestEngine engine;
    RwCamera* camera = nullptr;
    RwRaster frameBuffer{};

private:
    RwPipeline* m_transform = nullptr;
    RwPipeline* m_render = nullptr;
};

}  // namespace Toolkit2DTest
