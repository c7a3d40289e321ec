#pragma once

#include "core/Timer.h"
#include "Main/GameModes/GameClock.h"

#include <cstdint>

namespace Framework {

// Frames drawn, logic turns run and processor cycles per section of the game
// frame, per period of about one second. Once per period a one-line text is
// built for the debug overlay. Counts are cycles of the time-stamp counter.
class CFrameStatistics {
public:
    enum Counter : int {
        Logic = 0,        // "Log": the logic turn
        Display = 1,      // "Gfx": display update, render and present
        DisplayRender = 2,
        DisplayPresent = 3,
        Gui = 4,          // "GUI": GUI engine and game GUI
        GuiRender = 5,
        Sound = 6,        // "Snd"
        Misc = 7,         // everything else inside a pass
        CounterCount = 8
    };
    static constexpr int HistoryRows = 64;
    static constexpr int TextSize = 1024;

    // `source` answers the time in seconds; null uses QN::GetTimeSeconds.
    explicit CFrameStatistics(SecondsSource source = nullptr);

    // Clears the period; `full` also empties the text and the history.
    void Clear(bool full);
    // Once at the start of every pass: ends a period after a second and starts the next.
    void Update();
    // Builds the text for the period that ends at `seconds`.
    void BuildText(double seconds);
    // Writes the history rows to the log.
    void DumpHistory() const;
    // Once at the end of every pass, after the last section mark.
    void ClosePass() { m_timer.AddElapsed(); }

    const char* GetText() const { return m_text; }
    int32_t GetFrames() const { return m_frames; }
    int32_t GetTurns() const { return m_turns; }
    void IncrementFrames() { ++m_frames; }
    void IncrementTurns() { ++m_turns; }
    // Ends a section of the pass: the cycles since the last mark go to `counter`.
    void Mark(Counter counter) { m_timer.Update64(m_counters[counter]); }
    // Ends a section whose cycles go to `counter` and to `part`, one of its parts.
    void Mark(Counter counter, Counter part) { m_timer.Update64Split(m_counters[counter], m_counters[part]); }
    ECore::CTimer& Timer() { return m_timer; }
    uint64_t& CounterRef(Counter counter) { return m_counters[counter]; }
    uint64_t GetCounter(Counter counter) const { return m_counters[counter]; }

private:
    ECore::CTimer m_timer;
    uint64_t m_counters[CounterCount];
    uint64_t m_history[HistoryRows][CounterCount];
    uint32_t m_rowIndex = 0;
    bool m_running = false;
    double m_periodStartTime = 0.0;
    uint64_t m_periodStartCycles = 0;
    int32_t m_frames = 0;
    int32_t m_turns = 0;
    char m_text[TextSize];
    SecondsSource m_source;
};

}  // namespace Framework
