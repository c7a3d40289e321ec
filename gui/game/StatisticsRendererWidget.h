#pragma once

#include "core/Object.h"
#include "gui/engine/Color.h"
#include "gui/engine/ICustomWidget.h"
#include "script/ScriptTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QN {
struct CFieldInfo;
}
namespace EGUIX {
struct CRectangle;
}

namespace GGUI {

// What the statistics widgets show; one record shared by every living widget.
struct SStatisticsViewState {
    int32_t selected = 0;
    int32_t timeScale = 0;  // 0-4
    int32_t postGamePlayer = 1;
};

// Draws the statistics of the in-game window (live, the controlled player)
// or of the post-game page (integer user variable 0 set; the collected game
// result): a chart of one statistic over time, the researched technologies
// or the players' scores, and keeps the texts of the window's label widgets
// up to date.
class CStatisticsRendererCustomWidget final : public QN::IObject, public EGUIX::ICustomWidget {
public:
    static constexpr uint32_t ClassId = 0x9A90FE66;

    // A line or a text of one frame, in design units.
    struct SLine {
        float x1, y1, x2, y2;
        EGUIX::CColor color;
    };
    struct SText {
        float x, y;
        std::string text;
        EGUIX::CColor color;
    };
    struct SFrame {
        std::vector<SLine> lines;
        std::vector<SText> texts;
    };

    // The first living widget makes the shared view state, the last one deletes it.
    CStatisticsRendererCustomWidget();
    ~CStatisticsRendererCustomWidget() override;
    CStatisticsRendererCustomWidget(const CStatisticsRendererCustomWidget&) = delete;
    CStatisticsRendererCustomWidget& operator=(const CStatisticsRendererCustomWidget&) = delete;

    // Null while no statistics widget lives.
    static SStatisticsViewState* GetViewState();

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;
    // Takes the post-game flag from integer variable 0; a post-game widget
    // resets the view to the scores of all samples of player 1.
    void Initialize() override;
    void Render(EGUIX::CCustomWidget& widget, const EGUIX::CRectangle& absolute) override;
    // The per-frame update sets the label widgets' texts; never consumes.
    bool HandleEvent(EGUIX::CCustomWidget& widget, const QN::CEvent& event, const QN::CEvent& original) override;

    bool IsPostGame() const { return m_postGame; }
    // What a frame draws into the rectangle.
    SFrame Compose(const EGUIX::CRectangle& rectangle) const;
    void UpdateLabels() const;

    // The text key of a statistic's label; null for an id without one.
    static const char* LabelKey(int32_t id);
    // The samples a time scale shows of `samples`.
    static int32_t TimeWindow(int32_t timeScale, int32_t samples);

    static const QN::CFieldInfo* GetFieldTable();

private:
    bool m_postGame = false;
    uint32_t m_font = 0;
};

// "StatisticsWindow_SelectStatistics"(id), "StatisticsWindow_ToggleTimeScale"()
// and "StatisticsWindow_PostGame_SetPlayerID"(player): nothing without a
// statistics widget.
int StatisticsSelectStatistics(EScr::CLuaState* L);
int StatisticsToggleTimeScale(EScr::CLuaState* L);
int StatisticsPostGameSetPlayerID(EScr::CLuaState* L);

}  // namespace GGUI
