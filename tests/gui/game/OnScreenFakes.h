/*
 * Lets the on-screen information run without a display or a game: one class records the drawing
 * and two others answer the questions a frame asks. The view supplies the entities, their places
 * and the clock, the logic supplies the record of an entity, and the canvas keeps the result for a
 * test to compare. View and logic are joined by the entity id alone, so an entity needs an entry
 * in `onScreen` to be listed and one in `records` to have properties. Tests change the public
 * tables between frames.
 */
#pragma once

#include "GuiGameFakes.h"

#include "gui/game/OnScreenCanvas.h"
#include "gui/game/OnScreenLogic.h"
#include "gui/game/OnScreenRenderer.h"
#include "gui/game/ViewServices.h"

#include "gui/engine/Color.h"
#include "gui/engine/Material.h"
#include "gui/engine/Rectangle.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// Stand-ins for what the on-screen information reads and where it draws.
// Header-only: the benchmark uses them too.
namespace GuiGameTest {

// What a frame drew: a material by its name ("MO_<type>" for an emblem), or
// "text" with the text and font.
struct SDrawn {
    std::string what;
    EGUIX::CRectangle rectangle;
    EGUIX::CRectangle texture;
    EGUIX::CColor color;
    std::string text;
    uint32_t font = 0;
};

// Records what is drawn; every icon is 16 x 16 pixels.
class CRecordingCanvas final : public GGUI::IOnScreenCanvas {
public:
    // Keeps a reference to the caller's pointer, not its value, so the canvas can be built while
    // the pointer is still null. The pointer must be set before the first material is drawn.
    explicit CRecordingCanvas(GGUI::COnScreenRenderer*& renderer) : m_renderer(renderer) {}
    void DrawMaterial(const EGUIX::CMaterial& material, const EGUIX::CRectangle& rectangle) override {
        // Texture coordinates and colour are copied now, because a bar draws the same material
        // twice with different values.
        drawn.push_back({NameOf(material), rectangle, material.textureCoordinates, material.color, "", 0});
    }
    void DrawText(const char* text, uint32_t font, float x, float y, const EGUIX::CColor& color) override {
        drawn.push_back({"text", EGUIX::CRectangle(x, y, 0.0f, 0.0f), {}, color, text, font});
    }
    void GetIconSize(const EGUIX::CMaterial&, float& width, float& height) override {
        width = 16.0f;
        height = 16.0f;
    }
    // The names of what was drawn, in order; a text as "text " and the text.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const SDrawn& item : drawn)
            names.push_back(item.what == "text" ? "text " + item.text : item.what);
        return names;
    }

    std::vector<SDrawn> drawn;

private:
    // Finds a material by its address, so the renderer's own object must be passed; a copy with
    // equal contents gives "?". Emblems are tried for the two types the fixture registers.
    std::string NameOf(const EGUIX::CMaterial& material) const {
        for (int i = 0; i < GGUI::COnScreenRenderer::MaterialCount; ++i) {
            if (&m_renderer->GetMaterial(static_cast<GGUI::COnScreenRenderer::EMaterial>(i)) == &material)
                return GGUI::COnScreenRenderer::MaterialNames[i];
        }
        for (const char* type : {"PU_Worker", "PU_Serf"}) {
            if (m_renderer->GetEmblem(type) == &material)
                return std::string("MO_") + type;
        }
        return "?";
    }
    GGUI::COnScreenRenderer*& m_renderer;
};

// Entities drawn on a screen seen from straight above: a world point (x, y, z)
// is the pixel (x, y - z), on screen within 1024 x 768. The terrain is level
// at `terrain`; players' colours are 0xFF0000nn for player nn.
class CScreenView final : public GGUI::IViewServices {
public:
    uint32_t PickEntity(int32_t, int32_t, GGUI::IPickFilter*) override { return hovered; }
    // Writes the pixel even when it answers false, and the borders count as on screen. The point
    // (500, 900, 600) gives the pixel (500, 300); x = 5000 is refused.
    bool ProjectToScreen(float x, float y, float z, float& screenX, float& screenY) override {
        screenX = x;
        screenY = y - z;
        return screenX >= 0.0f && screenX <= 1024.0f && screenY >= 0.0f && screenY <= 768.0f;
    }
    // Hands out the whole list without testing the projection, so a test can list an entity that
    // lies off screen.
    void GetEntitiesOnScreen(std::vector<GGUI::SScreenEntity>& out) override { out = onScreen; }
    bool GetDisplayedFrame(uint32_t id, float& x, float& y, float& z) override {
        for (const GGUI::SScreenEntity& entity : onScreen) {
            if (entity.entityId == id) {
                x = entity.x;
                y = entity.y;
                z = entity.z;
                return true;
            }
        }
        return false;
    }
    bool GetGridCell(int32_t, int32_t, float& height, uint32_t& tile) override {
        height = terrain;
        tile = 0;
        return true;
    }
    // The player goes into the lowest byte: player 3 gives 0xFF000003, which is blue 3 at full
    // alpha.
    uint32_t GetPlayerColor(int32_t player) override { return 0xFF000000u | static_cast<uint32_t>(player); }
    double GetTimeSeconds() override { return now; }

