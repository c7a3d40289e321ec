// Three managers of one star whose games' checksums are set per machine: a
// difference is found at the same net tick everywhere and the game goes on.
#include "FakeSession.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ENetworkX;
using namespace NetTest;

// Answers each machine's checksum query by its query sink; records the script reports.
class ChecksumEnvironment : public FakeEnvironment {
public:
    // The sink's address tells which machine is asking. A sink that was never entered gets 0,
    // because the map's index operator inserts a default value.
    bool QueryGameChecksum(QN::IPostEvent& logicQuerySink, int32_t& checksum) override {
        checksum = checksums[&logicQuerySink];
        return true;
    }
    // One environment serves all three machines, so their reports land in one list and the counts
    // below are totals.
    void OnSyncChanged(const std::string& text, int32_t inSync) override { reports.emplace_back(text, inSync); }

    std::map<QN::IPostEvent*, int32_t> checksums;
    std::vector<std::pair<std::string, int32_t>> reports;
};

// Posts nothing; what matters is that each object has its own address to serve as a key in
// checksums.
class NullQuerySink : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent&) override {}
};

TEST(SessionDesync, ADifferingMachineIsFoundOnEveryMachineOnceAndTheGameGoesOn) {
    ChecksumEnvironment env;
    CNetworkConfigurationData config;
    FakeStar star;
    Machine host{&star, NetworkAddress::Host, env, config};
    Machine a{&star, ClientA, env, config};
    Machine b{&star, ClientB, env, config};
    std::vector<Machine*> all{&host, &a, &b};
    NullQuerySink queries[3];
    for (int i = 0; i < 3; ++i) {
        all[i]->manager->SetSinks(&all[i]->sink, &queries[i]);
        env.checksums[&queries[i]] = 1000;
    }
    for (Machine* m : all) {
        ASSERT_TRUE(m->manager->StartNetwork());
        ASSERT_TRUE(m->manager->StartSession());
    }
    // The slots are filled before the start event is made, since that event carries the host's
    // game information to the others.
    JoinSlots(all);
    ASSERT_TRUE(host.manager->SendEventToAll(MakeStartEvent(host.manager->GetGameInformation())));
    star.Deliver();
    for (Machine* m : all)
        ASSERT_TRUE(m->manager->SetGameStarted());

    // One round of the whole star: every machine updates and runs a turn only if its manager
    // allows it, then messages are delivered and the shared clock moves on 0.1 s. Sixty frames
    // make 6 s.
    const auto frame = [&] {
        for (Machine* m : all) {
            m->manager->Update();
            if (m->manager->CanRunNextGameTick())
                m->manager->OnGameTick(++m->turn);
        }
        star.Deliver();
        env.clock += 0.1;
    };
    for (int i = 0; i < 60; ++i)
        frame();
    for (Machine* m : all)
        ASSERT_TRUE(m->manager->IsInSync());
    ASSERT_TRUE(env.reports.empty()) << "reaching sync at the start is silent";

    // Only b changes, to 999 against 1000 on the other two.
    env.checksums[&queries[2]] = 999;
    std::map<Machine*, int32_t> desyncTick;
    for (int i = 0; i < 60; ++i) {
        frame();
        // The count test keeps the first net tick at which a machine is out of sync; later frames
        // must not overwrite it. Net ticks are compared, not frames.
        for (Machine* m : all)
            if (!m->manager->IsInSync() && !desyncTick.count(m))
                desyncTick[m] = m->manager->GetNetTick();
    }
    ASSERT_EQ(desyncTick.size(), 3u);
    EXPECT_EQ(desyncTick[&a], desyncTick[&host]);
    EXPECT_EQ(desyncTick[&b], desyncTick[&host]);
    ASSERT_EQ(env.reports.size(), 3u) << "once per machine";
    for (const auto& report : env.reports) {
        EXPECT_EQ(report.second, 0);
        EXPECT_EQ(report.first, env.reports[0].first) << "the same text everywhere";
    }
    EXPECT_NE(env.reports[0].first.find("ErrorChecksumSumDiffers"), std::string::npos) << env.reports[0].first;
    const int before = host.turn;
    // Equal checksums again bring the machines back into sync, which adds one report each: three
    // become six, the new ones with an empty text and 1.
    env.checksums[&queries[2]] = 1000;
    for (int i = 0; i < 60; ++i)
        frame();
    EXPECT_GT(host.turn, before + 20) << "the game goes on";
    for (Machine* m : all)
        EXPECT_TRUE(m->manager->IsInSync());
    ASSERT_EQ(env.reports.size(), 6u);
    EXPECT_EQ(env.reports[5], std::make_pair(std::string(), 1));
}

}  // namespace
