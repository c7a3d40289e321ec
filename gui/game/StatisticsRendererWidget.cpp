/*
 * Draws the statistics window, in the running game or after it, as a chart over time, a list of
 * researched technologies or a table of scores. The script functions at the end change one view
 * state shared by the widgets; Render reads it through Compose, which gathers the players' data as
 * SSource and turns it into a frame of lines and texts before anything is drawn. UpdateLabels
 * reads the same state on time updates to set the captions. The view state lives as long as at
 * least one widget does, so code outside the widget must test GetViewState for null.
 */
#include "gui/game/StatisticsRendererWidget.h"

#include "gui/game/Manager.h"
#include "gui/game/NameLookup.h"
#include "gui/game/NamedWidgets.h"
#include "gui/game/scripting/ScriptRowHelpers.h"

#include "core/ClassFactory.h"
#include "core/Event.h"
#include "core/FieldTable.h"
#include "core/IDManager.h"
#include "core/StringTable.h"
#include "core/TextFormat.h"
#include "gui/engine/FontManager.h"
#include "gui/engine/GuiEvents.h"
#include "gui/engine/Rectangle.h"
#include "gui/engine/Renderer.h"
#include "logic/interfaces/GLEGUIInterface.h"
#include "logic/interfaces/GLGUIInterface.h"
#include "logic/interfaces/GUIStatistics.h"
#include "logic/interfaces/GameLogicAccessors.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>

