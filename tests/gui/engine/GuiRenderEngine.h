#pragma once

#include "MemoryMount.h"
#include "render/core/d3d9/RwD3D9Im2D.h"
#include "support/Image.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct RwCamera;

namespace GuiTest {

// The rendering engine on the Direct3D 9 driver over the recording or the
// OpenGL back end, with the world plug-in, the image formats and the
// engine's file system over the core file layer (files from memory), and a
// camera drawing into a frame buffer of the given size. The GUI engine is
// made on it (renderer, texture and font managers). Immediate 2D draws are
// recorded with the sampler states and raster they were drawn with.
class CGuiRenderEngine {
public:
    struct Draw {
        int32_t type = 0;
        std::vector<RwIm2DVertex> vertices;
        bool textured = false;
        uint32_t minFilter = 0, magFilter = 0, mipFilter = 0, addressU = 0, addressV = 0;
    };

    CGuiRenderEngine() = default;
    ~CGuiRenderEngine();
    CGuiRenderEngine(const CGuiRenderEngine&) = delete;
    CGuiRenderEngine& operator=(const CGuiRenderEngine&) = delete;

    // False when the engine cannot start (the OpenGL back end needs EGL).
    bool Start(bool openGl, int32_t width, int32_t height);
    // Clears the frame buffer and begins the camera's update; End ends it
    // and shows the frame (also done when the engine goes).
    void BeginCamera(uint8_t red = 24, uint8_t green = 24, uint8_t blue = 40);
    void EndCamera();
    // The frame last shown (OpenGL back end).
    QNTest::Image PresentedFrame();
    // Draw calls the device logged since the last call.
    uint64_t TakeDrawCount();

    RwCamera* camera = nullptr;
    CMemoryFiles files;
    static std::vector<Draw> draws;
    // While set, draws are recorded and fail.
    static bool failDraws;

private:
    bool m_started = false;
    bool m_inCamera = false;
    void* m_window = nullptr;
};

// The sample glyphs (data/menu/fonts/src/PixelGlyphs.txt) as METRICS1 font
// files "<name>.met", "<name>.bmp" and "m<name>.bmp" under `folder` (ending
// in "\"); `asciiOnly` keeps the glyphs below 128, which makes an 8-bit font.
void AddPixelFont(std::map<std::string, std::string>& files, const std::string& folder, const std::string& name,
                  bool asciiOnly);
// A 24-bit BMP of one colour.
std::string SolidBmp(int32_t width, int32_t height, uint8_t red, uint8_t green, uint8_t blue);

}  // namespace GuiTest
