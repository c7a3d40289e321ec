// libFuzzer harness: the bytes (after a first byte that picks the reader) read
// as a game replay (map identity header, then events played turn by turn
// through the replay handler, in whichever form the header reads), a GUI
// replay (its header, then events), or a
// saved game's "MapData.bin" / "SoundData.bin". Seeds: qn_fuzz_seeds.
#include "Main/Replay/GUIReplaySystem.h"
#include "Main/Replay/ReplayFiles.h"
#include "Main/Replay/ReplayForm.h"
#include "Main/Replay/ReplayHandler.h"
#include "Main/SaveGames/SaveGameInfo.h"
#include "Main/SaveGames/SaveParts.h"
#include "core/BinarySerializer.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace {

class CDrop : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent&) override {}
};

// Plays the events after the header for at most 2,000 turns.
void Play(std::unique_ptr<QN::CMemoryStream> stream, ECore::EReplayForm form) {
    CDrop drop;
    ECore::CReplayHandler handler;
    handler.SetNextSink(&drop);
    handler.StartRecording(nullptr);
    handler.SetLoadedReplay(std::move(stream), form);
    handler.SetPlayingBack(true);
    for (int turn = 0; turn < 2000 && handler.IsPlayingBack(); ++turn)
        handler.BeginTurn();
}

void ReadReplay(const uint8_t* data, size_t size, bool gui) {
    auto stream = std::make_unique<QN::CMemoryStream>();
    QnFuzz::Fill(*stream, data, size);
    GK3VTools::CMapDataHeader game;
    GK3VTools::CGUIReplaySystem guiReplay([] { return 0.0; });
    ECore::IReplayStreamExtension& header = gui ? static_cast<ECore::IReplayStreamExtension&>(guiReplay) : game;
    if (const std::optional<ECore::EReplayForm> form = ECore::ReadHeaderInEitherForm(*stream, header))
        Play(std::move(stream), *form);
}

void ReadSavePart(const uint8_t* data, size_t size, bool sound) {
    QN::CMemoryStream stream;
    QnFuzz::Fill(stream, data, size);
    QN::TReleasePtr<QN::CBinarySerializer> serializer(QN::CBinarySerializer::Create(0, 2));
    if (sound) {
        GK3VTools::CSoundData part;
        serializer->DeserializeStruct(&stream, &part, GK3VTools::CSoundData::GetFieldTable());
    } else {
        GK3VTools::CSaveGameInfo info;
        serializer->DeserializeStruct(&stream, &info, GK3VTools::CSaveGameInfo::GetFieldTable());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    switch (data[0] % 4) {
    case 0:
        ReadReplay(data + 1, size - 1, false);
        break;
    case 1:
        ReadReplay(data + 1, size - 1, true);
        break;
    default:
        ReadSavePart(data + 1, size - 1, data[0] % 4 == 3);
        break;
    }
    return 0;
}
