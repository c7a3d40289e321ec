// libFuzzer harness: a player command as a peer or a replay delivers it. The
// first byte is the sender (0-9, so absent and foreign senders occur), the
// rest one object of the self-describing binary stream. A decoded event goes
// through the game logic's sender check and, when it passes, its handler, in
// a small world with units of players 1 and 2 and a headquarters. Seeds:
// qn_fuzz_seeds.
#include "logic/interfaces/GameLogicInterface.h"
#include "core/BinarySerializer.h"
#include "core/FieldTable.h"
#include "core/FileSystemMgr.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/GameLogic.h"
#include "logic/game/GLGameLogic.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <fstream>
#include <memory>

namespace {

struct CWorld {
    GGL::CGLGameLogic* logic = nullptr;

    CWorld() {
        const std::filesystem::path config = QnFuzz::ScratchFolder() / "rules" / "Data" / "Config";
        std::filesystem::create_directories(config);
        std::ofstream(config / "Logic.xml") << "<root/>";
        QN::CFileSystemMgr::CreateInstance()->AddDirectory((QnFuzz::ScratchFolder() / "rules").string().c_str(),
                                                           false, {});
        logic = GGL::CGLGameLogic::Create(GGL::SGameLogicInitData());
        QnFuzz::Check(logic != nullptr);
        logic->GetEngine().NewMap(16, 16);
        for (int player = 0; player <= 2; ++player) {
            EGL::CGLEEntityCreator creator;
            creator.playerId = player;
            creator.position = {400.0f, 400.0f};
            logic->GetEngine().CreateEntity(creator, true);
        }
    }
};

// One command: a pointer to a polymorphic event, as replays and queues hold it.
struct CCommand {
    QN::CEvent* event = nullptr;
};

const QN::CFieldInfo* CommandTable() {
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Pointer("Event", QN_FIELD_OFFSET(CCommand, event)),
        QN::CFieldInfo::End(),
    };
    return table;
}

CWorld& World() {
    static CWorld world;
    return world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    CWorld& world = World();
    QN::CMemoryStream stream;
    QnFuzz::Fill(stream, data + 1, size - 1);
    QN::TReleasePtr<QN::CBinarySerializer> serializer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
    CCommand command;
    const bool read = serializer->DeserializeStruct(&stream, &command, CommandTable());
    std::unique_ptr<QN::IObject> object(command.event);
    auto* event = read ? dynamic_cast<QN::CEvent*>(object.get()) : nullptr;
    if (!event)
        return 0;
    event->SetSender(data[0] % 10);
    world.logic->PostEvent(*event);
    world.logic->Tick();
    return 0;
}
