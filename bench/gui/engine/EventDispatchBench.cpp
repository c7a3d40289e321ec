// Input dispatch through a screen project of 500 widgets: 20 panels of 24
// widgets on one root. A mouse move, a click (press and release) and a key
// go the whole way: hit tests, the current widget, capture and delivery.
#include "core/FileSystemMgr.h"
#include "core/InputEvent.h"
#include "core/MemoryStream.h"
#include "core/TextFunctions.h"
#include "gui/engine/Engine.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Sends mouse and key events through a complete GUI engine whose project is generated as text
// instead of read from disk. A small file system answers this one path with the text, and a
// wrapper mounts it, creates the engine and loads the project. The benchmarks then hand their
// events to the engine's single instance. File system, engine and project must come up in that
// order, and the engine must be destroyed before the file manager goes.
constexpr const char* ProjectPath = "Data\\Menu\\Projects\\Bench.xml";

std::string Rect(int x, int y, int w, int h) {
    return "<Rectangle><X>" + std::to_string(x) + "</X><Y>" + std::to_string(y) + "</Y><W>" + std::to_string(w) +
           "</W><H>" + std::to_string(h) + "</H></Rectangle>";
}

// 1 root + 20 panels (5 x 4 of 200 x 190) + 20 x 24 widgets (6 x 4 of 30 x 40) - 1 = 500 below the project.
std::string BenchProject() {
    std::string text = "<?xml version=\"1.0\"?><root><Name>Bench</Name><SubWidgets>"
                       "<WidgetList classname=\"EGUIX::CContainerWidget\"><Name>Root</Name>" +
                       Rect(0, 0, 1024, 768) + "<SubWidgets>";
    // Starts at 1 for the root. The first 19 panels add 25 each, which makes 476; the last panel
    // makes 477, so the limit of 500 leaves it 23 widgets instead of 24.
    int widgets = 1;
    for (int panel = 0; panel < 20; ++panel) {
        // Steps of 204 and 192 leave gaps of 4 and 2 between panels. Panel 7 is in column 2, row
        // 1, at (408, 192). The last one ends at (1016, 766), inside the root.
        const int px = (panel % 5) * 204;
        const int py = (panel / 5) * 192;
        text += "<WidgetList classname=\"EGUIX::CContainerWidget\"><Name>Panel" + std::to_string(panel) + "</Name>" +
                Rect(px, py, 200, 190) + "<SubWidgets>";
        ++widgets;
        for (int i = 0; i < 24 && widgets < 500; ++i, ++widgets) {
            // Positions count from the panel's corner, so they repeat in every panel. The last
            // column ends at 5 * 33 + 30 = 195 and the last row at 3 * 47 + 40 = 181, inside the
            // panel's 200 x 190.
            text += "<WidgetList classname=\"EGUIX::CBaseWidget\"><Name>W" + std::to_string(panel) + "_" +
                    std::to_string(i) + "</Name>" + Rect((i % 6) * 33, (i / 6) * 47, 30, 40) +
                    "<ForceToHandleMouseEventsFlag>true</ForceToHandleMouseEventsFlag></WidgetList>";
        }
        text += "</SubWidgets></WidgetList>";
    }
    return text + "</SubWidgets></WidgetList></SubWidgets></root>";
}

// A file system with a single file in memory. Searches find nothing, file information comes back
// empty and no file handle is given, so the project can only be read through OpenFile.
class CProjectMount : public QN::IFileSystem {
public:
    void FindFiles(QN::FileNameSet&, const char*, uint32_t) override {}
    void GetFileInfo(QN::SFileInfo& out, const char*, uint32_t, char*) override { out = {}; }
    std::unique_ptr<QN::IStream> OpenFile(const char* path, uint32_t) override {
        // Upper and lower case do not matter; any other path gives null.
        if (!QN::StrEqualNoCase(path, ProjectPath))
            return nullptr;
        auto stream = std::make_unique<QN::CMemoryStream>();
        stream->Write(m_text.data(), static_cast<uint32_t>(m_text.size()));
        // Writing leaves the position at the end, so without going back the reader would find no
        // data.
        stream->SetPosition(0);
        return stream;
    }
    bool GetFileHandle(const char*, Files::Handle&, uint32_t&) override { return false; }

private:
    std::string m_text = BenchProject();
};