namespace GGUI {
namespace {

using Statistics = GGL::SGUIStatistics;

std::unique_ptr<SStatisticsViewState> s_view;
// Counts the living widgets: the first one makes s_view and the last one frees it.
int s_widgets = 0;

constexpr int32_t TechnologiesId = 50;
constexpr int32_t ScoresId = 60;
// Also the index range into SSource::scores, so it must not exceed ScoreKinds; both column tables
// below need one entry for each score.
constexpr int32_t ScoreCount = 6;
// Score columns are fixed design coordinates: they do not move with the widget's rectangle, unlike
// the player names.
constexpr float PostGameScoreX[ScoreCount] = {289, 342, 396, 450, 504, 554};
constexpr float LiveScoreX[ScoreCount] = {472, 522, 572, 622, 672, 722};
const EGUIX::CColor White{255, 255, 255, 255};
const EGUIX::CColor ZeroLineColor{190, 190, 190, 190};
const EGUIX::CColor GridColor{155, 155, 155, 155};

// A player whose statistics are drawn.
struct SSource {
    int32_t player = 0;
    std::optional<Statistics> statistics;
    EGUIX::CColor color;
    std::string name;
    std::array<int32_t, GGL::SGUIGameResultPlayer::ScoreKinds> scores{};  // post-game only
};

// A missing key gives an empty string, because building a std::string from a null pointer is
// undefined.
std::string TableText(const char* key) {
    const char* text = EGUIX::GetStringTableText(key);
    return text ? text : "";
}

std::string Decimal(int32_t value) {
    // The longest value, -2147483648, takes 11 characters and the terminator, so 16 are enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

CManager* Manager() {
    return CManager::GetExisting();
}

// The live source of a present player; none without a statistics record.
bool LiveSource(int32_t player, SSource& source) {
    CManager* manager = Manager();
    EGL::IGLEGUIInterface* engine = manager ? manager->GetEngineInterface() : nullptr;
    GGL::IGLGUIInterface* logic = manager ? manager->GetGuiInterface() : nullptr;
    if (!engine || !logic || !engine->IsPlayerPresent(player))
        return false;
    GGL::SGUIPlayerStatistics status;
    if (!logic->GetPlayerStatistics(player, status))
        return false;
    source.player = player;
    source.statistics = std::move(status.statistics);
    source.color = {status.colorR, status.colorG, status.colorB, 255};
    const CNameLookup* names = CNameLookup::GetInstance();
    source.name = names ? names->GetPlayerName(player).value_or("") : "";
    return true;
}

// The post-game source of a player 1-8 with the present flag.
bool PostGameSource(int32_t player, SSource& source) {
    GGL::SGUIGameResultPlayer entry;
    if (!GGL::GetGameResultPlayer(player, entry))
        return false;
    source.player = player;
    // A player without statistics still counts as a source: the score table needs just the name,
    // colour and scores. Whoever reads the statistics must test the optional first.
    if (entry.hasStatistics)
        source.statistics = std::move(entry.statistics);
    std::copy(std::begin(entry.scores), std::end(entry.scores), source.scores.begin());
    source.color = {static_cast<int32_t>(entry.colorR & 0xFF), static_cast<int32_t>(entry.colorG & 0xFF),
                    static_cast<int32_t>(entry.colorB & 0xFF), 255};
    // The name is looked for in three steps: the entry's own name, then the string table text of
    // its name key, then the general player label with the number, such as "Player 3" where the
    // label text is "Player".
    if (!entry.name.empty()) {
        source.name = entry.name;
    } else if (EGUIX::GetStringTableText(entry.nameKey.c_str())) {
        source.name = TableText(entry.nameKey.c_str());
    } else {
        char name[128];
        std::snprintf(name, sizeof name, "%s %d", TableText("WindowStatistics/InfoPlayer").c_str(), player);
        source.name = name;
    }
    return true;
}

bool Source(bool postGame, int32_t player, SSource& source) {
    return postGame ? PostGameSource(player, source) : LiveSource(player, source);
}

// The player whose record is drawn: the one chosen by script after the game, the controlled one
// during it. Without a manager the answer is 0, and LiveSource then fails for the same reason.
int32_t ShownPlayer(bool postGame, const SStatisticsViewState& view) {
    if (postGame)
        return view.postGamePlayer;
    CManager* manager = Manager();
    return manager ? manager->GetControlledPlayer() : 0;
}

const std::vector<uint32_t>& Line(const Statistics& statistics, Statistics::ETimeLine line) {
    return statistics.timeLines[line];
}

// The values of a statistic with a series, oldest first; false for other ids.
bool Series(const Statistics& statistics, int32_t id, std::vector<int32_t>& values) {
    // The ids here, in the goods table and the 12 handled below must agree with LabelKey, which
    // gives the same ids their captions.
    static const std::pair<int32_t, Statistics::ETimeLine> lines[] = {
        {10, Statistics::SerfTimeLine},        {11, Statistics::WorkerTimeLine},
        {13, Statistics::MotivationTimeLine},  {20, Statistics::BuildingsDestroyedTimeLine},
        {21, Statistics::UnitsKilledTimeLine}, {22, Statistics::BuildingsLostTimeLine},
        {23, Statistics::UnitsDiedTimeLine},   {30, Statistics::BuildingTimeLine},
        {31, Statistics::FarmTimeLine},        {32, Statistics::ResidenceTimeLine},
        {33, Statistics::WorkplaceTimeLine},
    };
    static const std::pair<int32_t, int32_t> goods[] = {{40, 1}, {41, 11}, {42, 7}, {43, 5}, {44, 9}, {45, 13}};
    // Cleared before the search, so an unknown id leaves no values of an earlier call behind.
    values.clear();
    const auto copy = [&values](const std::vector<uint32_t>& amounts) {
        for (uint32_t amount : amounts)
            values.push_back(static_cast<int32_t>(amount));
    };
    for (const auto& [lineId, line] : lines) {
        if (lineId == id) {
            copy(Line(statistics, line));
            return true;
        }
    }
    for (const auto& [goodId, good] : goods) {
        if (goodId == id) {
            copy(statistics.GoodTimeLine(good));
            return true;
        }
    }
    if (id == 12) {
        // Soldiers: the leaders and the soldiers they lead.
        const auto& leaders = Line(statistics, Statistics::LeaderTimeLine);
        const auto& soldiers = Line(statistics, Statistics::SoldierTimeLine);
        // Stops at the shorter of the two lines, so neither is read past its end.
        for (size_t i = 0; i < std::min(leaders.size(), soldiers.size()); ++i)
            values.push_back(static_cast<int32_t>(leaders[i] + soldiers[i]));
        return true;
    }
    return false;
}

// The serf time line stands for the length of the whole record. -1 means that there is no record,
// which TimeWindow treats differently from a record of 0 samples.
int32_t SampleCount(const SSource* source) {
    return source && source->statistics
               ? static_cast<int32_t>(Line(*source->statistics, Statistics::SerfTimeLine).size())
               : -1;
}

// Converts chart fractions to design units of the rectangle.
struct SPlacer {
    const EGUIX::CRectangle& r;
    // Fraction 0 is the left or top edge and 1 the right or bottom one: with x = 100 and w = 400,
    // 0.5 lands at 300.
    float X(float fx) const { return r.x + fx * r.w; }
    float Y(float fy) const { return r.y + fy * r.h; }
};

// Draws the last `window` samples of the players on a common scale. The shown player must be the
// last in `players`: its curve then lies over the others, and series.back() below is its series.
// All series are read before the first line is added, since the scale depends on all of them.
void AddChart(const SPlacer& at, int32_t id, const SSource& shown, const std::vector<SSource>& players,
              int32_t window, CStatisticsRendererCustomWidget::SFrame& frame) {
    std::vector<std::vector<int32_t>> series(players.size());
    bool found = false;
    int64_t max = 0;
    int64_t min = 0;
    for (size_t p = 0; p < players.size(); ++p) {
        // One player without statistics, or an id without a series, ends the chart while the frame
        // is still untouched.
        if (!players[p].statistics || !Series(*players[p].statistics, id, series[p]))
            return;
        const auto& values = series[p];
        for (int32_t i = 0; i < window && i < static_cast<int32_t>(values.size()); ++i) {
            // Counts back from the newest value, which is i = 0. The 64-bit type keeps max - min
            // from overflowing when the two lie far apart.
            const int64_t value = values[values.size() - 1 - i];
            max = found ? std::max(max, value) : value;
            // The minimum starts at 0, not at the first value, so a series without negative values
            // has zero as its bottom line.
            min = std::min(min, value);
            found = true;
        }
    }
    // All values equal: a range of 1 instead of a division by zero.
    const double range = max - min != 0 ? static_cast<double>(max - min) : 1.0;
    // Turns a value into a fraction from the top: the maximum gives 0, the minimum 1. With max 30
    // and min -10 the range is 40, and the zero line lies at 1 - 10/40 = 0.75.
    const auto height = [&](int64_t value) { return static_cast<float>(1.0 - (value - min) / range); };
    const float z = height(0);
    if (min != 0)
        frame.lines.push_back({at.X(0), at.Y(z), at.X(1), at.Y(z), ZeroLineColor});

    const int32_t samples = SampleCount(&shown);
    // The newest sample stands at the right edge and older ones to its left: in a window of 60, i
    // = 15 gives 0.75. The loops call this just for i below the window, so a window of 0 never
    // reaches the division.
    const auto column = [window](int32_t i) { return 1.0f - static_cast<float>(i) / static_cast<float>(window); };
    for (int32_t i = 0; i < window && i < samples; ++i)
        frame.lines.push_back({at.X(column(i)), at.Y(0), at.X(column(i)), at.Y(1), GridColor});
    // Without a single value there is no maximum to label; the frame keeps the grid lines added so
    // far.
    if (!found)
        return;

    for (size_t p = 0; p < players.size(); ++p) {
        const auto& values = series[p];
        EGUIX::CColor color = players[p].color;
        color.alpha = 255;
        // Each step joins sample i - 1 to the older sample i, hence the start at 1. With 5 values,
        // i = 1 joins index 4 to index 3; a series of one value draws no line.
        for (int32_t i = 1; i < window && i < static_cast<int32_t>(values.size()); ++i) {
            const int64_t newer = values[values.size() - i];
            const int64_t older = values[values.size() - 1 - i];
            frame.lines.push_back(
                {at.X(column(i - 1)), at.Y(height(newer)), at.X(column(i)), at.Y(height(older)), color});
        }
    }

    frame.texts.push_back({at.X(1), at.Y(0), Decimal(static_cast<int32_t>(max)), White});
    if (min != 0) {
        frame.texts.push_back({at.X(1), at.Y(z), "0", White});
        frame.texts.push_back({at.X(1), at.Y(1), Decimal(static_cast<int32_t>(min)), White});
    }
    const auto& own = series.back();
    // The shown player's newest value gets its own label at the right edge, unless it equals the
    // maximum or minimum, where it would fall on the label of that end.
    if (!own.empty() && own.back() != max && own.back() != min)
        frame.texts.push_back({at.X(1), at.Y(height(own.back())), Decimal(own.back()), White});
}

// Lists the technologies from top to bottom and goes on in a second column at half the width when
// the first is full. The caller must have made sure that shown.statistics holds a value.
void AddTechnologies(const SPlacer& at, const SSource& shown, CStatisticsRendererCustomWidget::SFrame& frame) {
    CManager* manager = Manager();
    GGL::IGLGUIInterface* logic = manager ? manager->GetGuiInterface() : nullptr;
    QN::IIDManager* ids = GGL::GetTechnologyIDManager();
    float fx = 0.0f;
    float fy = 0.12f;
    for (const Statistics::STechnologyTime& entry : shown.statistics->researchedTechnologies) {
        // Without the logic interface the filter is skipped and every entry is listed.
        if (logic && !logic->IsTechnologyUsedForStatistics(entry.technologyType))
            continue;
        const char* name = ids ? ids->GetNameByID(entry.technologyType) : nullptr;
        char text[256];
        // Splits the time by 60 and pads the second part to two digits: 125 becomes "2:05". A
        // longer text is cut to the buffer.
        std::snprintf(text, sizeof text, "%s - %d:%2.2d", name ? CNameLookup::DisplayName(name).c_str() : "",
                      entry.time / 60, entry.time % 60);
        frame.texts.push_back({at.X(fx), at.Y(fy), text, White});
        fy += 0.04f;
        if (fy >= 1.0f) {
            fy = 0.12f;
            fx += 0.5f;
        }
    }
}

void AddScores(const SPlacer& at, bool postGame, CStatisticsRendererCustomWidget::SFrame& frame) {
    float fy = 0.2f;
    for (int32_t player = 1; player <= GGL::GameResultMaxPlayer; ++player) {
        // Made anew for each player: PostGameSource leaves the statistics untouched when the entry
        // has none, so a reused source would carry over those of the player before.
        SSource source;
        if (postGame ? !PostGameSource(player, source) : !LiveSource(player, source))
            continue;
        frame.texts.push_back({at.X(0.02f), at.Y(fy), source.name, source.color});
        for (int32_t kind = 0; kind < ScoreCount; ++kind) {
            const int32_t score = postGame ? source.scores[kind] : GGL::GetPlayerScore(player, kind);
            frame.texts.push_back({postGame ? PostGameScoreX[kind] : LiveScoreX[kind], at.Y(fy),
                                   "@ra " + Decimal(score), White});
        }
        // Reached just for players that were drawn, so absent ones leave no gap in the table.
        fy += 0.1f;
    }
}

}  // namespace

CStatisticsRendererCustomWidget::CStatisticsRendererCustomWidget()
    : m_font(EGUIX::GetResourceID(EGUIX::CFontManager::GetInstance(), "Data\\Menu\\Fonts\\Standard10.met")) {
    if (s_widgets++ == 0)
        s_view = std::make_unique<SStatisticsViewState>();
}

CStatisticsRendererCustomWidget::~CStatisticsRendererCustomWidget() {
    if (--s_widgets == 0)
        s_view.reset();
}

SStatisticsViewState* CStatisticsRendererCustomWidget::GetViewState() {
    return s_view.get();
}

void* CStatisticsRendererCustomWidget::CastToIdentifier(uint32_t interfaceId) {
    // The cast comes before the change to void*, since the address of the interface part may
    // differ from that of the whole object.
    if (interfaceId == EGUIX::ICustomWidget::InterfaceId)
        return static_cast<EGUIX::ICustomWidget*>(this);
    return nullptr;
}

void CStatisticsRendererCustomWidget::Initialize() {
    m_postGame = GetIntegerUserVariable(0) != 0;
    // Writes to the shared view, so a post-game widget resets the selection for the other living
    // widgets too. A live widget takes the view as it finds it.
    if (m_postGame)
        *s_view = {ScoresId, 4, 1};
}

void CStatisticsRendererCustomWidget::Render(EGUIX::CCustomWidget&, const EGUIX::CRectangle& absolute) {
    EGUIX::CRenderer* renderer = EGUIX::GetRenderer();
    if (!renderer)
        return;
    // The frame is composed in full first; its lines are then drawn before its texts, so that
    // labels lie on top of the curves.
    const SFrame frame = Compose(absolute);
    for (const SLine& line : frame.lines)
        renderer->RenderLine(line.color, true, line.x1, line.y1, line.x2, line.y2);
    for (const SText& text : frame.texts)
        renderer->RenderText(text.text.c_str(), m_font, true, text.x, text.y, 0.0f, &text.color, nullptr, 0.0f);
}

// Builds the frame without drawing. It stays empty when the shown player has no source or no
// statistics, even for the score table, and for ids above 50 other than 60.
CStatisticsRendererCustomWidget::SFrame CStatisticsRendererCustomWidget::Compose(
    const EGUIX::CRectangle& rectangle) const {
    SFrame frame;
    const SStatisticsViewState& view = *s_view;
    SSource shown;
    if (!Source(m_postGame, ShownPlayer(m_postGame, view), shown) || !shown.statistics)
        return frame;
    const SPlacer at{rectangle};
    if (view.selected == TechnologiesId) {
        AddTechnologies(at, shown, frame);
    } else if (view.selected == ScoresId) {
        AddScores(at, m_postGame, frame);
    } else if (view.selected < TechnologiesId) {
        std::vector<SSource> players;
        // The other players are compared just after the game; during it the loop does not run and
        // the chart holds the controlled player alone.
        for (int32_t player = 1; m_postGame && player <= GGL::GameResultMaxPlayer; ++player) {
            SSource other;
            if (player != shown.player && PostGameSource(player, other) && !other.name.empty())
                players.push_back(std::move(other));
        }
        // Added last, as AddChart requires, and copied rather than moved because the next call
        // still reads `shown`.
        players.push_back(shown);
        AddChart(at, view.selected, shown, players, TimeWindow(view.timeScale, SampleCount(&shown)), frame);
    }
    return frame;
}

void CStatisticsRendererCustomWidget::UpdateLabels() const {
    const SStatisticsViewState& view = *s_view;
    // An id without a label gives an empty caption, which replaces the one of the earlier
    // selection.
    const char* key = LabelKey(view.selected);
    const std::string label = key ? TableText(key) : std::string();
    if (m_postGame) {
        NamedWidgets::SetText("PGM20_StatisticsSelected", label);
        NamedWidgets::Show("PGM20_TopButtonContainer", view.selected == ScoresId);
        // The post-game window leaves here, so the time frame text is set in the live window
        // alone.
        return;
    }
    NamedWidgets::SetText("Statistics_Selected", label);
    SSource shown;
    const bool hasRecord = Source(false, ShownPlayer(false, view), shown) && shown.statistics;
    // The same window as the chart uses, so the text names the number of samples drawn; without a
    // record the whole-record scale falls back to 30.
    const int32_t window = TimeWindow(view.timeScale, hasRecord ? SampleCount(&shown) : -1);
    // The text comes from the data: a checked format.
    NamedWidgets::SetText("StatisticsWindowTimeScaleText",
                          QN::CTextFormat::Format(TableText("WindowStatistics/InfoTimeFrame"), {window}));
    NamedWidgets::Show("StatisticsTopButtonContainer", view.selected == ScoresId);
}

bool CStatisticsRendererCustomWidget::HandleEvent(EGUIX::CCustomWidget&, const QN::CEvent& event,
                                                  const QN::CEvent&) {
    // The captions follow the view state at time updates, so a change made by script shows at the
    // next one; the script functions need not touch the widgets.
    if (event.GetEventType() == EGUIX::EventUpdateTime)
        UpdateLabels();
    return false;
}

const char* CStatisticsRendererCustomWidget::LabelKey(int32_t id) {
    static const std::pair<int32_t, const char*> labels[] = {
        {10, "WindowStatistics/InfoSerfs"},          {11, "WindowStatistics/InfoWorker"},
        {12, "WindowStatistics/InfoSoldiers"},       {13, "WindowStatistics/InfoMotivation"},
        {20, "WindowStatistics/InfoKilledBuildings"}, {21, "WindowStatistics/InfoKilledUnits"},
        {22, "WindowStatistics/InfoLostBuildings"},  {23, "WindowStatistics/InfoLostUnits"},
        {30, "WindowStatistics/InfoAllBuildings"},   {31, "WindowStatistics/InfoFarms"},
        {32, "WindowStatistics/InfoResidences"},     {33, "WindowStatistics/InfoWorkplaces"},
        {40, "WindowStatistics/InfoGold"},           {41, "WindowStatistics/InfoClay"},
        {42, "WindowStatistics/InfoIron"},           {43, "WindowStatistics/InfoStone"},
        {44, "WindowStatistics/InfoSulfur"},         {45, "WindowStatistics/InfoWood"},
        {50, "WindowStatistics/InfoTechnologies"},   {60, "WindowStatistics/InfoScores"},
    };
    for (const auto& [labelId, key] : labels)
        if (labelId == id)
            return key;
    return nullptr;
}

// The number of newest samples a chart covers. Scale 4 takes the whole record, so 500 samples give
// 500 and an empty record 0; scale 0 and unknown scales give 30.
int32_t CStatisticsRendererCustomWidget::TimeWindow(int32_t timeScale, int32_t samples) {
    switch (timeScale) {
    case 1:
        return 60;
    case 2:
        return 120;
    case 3:
        return 240;
    case 4:
        return samples >= 0 ? samples : 30;
    default:
        return 30;
    }
}

const QN::CFieldInfo* CStatisticsRendererCustomWidget::GetFieldTable() {
    static const QN::CFieldInfo table[] = {QN::CFieldInfo::End()};
    return table;
}

int StatisticsSelectStatistics(EScr::CLuaState* L) {
    ScriptRows::Enter();
    if (SStatisticsViewState* view = CStatisticsRendererCustomWidget::GetViewState())
        view->selected = ScriptRows::IntArg(L, 1);
    return 0;
}

int StatisticsToggleTimeScale(EScr::CLuaState*) {
    ScriptRows::Enter();
    if (SStatisticsViewState* view = CStatisticsRendererCustomWidget::GetViewState())
        view->timeScale = (view->timeScale + 1) % 5;
    return 0;
}

int StatisticsPostGameSetPlayerID(EScr::CLuaState* L) {
    ScriptRows::Enter();
    if (SStatisticsViewState* view = CStatisticsRendererCustomWidget::GetViewState())
        view->postGamePlayer = ScriptRows::IntArg(L, 1);
    return 0;
}

QN_REGISTER_CLASS(GGUI::CStatisticsRendererCustomWidget);

}  // namespace GGUI
