// libFuzzer harness: the bytes as a map folder's "CutsceneNames.xml" or as a
// cutscene file "CutScene_F.xml" (the first byte picks which), loaded as the
// cutscene manager loads them; each cutscene read is then started, advanced
// and evaluated over its length, and its script calls collected.
#include "core/DirectoryFileSystem.h"
#include "script/cutscene/CutsceneFiles.h"
#include "support/FuzzSupport.h"

#include <cstdint>

namespace {

void Play(ECS::CCutscene& cutscene) {
    ECS::StartCutscene(cutscene, 0.0f, 0.0f);
    std::vector<std::string> calls;
    for (int frame = 1; frame <= 16 && cutscene.state == ECS::ECutsceneState::Running; ++frame) {
        const float time = cutscene.duration * static_cast<float>(frame) / 15.0f;
        ECS::AdvanceCutscene(cutscene, time, time);
        ECS::CVector position, lookAt;
        ECS::EvaluateCamera(cutscene, position, lookAt);
        ECS::CollectScriptCalls(cutscene, calls);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool names = data[0] % 2 == 0;
    QnFuzz::WriteScratch(names ? "CutsceneNames.xml" : "CutScene_F.xml", data + 1, size - 1);
    QN::CDirectoryFileSystem files(QnFuzz::ScratchFolder().string().c_str(), {});
    if (names) {
        ECS::CCutsceneMap cutscenes;
        ECS::LoadCutscenes(files, "", cutscenes);
        for (auto& [name, cutscene] : cutscenes) {
            QnFuzz::Check(ECS::IsCutsceneName(name));
            Play(cutscene);
        }
    } else {
        ECS::CCutscene cutscene;
        if (ECS::LoadCutsceneFile(files, "CutScene_F.xml", cutscene))
            Play(cutscene);
    }
    return 0;
}
