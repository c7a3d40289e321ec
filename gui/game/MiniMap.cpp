/*
 * Runs the one shared minimap: its lifetime, its drawing order and its signals. Widgets hold it
 * through AddReference and RemoveReference, while the world, the canvas and the debug switch are
 * globals that outlive it. Draw and DrawOverlay each build a frame from the current canvas, world,
 * rectangle and time and hand it to the layers. Signals arrive in world units, are normalised to
 * the grid and then kept by m_signals, which is also the part that is saved and loaded.
 */
#include "gui/game/MiniMap.h"

#include "gui/game/Manager.h"
#include "gui/game/MiniMapCanvas.h"
#include "gui/game/MiniMapWorld.h"

#include "core/Exception.h"
#include "core/FileStream.h"
#include "core/Log.h"
#include "core/StreamOpenMode.h"

#include <cmath>
#include <cstring>
#include <string>

namespace GGUI {
namespace {

CMiniMap* g_instance = nullptr;
int32_t g_references = 0;
IMiniMapWorld* g_world = nullptr;
IMiniMapCanvas* g_canvas = nullptr;
bool g_debugMode = false;

constexpr const char* FileName = "MiniMap.bin";
constexpr float CellSize = 100.0f;
const EGUIX::CRectangle DebugRectangle{0.0f, 0.0f, 930.0f, 760.0f};
constexpr float HalfSqrt2 = 0.70710677f;

std::string FilePath(const char* folder) {
    return std::string(folder) + "\\" + FileName;
}

void LogError(const QN::CException& error, const std::string& path) {
    char message[256] = {};
    if (error.GetMessage(message, sizeof(message)))
        QN::Log("\"%s\": %s\n", path.c_str(), message);
    else
        QN::Log("\"%s\" could not be read.\n", path.c_str());
}

}  // namespace

CMiniMap* CMiniMap::GetInstance() {
    return g_instance;
}

void CMiniMap::AddReference() {
    if (!g_instance)
        g_instance = new CMiniMap();
    ++g_references;
}

void CMiniMap::RemoveReference() {
    // The test for a positive count makes a surplus call harmless. The pointer is cleared on
    // deletion so that GetInstance returns null and a later AddReference makes a new instance.
    if (g_references > 0 && --g_references == 0) {
        delete g_instance;
        g_instance = nullptr;
    }
}

void CMiniMap::SetWorld(IMiniMapWorld* world) {
    g_world = world;
}

IMiniMapWorld& CMiniMap::GetWorld() {
    return g_world ? *g_world : IMiniMapWorld::None();
}

void CMiniMap::SetCanvas(IMiniMapCanvas* canvas) {
    g_canvas = canvas;
}

IMiniMapCanvas& CMiniMap::GetCanvas() {
    return g_canvas ? *g_canvas : IMiniMapCanvas::Engine();
}

bool CMiniMap::IsDebugMode() {
    return g_debugMode;
}

void CMiniMap::SetDebugMode(bool on) {
    g_debugMode = on;
}

// Centres the point, flips y so that up is positive, and turns it by 45 degrees. The widget's
// centre gives a = b = 0.5 and the middle of its top edge about 0.85 for both. The top left corner
// gives a = 0.5 and b of about 1.21, so it lies outside the diamond and the result is false. A
// widget without width or height returns false and leaves a and b unset.
bool CMiniMap::MapPoint(const EGUIX::CRectangle& widget, float x, float y, float& a, float& b) {
    if (widget.w == 0.0f || widget.h == 0.0f)
        return false;
    const float u = (x - widget.x) / widget.w - 0.5f;
    const float v = 0.5f - (y - widget.y) / widget.h;
    a = (u + v) * HalfSqrt2 + 0.5f;
    b = (v - u) * HalfSqrt2 + 0.5f;
    return a >= 0.0f && a <= 1.0f && b >= 0.0f && b <= 1.0f;
}

CMiniMap::CMiniMap()
    : m_terrain(GetCanvas()), m_entities(GetCanvas()), m_fog(GetCanvas()), m_camera(GetCanvas()),
      m_signals(GetCanvas()) {}

CMiniMap::~CMiniMap() = default;

float CMiniMap::Now() const {
    return static_cast<float>(GetWorld().GetTimeSeconds());
}

SMiniMapFrame CMiniMap::Frame() {
    return SMiniMapFrame{GetCanvas(), GetWorld(), m_rectangle, g_debugMode, Now()};
}

// Cuts the position down to a whole cell and divides by the grid size. With a width of 100, x =
// 1250 becomes cell 12 and then 0.12. A grid without extent gives 0 instead of a division by zero.
void CMiniMap::Normalise(float worldX, float worldY, float& x, float& y) const {
    int32_t width = 0;
    int32_t height = 0;
    GetWorld().GetGridSize(width, height);
    x = width > 0 ? std::trunc(worldX / CellSize) / static_cast<float>(width) : 0.0f;
    y = height > 0 ? std::trunc(worldY / CellSize) / static_cast<float>(height) : 0.0f;
}

void CMiniMap::SetRectangle(const EGUIX::CRectangle& rectangle) {
    SMiniMapRotation& rotation = GetMiniMapRotation();
    if (g_debugMode) {
        m_rectangle = rectangle;
        rotation.enabled = false;
        return;
    }
    rotation.Enable(Angle, 0.5f, 0.5f);
    // Made from four values, the rectangle turns a negative size positive.
    m_rectangle = EGUIX::CRectangle(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
}

void CMiniMap::Draw() {
    // Has to come before Frame, which takes the rectangle over into the frame.
    if (g_debugMode)
        m_rectangle = DebugRectangle;
    const SMiniMapFrame frame = Frame();
    m_terrain.Draw(frame, m_terrainImage, g_debugMode ? 100 : 255);
    if (!g_debugMode) {
        // Entities and fog are drawn between Begin and End of the camera layer, with the fog after
        // the entities. In the debug mode the whole block is skipped and DrawOverlay draws the
        // entities.
        m_camera.Begin(frame);
        m_entities.Draw(frame, CManager::GetExisting());
        if (m_renderFogOfWar)
            m_fog.Draw(frame);
        m_camera.End();
    }
    if (m_debugTextShown)
        frame.canvas.DrawText(m_debugText, 100.0f, 100.0f);
}

void CMiniMap::DrawOverlay() {
    const SMiniMapFrame frame = Frame();
    if (g_debugMode) {
        m_entities.Draw(frame, CManager::GetExisting());
        // The debug view: this game keeps no lists of static entities or agents to show.
        frame.canvas.DrawText("Number of Static Entities: 0", 20.0f, 20.0f);
        frame.canvas.DrawText("Number of Search Agents: 0", 20.0f, 40.0f);
        frame.canvas.DrawText("Number of Upgrade Agents: 0", 20.0f, 60.0f);
    }
    m_signals.UpdateAndDraw(m_rectangle, frame.now);
}

void CMiniMap::SetRenderFogOfWar(bool on) {
    m_renderFogOfWar = on;
    // The entity layer must follow the fog setting: with the fog off it is told to show
    // everything.
    m_entities.SetShowAll(!on);
}

// A mode outside 0 to 2 is stored but leaves the terrain image and the entity flag as the previous
// mode set them.
void CMiniMap::SetMode(int32_t mode) {
    if (mode == m_mode)
        return;
    m_mode = mode;
    if (mode == 0 || mode == 1) {
        m_terrainImage = mode;
        m_entities.SetModeFlag(false);
    } else if (mode == 2) {
        m_terrainImage = 1;
        m_entities.SetModeFlag(true);
    }
}

void CMiniMap::RefreshFog() {
    m_fog.RefreshAll(GetWorld());
}

void CMiniMap::SetDebugText(const char* text) {
    m_debugTextShown = true;
    // strncpy writes no terminator when the text fills the whole length, so the last byte is set
    // by hand. Null shows an empty text and doesn't hide the display.
    std::strncpy(m_debugText, text ? text : "", DebugTextSize - 1);
    m_debugText[DebugTextSize - 1] = '\0';
}

void CMiniMap::AddBattleSignal(float worldX, float worldY, int32_t kind) {
    // The switch affects battle signals only; pulses, markers and script signals are still added.
    if (!m_battleSignalsEnabled)
        return;
    float x = 0.0f;
    float y = 0.0f;
    Normalise(worldX, worldY, x, y);
    m_signals.AddBattleSignal(x, y, kind, Now(), g_debugMode);
}

void CMiniMap::CreatePulse(float worldX, float worldY, int32_t colorIndex) {
    float x = 0.0f;
    float y = 0.0f;
    Normalise(worldX, worldY, x, y);
    m_signals.AddPulse(x, y, colorIndex, Now());
}

void CMiniMap::CreateMarker(float worldX, float worldY, int32_t colorIndex) {
    float x = 0.0f;
    float y = 0.0f;
    Normalise(worldX, worldY, x, y);
    m_signals.AddMarker(x, y, colorIndex, Now());
}

void CMiniMap::DestroyPulse(float worldX, float worldY) {
    float x = 0.0f;
    float y = 0.0f;
    // Uses the same rounding as CreatePulse, so any position in the same cell gives the same
    // coordinates: with a width of 100, both 1250 and 1299 become 0.12.
    Normalise(worldX, worldY, x, y);
    m_signals.DestroyPulse(x, y);
}

void CMiniMap::AddScriptSignal(float worldX, float worldY, int32_t colorIndex) {
    float x = 0.0f;
    float y = 0.0f;
    Normalise(worldX, worldY, x, y);
    m_signals.AddScriptSignal(x, y, colorIndex, Now());
}

// Errors end here as a log line and false, so CManager::Save can pass the result on without
// handling exceptions.
bool CMiniMap::Save(const char* folder) {
    if (!folder)
        return false;
    const std::string path = FilePath(folder);
    try {
        QN::CFileStream stream;
        stream.Open(path.c_str(), QN::OpenMode::WriteNew);
        m_signals.Save(stream);
        return true;
    } catch (const QN::CException&) {
        QN::Log("\"%s\" could not be written.\n", path.c_str());
        return false;
    }
}

bool CMiniMap::Load(const char* folder) {
    if (!folder)
        return false;
    const std::string path = FilePath(folder);
    try {
        QN::CFileStream stream;
        stream.Open(path.c_str(), QN::OpenMode::ReadExisting);
        m_signals.Load(stream, Now());
        return true;
    } catch (const QN::CException& error) {
        // Unlike Save, this logs the exception's own message when it has one, which tells a
        // missing file from unreadable content.
        LogError(error, path);
        return false;
    }
}

}  // namespace GGUI
