#pragma once

#include "platform/devices/d3d9/recording/Device.h"

#include <gtest/gtest.h>

namespace RenderExtTest {

// The engine started on the Direct3D 9 driver over a recording adapter of
// the starting profile, drawing into a 64 x 48 window.
class RecordingEngine : public testing::Test {
protected:
    RecordingEngine();
    ~RecordingEngine() override;

    D3D9::CDevice& Device();

    void* window = nullptr;
};

}  // namespace RenderExtTest