// The engine with the project loaded, for one benchmark.
class CBenchGui {
public:
    // The mount comes first because LoadProject finds the path through it. A failed load is only
    // remembered here; each benchmark has to ask Loaded before it sends events.
    CBenchGui() {
        m_files.AddFileSystem(std::make_unique<CProjectMount>());
        EGUIX::CEngine::Create(nullptr, nullptr, "Data", "en");
        m_loaded = EGUIX::CEngine::GetInstance()->LoadProject(ProjectPath, false);
    }
    // The engine is a single global instance, so only one CBenchGui may exist at a time. This body
    // runs before m_files is destroyed, so the engine still has its files while it shuts down.
    ~CBenchGui() { EGUIX::CEngine::Destroy(); }
    bool Loaded() const { return m_loaded; }
    static bool Send(const QN::CEvent& event) { return EGUIX::CEngine::GetInstance()->HandleInputEvent(event); }

private:
    QN::CFileSystemMgr m_files;
    bool m_loaded = false;
};

// Points over widgets of different panels, and one between them.
constexpr int Points[][2] = {{15, 20}, {220, 70}, {830, 600}, {500, 400}, {1020, 760}, {402, 191}};
// Traced through the layout: (220, 70) lies in panel 1, which starts at x = 204, so it is (16, 70)
// there and hits W1_6. (402, 191) falls into the gap between two rows of panels, and (1020, 760)
// is to the right of the last panel, so both have only the root under them.
constexpr int PointCount = sizeof Points / sizeof Points[0];

void BM_MouseMove(benchmark::State& state) {
    CBenchGui gui;
    if (!gui.Loaded()) {
        state.SkipWithError("the project did not load");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        // Goes round the six points, so the hit test does not keep finding the same widget.
        const int* p = Points[i++ % PointCount];
        benchmark::DoNotOptimize(CBenchGui::Send(QN::CMouseEvent(QN::EventMouseMove, 0, 0, p[0], p[1], 0)));
    }
}
BENCHMARK(BM_MouseMove);

void BM_Click(benchmark::State& state) {
    CBenchGui gui;
    if (!gui.Loaded()) {
        state.SkipWithError("the project did not load");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        // The point is picked once per iteration, so press and release hit the same widget and the
        // capture taken by the press can end. One iteration is therefore two events.
        const int* p = Points[i++ % PointCount];
        benchmark::DoNotOptimize(
            CBenchGui::Send(QN::CMouseEvent(QN::EventButtonDown, QN::MouseButtonLeft, 1, p[0], p[1], 0)));
        benchmark::DoNotOptimize(
            CBenchGui::Send(QN::CMouseEvent(QN::EventButtonUp, QN::MouseButtonLeft, 1, p[0], p[1], 0)));
    }
}
BENCHMARK(BM_Click);

void BM_Key(benchmark::State& state) {
    CBenchGui gui;
    if (!gui.Loaded()) {
        state.SkipWithError("the project did not load");
        return;
    }
    // Puts the mouse over W1_6 before the timing, since a key event carries no position of its
    // own.
    CBenchGui::Send(QN::CMouseEvent(QN::EventMouseMove, 0, 0, 220, 70, 0));
    // Key and modifier travel in one value, joined bit by bit. Only the press is sent, so one
    // iteration is one event.
    for (auto _ : state)
        benchmark::DoNotOptimize(CBenchGui::Send(QN::CKeyEvent(QN::EventKeyDown, 'A' | QN::ModifierShift)));
}
BENCHMARK(BM_Key);

}  // namespace
