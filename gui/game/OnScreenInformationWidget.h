#pragma once

#include "core/Object.h"
#include "gui/engine/ICustomWidget.h"
#include "script/ScriptTypes.h"

#include <cstdint>
#include <memory>

namespace QN {
class IIDManager;
struct CFieldInfo;
}

namespace GGUI {

class CManager;
class COnScreenRenderer;
class IOnScreenCanvas;
class IOnScreenLogic;
struct SOnScreenRecord;

// The information drawn over the 3D view next to the entities on screen:
// for every entity a few base items (a building's state icons, an angry
// worker's face, markers, kegs and bridges), and for the hovered, the
// selected and (with the show-all switch) every unit the details (health
// bar in the owner's colour, name, work, workers, soldiers, experience,
// resources). The hovered entity keeps its details 0.7 s after the cursor
// leaves it; hovering a linked unit details the entity it is linked to, a
// construction site its building. Rising "+N" numbers show gained resources
// while the show-effects switch is on. The widget made last is reachable
// through GetInstance until it is destroyed; it draws nothing without the
// game GUI manager.
class C3DOnScreenInformationCustomWidget final : public QN::IObject, public EGUIX::ICustomWidget {
public:
    static constexpr uint32_t ClassId = 0xE5335726;
    static constexpr float HoverLinger = 0.7f;

    // The entity under the cursor or the one whose details show this frame.
    struct STracker {
        uint32_t current = 0;
        uint32_t last = 0;
        float time = 0.0f;
        bool hasEntity = false;
    };

    // With the entity types of the current world's table.
    C3DOnScreenInformationCustomWidget();
    // With the entity types of the table given (none for null).
    explicit C3DOnScreenInformationCustomWidget(const QN::IIDManager* entityTypes);
    ~C3DOnScreenInformationCustomWidget() override;
    C3DOnScreenInformationCustomWidget(const C3DOnScreenInformationCustomWidget&) = delete;
    C3DOnScreenInformationCustomWidget& operator=(const C3DOnScreenInformationCustomWidget&) = delete;

    // The widget made last; null once it is gone.
    static C3DOnScreenInformationCustomWidget* GetInstance();

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;
    void Render(EGUIX::CCustomWidget& widget, const EGUIX::CRectangle& absolute) override;
    // One frame over the manager's view services, drawn on the canvas with the logic's answers.
    void RenderFrame(CManager& manager, IOnScreenLogic& logic, IOnScreenCanvas& canvas);

    // A "+N" over the entity while it is on screen.
    void AddResourceFeedback(uint32_t entityId, int32_t amount);

    bool GetShowAll() const { return m_showAll; }
    void SetShowAll(bool on) { m_showAll = on; }
    bool GetShowEffects() const { return m_showEffects; }
    void SetShowEffects(bool on) { m_showEffects = on; }
    const STracker& GetHover() const { return m_hover; }
    const STracker& GetHighlight() const { return m_highlight; }
    COnScreenRenderer& GetRenderer() { return *m_renderer; }

    static const QN::CFieldInfo* GetFieldTable();

private:
    void UpdateHover(CManager& manager, IOnScreenLogic& logic, float now);
    void UpdateHighlight(CManager& manager, IOnScreenLogic& logic, float now);
    void DrawBase(CManager& manager, IOnScreenLogic& logic, IOnScreenCanvas& canvas, const SOnScreenRecord& record,
                  float x, float y);
    void DrawDetails(CManager& manager, IOnScreenLogic& logic, IOnScreenCanvas& canvas, const SOnScreenRecord& record,
                     float x, float y);

    bool m_showAll = false;
    bool m_showEffects = true;
    STracker m_hover;
    STracker m_highlight;
    std::unique_ptr<COnScreenRenderer> m_renderer;
};

// The bodies of "Debug_OnScreenInformation_ShowAllInformation" and
// "Debug_OnScreenInformation_ShowEffects": the switch takes (n != 0) for the
// first argument n truncated to an integer (anything else reads 0). Nothing
// happens without the widget; nothing is returned.
int DebugOnScreenShowAll(EScr::CLuaState* L);
int DebugOnScreenShowEffects(EScr::CLuaState* L);

}  // namespace GGUI
