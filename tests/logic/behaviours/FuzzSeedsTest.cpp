// The seeds of tests/fuzz/FlightFollowSaveFuzz.cpp: an arrow and a cannon ball
// in flight and a unit following another, written by the game's own writer.
// The committed files must read back; QN_WRITE_FUZZ_SEEDS=1 writes them anew.
#include "core/BinarySerializer.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "fuzz/support/FlightFollowWorld.h"
#include "logic/behaviours/effects/ProjectileEffectCreator.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/interfaces/events/CommandIds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using QnFuzz::CFlightFollowWorld;
using QnFuzz::EFlightFollowKind;
using Bytes = std::vector<uint8_t>;

// Writing and reading both get their serializer here, so the two modes always agree. Change them
// and the committed seeds no longer match the reader.
QN::TReleasePtr<QN::CBinarySerializer> Serializer() {
    return QN::TReleasePtr<QN::CBinarySerializer>(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
}

// Lays out a seed as one byte for the kind, followed by the object as the serializer wrote it. The
// test below takes it apart the same way.
Bytes Seed(EFlightFollowKind kind, QN::IObject& object) {
    QN::CMemoryStream stream;
    Serializer()->Serialize(&stream, &object);
    const auto* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
    Bytes seed{static_cast<uint8_t>(kind)};
    seed.insert(seed.end(), bytes, bytes + stream.GetSize());
    return seed;
}

struct CSeed {
    std::string name;
    Bytes bytes;
};

// Makes all seeds in one world. The result is empty when a shot's effect cannot be found after its
// first turn; the caller's size check catches that.
std::vector<CSeed> MakeSeeds() {
    CFlightFollowWorld world;
    std::vector<CSeed> seeds;
    // Effect type 1 is written as the arrow and type 2 as the cannon ball; the choice further down
    // relies on this pairing.
    for (uint32_t type : {1u, 2u}) {
        CProjectileEffectCreator shot;
        shot.effectType = type;
        shot.position = shot.startPosition = {600.0f, 700.0f};
        shot.targetPosition = {1900.0f, 1200.0f};
        shot.targetEntityId = 0x10001;
        shot.shooterPlayerId = 1;
        shot.overrideDamage = 7;
        const uint32_t id = world.World().CreateEffect(shot);
        // A turn passes before the effect is fetched by id and written, so the seed holds a shot
        // already under way and not one just created.
        world.World().Tick(nullptr);
        EGL::CEffect* effect = EGL::GetEffectByIDChecked(id);
        if (!effect)
            return {};
        seeds.push_back(type == 1 ? CSeed{"arrow-flying.bin", Seed(EFlightFollowKind::Arrow, *effect)}
                                  : CSeed{"ball-flying.bin", Seed(EFlightFollowKind::CannonBall, *effect)});
    }
    EGL::CGLEEntityCreator creator;
    creator.type = CFlightFollowWorld::Mover;
    creator.position = {500.0f, 500.0f};
    const uint32_t follower = world.World().CreateEntity(creator, true);
    // The creator is used again with only the position changed, so both units are of the same
    // type.
    creator.position = {1400.0f, 900.0f};
    const uint32_t followed = world.World().CreateEntity(creator, true);
    GGL::CEventFollowInfo follow(GGL::MovementEvents::Follow, followed, 40.0f, 3000.0f, 2500);
    EGL::GetEntityByID(follower)->DispatchEvent(follow);
    // The follow order gets two turns to take effect before the follower is written.
    world.World().Tick(nullptr);
    world.World().Tick(nullptr);
    seeds.push_back({"follower-following.bin", Seed(EFlightFollowKind::Follower, *EGL::GetEntityByID(follower))});
    return seeds;
}

// Gives an empty object of the class that the kind byte names, for the serializer to fill. The
// byte comes from a file and may hold any value, so anything outside the three kinds gives null.
std::unique_ptr<QN::IObject> ObjectFor(EFlightFollowKind kind) {
    switch (kind) {
    case EFlightFollowKind::Arrow: return std::make_unique<GGL::CArrowEffect>();
    case EFlightFollowKind::CannonBall: return std::make_unique<GGL::CCannonBallEffect>();
    case EFlightFollowKind::Follower: return std::make_unique<EGL::CMovingEntity>();
    }
    return nullptr;
}

TEST(FuzzSeeds, FlightFollowSaveSeedsReadBack) {
    const std::filesystem::path folder = std::filesystem::path(QN_SOURCE_DIR) / "tests/fuzz/corpus/FlightFollowSave";
    const std::vector<CSeed> seeds = MakeSeeds();
    // Stops before anything is written when MakeSeeds gave up.
    ASSERT_EQ(seeds.size(), 3u);
    const char* write = std::getenv("QN_WRITE_FUZZ_SEEDS");
    // Only the exact value 1 writes; with any other value, or none, the files are just read.
    if (write && std::string(write) == "1") {
        std::filesystem::create_directories(folder);
        for (const CSeed& seed : seeds) {
            std::ofstream file(folder / seed.name, std::ios::binary);
            file.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
        }
    }
    for (const CSeed& seed : seeds) {
        std::ifstream file(folder / seed.name, std::ios::binary);
        ASSERT_TRUE(file) << seed.name << ": run with QN_WRITE_FUZZ_SEEDS=1";
        const Bytes committed{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // Guards the access to the first byte and the size minus one below.
        ASSERT_GT(committed.size(), 1u) << seed.name;
        // Only the kind byte is compared with the fresh seed. The rest must merely read back, so
        // new values in the world do not force new files.
        EXPECT_EQ(committed[0], seed.bytes[0]) << seed.name;
        // Read outside a world: the objects register nowhere.
        std::unique_ptr<QN::IObject> object = ObjectFor(static_cast<EFlightFollowKind>(committed[0]));
        ASSERT_NE(object, nullptr) << seed.name;
        QN::CMemoryStream stream;
        // Leaves out the kind byte, which is not part of the serialized object.
        stream.Write(committed.data() + 1, static_cast<uint32_t>(committed.size() - 1));
        // Reading has to start at the front of what was just written.
        stream.SetPosition(0);
        EXPECT_TRUE(Serializer()->Deserialize(&stream, object.get())) << seed.name;
    }
}

}  // namespace
