/*
 * Checks how the Direct3D layer meets the window system: screen modes become adapter modes, a back
 * end is picked, and a device takes its size from a window or imposes its size on one. Most tests
 * use the recording back end and need no display; the last one draws through OpenGL and is skipped
 * without one. Windows outlive the devices made on them, and each device is released before its
 * Direct3D object. Release answers of 0 prove that no reference was left behind.
 */
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "platform/devices/d3d9/ScreenModes.h"
#include "platform/os/win32/SdlVideo.h"
#include "platform/os/win32/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using namespace D3D9;

Win32::LRESULT Procedure(HWND window, UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam) {
    return Win32::DefWindowProc(window, message, wParam, lParam);
}

// A window of the window layer: on the dummy driver headless, made for
// OpenGL on a real display.
class TestWindow {
public:
    TestWindow(int width, int height, int x = 0, int y = 0) {
        // A class name can be registered only once in a process, so the static keeps the result
        // for all later windows.
        static const bool registered = [] {
            Win32::WNDCLASS windowClass;
            windowClass.wndProc = Procedure;
            windowClass.className = "DeviceWindowTest";
            return Win32::RegisterClass(windowClass) != 0;
        }();
        EXPECT_TRUE(registered);
        // Tests below count on the client area being exactly the width and height passed here.
        m_window = Win32::CreateWindow("DeviceWindowTest", "Device window", 0, x, y, width, height);
    }
    ~TestWindow() { Win32::DestroyWindow(m_window); }
    HWND Handle() const { return m_window; }

private:
    HWND m_window = nullptr;
};

// The back buffer size is left at its default, so that CreateDevice or Reset takes it from a
// window.
D3DPRESENT_PARAMETERS Windowed(HWND deviceWindow) {
    D3DPRESENT_PARAMETERS parameters;
    parameters.Windowed = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = deviceWindow;
    return parameters;
}

TEST(ScreenModes, BecomeTheAdaptersModesInBothFormatsSmallestFirst) {
    AdapterProfile profile = StartingProfile();
    // Each entry is width, height, refresh rate and bits. The list holds a missing rate, a mode
    // that differs only in 24 or 32 bits, and a zero width, out of order.
    const std::vector<ScreenMode> modes = {
        {1920, 1080, 60, 24}, {1920, 1080, 144, 24}, {1280, 720, 0, 24}, {1920, 1080, 60, 32}, {0, 600, 60, 24}};
    ApplyScreenModes(profile, {1920, 1080, 144, 24}, modes);
    const D3DDISPLAYMODE desktop{1920, 1080, 144, D3DFMT_X8R8G8B8};
    // Comparing bytes works because the structure is plain numbers without padding, and it covers
    // all fields at once.
    EXPECT_EQ(std::memcmp(&profile.desktop, &desktop, sizeof(desktop)), 0);
    // Five entries shrink to three: the zero width is dropped, 24 and 32 bits at 60 Hz become one,
    // and the missing rate becomes 60. Each format then repeats the three, sorted by size and then
    // by rate.
    const std::vector<D3DDISPLAYMODE> expected = {
        {1280, 720, 60, D3DFMT_X8R8G8B8}, {1920, 1080, 60, D3DFMT_X8R8G8B8}, {1920, 1080, 144, D3DFMT_X8R8G8B8},
        {1280, 720, 60, D3DFMT_R5G6B5},   {1920, 1080, 60, D3DFMT_R5G6B5},   {1920, 1080, 144, D3DFMT_R5G6B5}};
    ASSERT_EQ(profile.modes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(std::memcmp(&profile.modes[i], &expected[i], sizeof(D3DDISPLAYMODE)), 0) << "mode " << i;
    }

    // Through the Direct3D object: the count and the records of one format.
    IDirect3D9* direct3D = CreateDirect3D(BackEnd::Recording, profile);
    EXPECT_EQ(direct3D->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 3u);
    D3DDISPLAYMODE mode;
    // The index counts within one format: 2 is the third R5G6B5 mode, although it is the sixth
    // record in the profile.
    ASSERT_EQ(direct3D->EnumAdapterModes(0, D3DFMT_R5G6B5, 2, &mode), D3D_OK);
    EXPECT_EQ(mode.RefreshRate, 144u);
    // Three modes end at index 2, and an error at index 3 is how callers find the end of the list.
    EXPECT_EQ(direct3D->EnumAdapterModes(0, D3DFMT_R5G6B5, 3, &mode), D3DERR_INVALIDCALL);
    ASSERT_EQ(direct3D->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1920u);
    EXPECT_EQ(direct3D->Release(), 0u);
}