    uint32_t hovered = 0;
    std::vector<GGUI::SScreenEntity> onScreen;
    float terrain = 0.0f;
    double now = 0.0;
};

// The logic's answers from tables: a record per entity, the motivation
// thresholds (leave 0.1, angry 0.2, sad 0.4, happy 0.8), resources, workers.
class CFakeOnScreenLogic final : public GGUI::IOnScreenLogic {
public:
    // Replaces the caller's record with the stored one, found by the entity id the caller has put
    // in. An unknown id leaves the record as it came.
    void Fill(int32_t, GGUI::SOnScreenRecord& record) override {
        const auto found = records.find(record.info.entityId);
        if (found == records.end())
            return;
        // Both values are saved before the assignment below overwrites them; the display flag is
        // the caller's to decide.
        const bool display = record.hasDisplayEntity;
        const float height = record.info.sizeValue;
        record = found->second;
        record.hasDisplayEntity = display;
        // A stored size of 0 means that the test gave none, so the caller's height stays. House()
        // stores 600, which wins.
        if (record.info.sizeValue == 0.0f)
            record.info.sizeValue = height;
    }
    void GetMotivationInfo(GGL::SGUIMotivationInfo& query) override {
        query.thresholdLeave = 0.1f;
        query.thresholdAngry = 0.2f;
        query.thresholdSad = 0.4f;
        query.thresholdHappy = 0.8f;
    }
    void GetResourceInfo(GGL::SGUIResourceInfo& query) override {
        const auto found = resources.find(query.entityId);
        if (found != resources.end()) {
            query.amount = found->second.first;
            query.good = found->second.second;
        }
    }
    void GetRefinerInfo(GGL::SGUIRefinerInfo& query) override {
        query.good = 5;
        query.amount = 3;
    }
    void GetMerchantInfo(GGL::SGUIMerchantInfo& query) override { query = merchant; }
    // Workers, sleepers and eaters share one table, so a building with two such rows shows the
    // same ids in both.
    void GetWorkers(uint32_t building, std::vector<uint32_t>& ids) override { ids = workers[building]; }
    void GetSleepers(uint32_t building, std::vector<uint32_t>& ids) override { ids = workers[building]; }
    void GetEaters(uint32_t building, std::vector<uint32_t>& ids) override { ids = workers[building]; }
    // Counts before indexing, since indexing a map adds an entry, and an added record would make
    // IsEntityIDValid answer true.
    uint32_t GetEntityType(uint32_t id) override { return records.count(id) ? records[id].type : 0; }
    const char* GetEntityTypeName(uint32_t type) override {
        return type == 1 ? "PU_Worker" : type == 2 ? "PU_Serf" : nullptr;
    }
    uint32_t GetResourceDeposit(uint32_t building) override { return deposits.count(building) ? deposits[building] : 0; }
    // Any other list, such as "TL_WORK", has no principal task; the worker cases then expect the
    // work icon.
    const char* GetPrincipalTask(const std::string& taskList) override {
        return taskList == "TL_EAT" ? "Eat" : taskList == "TL_IDLE" ? "Idle" : nullptr;
    }
    bool IsInCategory(uint32_t id, uint32_t category) override {
        return records.count(id) && categories[id].count(category) != 0;
    }
    bool IsEntityIDValid(uint32_t id) override { return records.count(id) != 0; }
    bool GetPosition(uint32_t id, float& x, float& y) override {
        if (!positions.count(id))
            return false;
        x = positions[id].first;
        y = positions[id].second;
        return true;
    }

    std::map<uint32_t, GGUI::SOnScreenRecord> records;
    std::map<uint32_t, std::pair<int32_t, int32_t>> resources;  // amount, good
    std::map<uint32_t, std::vector<uint32_t>> workers;
    std::map<uint32_t, uint32_t> deposits;
    std::map<uint32_t, std::set<uint32_t>> categories;
    std::map<uint32_t, std::pair<float, float>> positions;
    GGL::SGUIMerchantInfo merchant;
};

}  // namespace GuiGameTest
