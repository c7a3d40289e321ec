// libFuzzer harness: a saved game's "Manager.bin" read into the game GUI's
// manager over a logic where entities 1 to 40 exist (every fifth a leader
// with two soldiers). A file that loads leaves a selection of existing
// entities, each once, at most 24 besides soldiers; saved again, it reads
// back to the same selection. Seeds: qn_fuzz_seeds.
#include "gui/game/GuiGameFakes.h"
#include "support/FuzzSupport.h"

#include "gui/game/GameGui.h"
#include "gui/game/Manager.h"

#include <cstdint>
#include <set>
#include <vector>

namespace {

GuiGameTest::CFakeLogic& Logic() {
    static GuiGameTest::CFakeLogic logic = [] {
        GuiGameTest::CFakeLogic made;
        for (uint32_t i = 1; i <= 40; ++i) {
            GuiGameTest::SFakeEntity entity;
            entity.person = true;
            entity.leader = i % 5 == 0;
            made.Add(entity);
        }
        for (uint32_t leader = 5; leader <= 40; leader += 5)
            made.Get(leader).soldiers = {leader - 1, leader - 2};
        return made;
    }();
    return logic;
}

GGUI::CManager& Manager() {
    static GGUI::CManager* manager = [] {
        GGUI::SInitRecord record;
        record.engineInterface = &Logic();
        record.guiInterface = &Logic();
        GGUI::Init(record);
        return GGUI::CManager::GetExisting();
    }();
    return *manager;
}

std::vector<GGUI::CEntitySelection::SEntry> Entries() {
    return Manager().GetSelection().GetEntries();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GGUI::CManager& manager = Manager();
    manager.ClearSelection();
    QN::CMemoryStream stream;
    QnFuzz::Fill(stream, data, size);
    if (!manager.LoadFrom(stream, "Manager.bin"))
        return 0;
    std::set<uint32_t> seen;
    for (const auto& entry : Entries()) {
        if (!Logic().IsEntityIDValid(entry.EntityID) || !seen.insert(entry.EntityID).second)
            QnFuzz::Violated("a loaded selection holds an entity that is gone or twice");
    }
    if (manager.GetSelectedEntities().size() > GGUI::CManager::MaxSelected)
        QnFuzz::Violated("a loaded selection holds more than 24 entities besides soldiers");

    const std::vector<GGUI::CEntitySelection::SEntry> loaded = Entries();
    const std::string folder = QnFuzz::ScratchFolder().string();
    if (!manager.Save(folder.c_str()) || !manager.Load(folder.c_str()))
        QnFuzz::Violated("a loaded selection does not save and load again");
    const std::vector<GGUI::CEntitySelection::SEntry> again = Entries();
    if (again.size() != loaded.size())
        QnFuzz::Violated("a saved selection reads back to another size");
    for (size_t i = 0; i < again.size(); ++i) {
        if (again[i].EntityID != loaded[i].EntityID || again[i].IsVisualMarker != loaded[i].IsVisualMarker)
            QnFuzz::Violated("a saved selection reads back to other entries");
    }
    return 0;
}