TEST(ScreenModes, NothingUsableKeepsTheProfilesModes) {
    const AdapterProfile starting = StartingProfile();
    AdapterProfile profile = starting;
    // A negative width and a zero height are both refused, which leaves no mode to install; the 0
    // x 0 desktop is refused as well.
    ApplyScreenModes(profile, {0, 0, 0, 0}, {{-1, 480, 60, 24}, {640, 0, 60, 24}});
    EXPECT_EQ(profile.modes.size(), starting.modes.size());
    EXPECT_EQ(profile.desktop.Width, starting.desktop.Width);
    // A 16-bit desktop is an R5G6B5 one.
    ApplyScreenModes(profile, {800, 600, 75, 16}, {});
    // The desktop is applied on its own, even when the mode list that comes with it is empty.
    EXPECT_EQ(profile.desktop.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(profile.desktop.RefreshRate, 75u);
}

TEST(ScreenModes, HeadlessTheAdapterOffersTheCommonSizesUpTo1920x1200) {
    IDirect3D9* direct3D = CreateDirect3D(BackEnd::Recording, StartingProfile());
    // Walks the indexes until the adapter refuses one, so no count is needed beforehand.
    const auto offers = [&](D3DFORMAT format, UINT width, UINT height) {
        D3DDISPLAYMODE mode;
        for (UINT i = 0; direct3D->EnumAdapterModes(0, format, i, &mode) == D3D_OK; ++i) {
            if (mode.Width == width && mode.Height == height) {
                return true;
            }
        }
        return false;
    };
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
        for (const auto& size : std::vector<std::pair<UINT, UINT>>{
                 {640, 480}, {1024, 768}, {1280, 960}, {1280, 1024}, {1280, 800}, {1920, 1080}, {1920, 1200}}) {
            EXPECT_TRUE(offers(format, size.first, size.second)) << size.first << " x " << size.second;
        }
        // Both sizes exceed 1920 x 1200 and must not be offered in either format.
        EXPECT_FALSE(offers(format, 2048, 1536));
        EXPECT_FALSE(offers(format, 2560, 1440));
    }
    EXPECT_EQ(direct3D->Release(), 0u);
}

TEST(BackEndChoice, VariableThenSetThenDisplay) {
    const BackEnd recording = BackEnd::Recording;
    const BackEnd openGl = BackEnd::OpenGL;
    // A null pointer in set means that no choice was made in code, which a plain BackEnd value
    // could not express.
    struct Case {
        const char* requested;
        const BackEnd* set;
        bool display;
        BackEnd expected;
    };
    // A recognised name wins over the other two, as "recording" does against a set OpenGL and a
    // display. Next comes the set value, and last the display decides. An unknown name such as
    // "other" counts as no request.
    const Case cases[] = {
        {nullptr, nullptr, false, BackEnd::Recording},   {nullptr, nullptr, true, BackEnd::OpenGL},
        {nullptr, &recording, true, BackEnd::Recording}, {nullptr, &openGl, false, BackEnd::OpenGL},
        {"opengl", nullptr, false, BackEnd::OpenGL},     {"recording", &openGl, true, BackEnd::Recording},
        {"other", nullptr, true, BackEnd::OpenGL},       {"", nullptr, false, BackEnd::Recording},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PickBackEnd(c.requested, c.set, c.display), c.expected)
            << (c.requested ? c.requested : "(unset)") << " " << c.display;
    }
}

TEST(DeviceWindow, AnEmptyBackBufferTakesTheClientSizeOfTheDeviceOrFocusWindow) {
    TestWindow focus(320, 200);
    TestWindow device(200, 100);
    ASSERT_TRUE(focus.Handle() && device.Handle());
    struct Case {
        HWND focusWindow;
        HWND deviceWindow;
        UINT width, height;
    };
    // The device window wins over the focus window when both are given; with neither, the size
    // falls back to 640 x 480.
    const Case cases[] = {{focus.Handle(), nullptr, 320, 200},
                          {focus.Handle(), device.Handle(), 200, 100},
                          {nullptr, nullptr, 640, 480}};
    IDirect3D9* direct3D = CreateDirect3D(BackEnd::Recording, StartingProfile());
    for (const Case& c : cases) {
        // Built anew for each case, because CreateDevice writes the chosen size into it and a size
        // left over would no longer be empty.
        D3DPRESENT_PARAMETERS parameters = Windowed(c.deviceWindow);
        IDirect3DDevice9* made = nullptr;
        ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, c.focusWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                         &parameters, &made),
                  D3D_OK);
        EXPECT_EQ(parameters.BackBufferWidth, c.width);
        EXPECT_EQ(parameters.BackBufferHeight, c.height);
        // The size may come from the focus window, but the window field itself stays as the caller
        // set it, null included.
        EXPECT_EQ(parameters.hDeviceWindow, c.deviceWindow);
        EXPECT_EQ(made->Release(), 0u);
    }
    EXPECT_EQ(direct3D->Release(), 0u);
}

