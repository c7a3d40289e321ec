#pragma once

#include "render/core/RwEngine.h"
#include "render/core/d3d9/RwD3D9Im2D.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

namespace RenderExtTest {

// An engine instance of its own whose driver records what immediate 2D
// drawing asks of it: render states set (and answered from what was set)
// and each primitive with its vertices. Installed as the current instance
// for the test, the previous one restored after.
class Im2DRecorder : public testing::Test {
public:
    struct Primitive {
        int32_t type;
        std::vector<RwIm2DVertex> vertices;
    };
    struct StateSet {
        int32_t state;
        uint32_t value;
    };

    // What the driver was asked, in order; the states as last set.
    static std::vector<Primitive> primitives;
    static std::vector<StateSet> states;
    static std::map<int32_t, uint32_t> current;

protected:
    void SetUp() override;
    void TearDown() override;

private:
    RwEngineInstance m_instance{};
    RwEngineInstance* m_previous = nullptr;
};

}  // namespace RenderExtTest
