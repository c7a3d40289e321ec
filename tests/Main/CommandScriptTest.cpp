// The command scripts that replay fixtures are made from: the events a
// script makes, and malformed lines refused with their line number.
#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/NetEvents.h"
#include "tools/replayscript/CommandScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Answers the name lookups of Make. A name not listed gives 0, which Make reports as unknown. The
// known ids all differ, so an id that lands in the wrong field shows up.
class CFakeNames final : public QNTools::ICommandNames {
public:
    uint32_t EntityId(const std::string& name) const override {
        return name == "Serf1_1" ? 11 : name == "Serf1_2" ? 12 : name == "HQ1" ? 7 : 0;
    }
    uint32_t UpgradeCategory(const std::string& name) const override { return name == "Farm" ? 40 : 0; }
    uint32_t Good(const std::string& name) const override { return name == "WoodRaw" ? 14 : 0; }
};

TEST(CommandScript, MakesEachCommandWithItsTurnAndSender) {
    QNTools::CCommandScript script;
    std::string error;
    // Seven lines give five commands: the comment line and the blank line make none. Turns 5 and 9
    // occur twice, as turns may repeat but not fall.
    ASSERT_TRUE(script.Parse("# a comment\n\n5 build 2 Farm 4200 6300.5 1.5 Serf1_1 Serf1_2  # two builders\n"
                             "5 extract 2 Serf1_2 WoodRaw 3700 7300\n9 buyserf 2 HQ1\n9 taxes 2 0\n"
                             "12 walk 2 Serf1_1 2500 5600.5\n",
                             error))
        << error;
    // Known from parsing alone, before Make has looked up a single name.
    EXPECT_EQ(script.LastTurn(), 12);
    std::vector<QNTools::CTimedCommand> commands;
    ASSERT_TRUE(script.Make(CFakeNames(), commands, error)) << error;
    ASSERT_EQ(commands.size(), 5u);

    const auto* build = dynamic_cast<const GGL::CNetEventBuildingCreator*>(commands[0].event.get());
    // Stops the test here if the event is of another class, since the lines below dereference the
    // pointer.
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(commands[0].turn, 5);
    EXPECT_EQ(build->GetEventType(), 0x11003u);
    // The player number of the line is used twice, as the sender and as the event's playerId.
    EXPECT_EQ(build->GetSender(), 2);
    EXPECT_EQ(build->playerId, 2);
    EXPECT_EQ(build->entityType, 40u);
    // 6300.5 and 1.5 have exact float values, so comparing with == is sound.
    EXPECT_EQ(build->position.y, 6300.5f);
    EXPECT_EQ(build->orientation, 1.5f);
    // All names after the orientation become serfs, in the order written; the trailing "# two
    // builders" adds none.
    EXPECT_EQ(build->serfs, (std::vector<uint32_t>{11, 12}));

    const auto* extract = dynamic_cast<const GGL::CNetEventExtractResource*>(commands[1].event.get());
    ASSERT_NE(extract, nullptr);
    EXPECT_EQ(extract->GetEventType(), 0x11019u);
    EXPECT_EQ(extract->serfId, 12u);
    EXPECT_EQ(extract->resourceType, 14u);
    EXPECT_EQ(extract->position.x, 3700.0f);

    const auto* buy = dynamic_cast<const EGL::CNetEventEntityIDAndPlayerID*>(commands[2].event.get());
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(commands[2].turn, 9);
    EXPECT_EQ(buy->GetEventType(), 0x11004u);
    EXPECT_EQ(buy->entityId, 7u);
    EXPECT_EQ(buy->playerId, 2);

    const auto* taxes = dynamic_cast<const EGL::CNetEventIntegerAndPlayerID*>(commands[3].event.get());
    ASSERT_NE(taxes, nullptr);
    EXPECT_EQ(taxes->GetEventType(), 0x1100Eu);
    // Zero is a proper tax value and must not be taken for a missing argument.
    EXPECT_EQ(taxes->value, 0);

    const auto* walk = dynamic_cast<const EGL::CNetEventEntityAndPosArray*>(commands[4].event.get());
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(commands[4].turn, 12);
    EXPECT_EQ(walk->GetEventType(), 0x11002u);
    EXPECT_EQ(walk->GetSender(), 2);
    EXPECT_EQ(walk->entityId, 11u);
    // The single target of a walk line travels as an array of one position.
    ASSERT_EQ(walk->positions.size(), 1u);
    EXPECT_EQ(walk->positions[0].x, 2500.0f);
    EXPECT_EQ(walk->positions[0].y, 5600.5f);
    // A walk line has no field for an orientation, and the event then carries a negative one.
    EXPECT_LT(walk->orientation, 0.0f);
}

TEST(CommandScript, RefusesMalformedLinesAndUnknownNames) {
    // Faults show up in two stages. Parse refuses a bad turn, falling turns, a player outside 1 to
    // 8, an unknown command and a wrong argument count, such as a build without serfs. Names and
    // the remaining numbers are read only in Make, so those rows parse first. 1e40 is refused
    // there because it lies beyond the float range of about 3.4e38.
    const struct {
        const char* text;
        const char* fault;  // a part of the message
        bool parses;
    } rows[] = {
        {"5 build\n", "line 1", false},
        {"x extract 1 Serf1_1 WoodRaw 1 2\n", "line 1", false},
        {"5 extract 1 Serf1_1 WoodRaw 1 2\n3 buyserf 1 HQ1\n", "line 2: turns ascend", false},
        {"-1 buyserf 1 HQ1\n", "turns ascend", false},
        {"5 buyserf 9 HQ1\n", "players are 1 to 8", false},
        {"5 fly 1 HQ1\n", "\"fly\" is no command", false},
        {"5 extract 1 Serf1_1 WoodRaw 1\n", "wrong arguments", false},
        {"5 build 1 Farm 1 2 0\n", "wrong arguments", false},
        {"5 extract 1 Serf9 WoodRaw 1 2\n", "no entity named \"Serf9\"", true},
        {"5 extract 1 Serf1_1 Gems 1 2\n", "no good \"Gems\"", true},
        {"5 build 1 Castle 1 2 0 Serf1_1\n", "no building category \"Castle\"", true},
        {"5 build 1 Farm 1 nan 0 Serf1_1\n", "\"nan\" is no number", true},
        {"5 extract 1 Serf1_1 WoodRaw 1e40 2\n", "is no number", true},
        {"5 taxes 1 low\n", "\"low\" is no number", true},
        {"5 walk 1 Serf1_1 1\n", "wrong arguments", false},
        {"5 walk 1 Serf9 1 2\n", "no entity named \"Serf9\"", true},
        {"5 walk 1 Serf1_1 1 inf\n", "\"inf\" is no number", true},
    };
    for (const auto& row : rows) {
        QNTools::CCommandScript script;
        std::string error;
        // An assertion, because after an unexpected parse result the Make check below would say
        // nothing about the row.
        ASSERT_EQ(script.Parse(row.text, error), row.parses) << row.text << error;
        if (row.parses) {
            std::vector<QNTools::CTimedCommand> commands;
            EXPECT_FALSE(script.Make(CFakeNames(), commands, error)) << row.text;
        }
        // Holds the message of whichever stage failed; only a part of it is compared, so the rest
        // of the wording may change.
        EXPECT_NE(error.find(row.fault), std::string::npos) << row.text << " gave: " << error;
    }
}

}  // namespace