// As the system's runtime does: the window of a full-screen device covers the
// screen from its top-left corner at the back buffer's size, at creation and
// at each Reset, whichever window it started at; windowed it stays as it was.
TEST(DeviceWindow, AFullScreenDeviceCoversTheScreenFromItsCornerAtTheModesSize) {
    // Starts away from the corner and at another size, so the rectangle checked below can only
    // come from the device.
    TestWindow window(1024, 768, 8, 8);
    ASSERT_TRUE(window.Handle());
    IDirect3D9* direct3D = CreateDirect3D(BackEnd::Recording, StartingProfile());
    // Windowed is not set, and the default asks for full screen.
    D3DPRESENT_PARAMETERS parameters;
    parameters.BackBufferWidth = 1280;
    parameters.BackBufferHeight = 1024;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, window.Handle(), D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &parameters, &device),
              D3D_OK);
    Win32::RECT rect;
    ASSERT_TRUE(Win32::GetWindowRect(window.Handle(), rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    // Right and bottom are edges, not sizes; they equal the mode's size because left and top are
    // 0.
    EXPECT_EQ(rect.right, 1280);
    EXPECT_EQ(rect.bottom, 1024);

    parameters.BackBufferWidth = 1920;
    parameters.BackBufferHeight = 1080;
    // Reset has to resize the window again, not only the back buffer.
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);
    ASSERT_TRUE(Win32::GetWindowRect(window.Handle(), rect));
    EXPECT_EQ(rect.right, 1920);
    EXPECT_EQ(rect.bottom, 1080);
    EXPECT_EQ(device->Release(), 0u);

    TestWindow framed(320, 200, 8, 8);
    D3DPRESENT_PARAMETERS windowed = Windowed(nullptr);
    ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, framed.Handle(), D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &windowed, &device),
              D3D_OK);
    ASSERT_TRUE(Win32::GetWindowRect(framed.Handle(), rect));
    EXPECT_EQ(rect.left, 8);
    EXPECT_EQ(rect.top, 8);
    // Left edge 8 plus width 320 gives 328: a windowed device neither moves nor resizes its
    // window.
    EXPECT_EQ(rect.right, 328);
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(direct3D->Release(), 0u);
}

// Needs a display (an X server, Xvfb too); skipped headless.
TEST(DeviceWindow, OnADisplayTheDefaultDeviceDrawsIntoTheWindow) {
    // A back end named in the environment would override the choice that this test wants the
    // display to make.
    if (std::getenv("QN_D3D9_BACKEND") || !Win32::HasDisplay()) {
        GTEST_SKIP() << "no display";
    }
    TestWindow window(160, 120);
    ASSERT_TRUE(window.Handle());
    Win32::ShowWindow(window.Handle(), Win32::SW_SHOWNORMAL);
    EXPECT_EQ(ChosenBackEnd(), BackEnd::OpenGL);
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    D3DDISPLAYMODE desktop;
    ASSERT_EQ(direct3D->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    // The adapter's desktop mode has to agree with the size that the window layer reports for the
    // screen.
    EXPECT_EQ(int(desktop.Width), Win32::GetSystemMetrics(Win32::SM_CXSCREEN));
    EXPECT_EQ(int(desktop.Height), Win32::GetSystemMetrics(Win32::SM_CYSCREEN));
    EXPECT_GT(direct3D->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 0u);

    D3DPRESENT_PARAMETERS parameters = Windowed(nullptr);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, window.Handle(), D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &parameters, &device),
              D3D_OK);
    EXPECT_EQ(parameters.BackBufferWidth, 160u);
    EXPECT_EQ(parameters.BackBufferHeight, 120u);
    // Blue, with a red band across the top rows.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    // Left, top, right and bottom, with the last two outside the area: rows 0 to 29 turn red.
    const D3DRECT band{0, 0, 160, 30};
    ASSERT_EQ(device->Clear(1, &band, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    // Nothing is drawn between the presents, so the colours checked below need the back buffer to
    // keep its content.
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
    std::vector<uint8_t> rgba;
    UINT width = 0;
    UINT height = 0;
    ASSERT_TRUE(RecordingDevice(device)->ReadPresentedFrame(rgba, width, height));
    ASSERT_EQ(width, 160u);
    // Bytes run red, green, blue, alpha from the top-left pixel. A frame read upside down would
    // start with blue here.
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[2], 0);
    // The blue byte of the first pixel in row 100, at 100 * 160 * 4 + 2 = 64002, well below the
    // band.
    EXPECT_EQ(rgba[(100 * 160) * 4 + 2], 255);

    // A larger window shows the frame scaled until a reset takes its client size.
    ASSERT_TRUE(Win32::SetWindowPos(window.Handle(), nullptr, 0, 0, 320, 240, Win32::SWP_NOMOVE));
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // A fresh structure empties the back buffer size again. Reusing the old one would ask for 160
    // x 120 and keep the scaling.
    parameters = Windowed(window.Handle());
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);
    EXPECT_EQ(parameters.BackBufferWidth, 320u);
    EXPECT_EQ(parameters.BackBufferHeight, 240u);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_TRUE(RecordingDevice(device)->ReadPresentedFrame(rgba, width, height));
    // The frame read back has the new size, so the presented image was made again along with the
    // back buffer.
    EXPECT_EQ(width, 320u);
    EXPECT_EQ(height, 240u);
    EXPECT_EQ(rgba[1], 255);
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(direct3D->Release(), 0u);
}

}  // namespace
