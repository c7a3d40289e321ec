/*
 * Feeds damaged copies of the fixture task lists to the manager's reader and accepts two outcomes:
 * a list without null tasks, or a CFileException. An exception of another type fails the test. One
 * generator runs through all rounds, so a mutant depends on the rounds before it and cannot be
 * made again by starting at its round number.
 */
#include "core/Exception.h"
#include "core/MemoryStream.h"
#include "logic/engine/TaskArgs.h"
#include "logic/engine/TaskList.h"
#include "logic/engine/TaskListMgr.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A bounded, deterministic fuzz loop over the task-list reader: the fixture
// lists are mutated by a fixed generator; every result is read or refused
// without a crash, a leak or a sanitizer report, and what is kept is tasks.
namespace {

class Mutator {
public:
    // A linear congruential step that wraps at 32 bits. The low eight bits are dropped because
    // they repeat after short periods in such a generator. A bound of 0 gives 0 instead of a
    // division by zero, but still advances the state.
    uint32_t Next(uint32_t bound) {
        m_state = m_state * 1664525u + 1013904223u;
        return bound ? (m_state >> 8) % bound : 0;
    }

    std::string Mutate(std::string text) {
        static const char* const pieces[] = {
            "<Task classname=\"EGL::CGLETaskList\">", "<Task classid=\"0x36ECCE18\"/>", "<Task QNUniqueID=\"2\"/>",
            "<QNObject classname=\"EGL::CTaskArgsFloat\" QNUniqueID=\"2\"/>", "</Task>", "<Task>", "&amp;", "\xff",
        };
        const uint32_t steps = 1 + Next(4);
        // An erase can leave nothing, and then no position remains to change, so the loop ends
        // early.
        for (uint32_t step = 0; step < steps && !text.empty(); ++step) {
            const uint32_t at = Next(static_cast<uint32_t>(text.size()));
            switch (Next(4)) {
            case 0:
                text[at] = static_cast<char>(Next(256));
                break;
            case 1:
                text.erase(at, Next(40));
                break;
            case 2:
                // substr makes a copy first, so the text is not read while it grows.
                text.insert(at, text.substr(Next(static_cast<uint32_t>(text.size())), Next(80)));
                break;
            default:
                text.insert(at, pieces[Next(sizeof pieces / sizeof pieces[0])]);
                break;
            }
        }
        return text;
    }

private:
    uint32_t m_state = 0x7A5C1157;
};

std::vector<std::string> Seeds() {
    std::vector<std::string> seeds;
    const auto folder = QNTest::TestDataDir() / "logic" / "engine" / "Data" / "Config" / "TaskLists";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // Directory iteration has no specified order, so the seeds are sorted by content to keep the
    // rounds the same between runs.
    std::sort(seeds.begin(), seeds.end());
    return seeds;
}

TEST(TaskListFuzz, MutatedListsAreReadOrRefused) {
    const std::vector<std::string> seeds = Seeds();
    ASSERT_FALSE(seeds.empty());
    Mutator mutator;
    int refused = 0;
    for (int round = 0; round < 1500; ++round) {
        // A fresh manager for each round keeps names picked up from one mutant out of the next.
        EGL::CGLETaskListMgr manager(nullptr);
        const std::string text = mutator.Mutate(seeds[round % seeds.size()]);
        QN::CMemoryStream stream;
        stream.Write(text.data(), static_cast<uint32_t>(text.size()));
        stream.SetPosition(0);
        try {
            auto list = manager.ReadTaskList(stream, 1, "mutant.xml");
            for (size_t i = 0; i < list->GetTaskCount(); ++i)
                ASSERT_NE(list->GetTask(i), nullptr) << text;
        } catch (const QN::CFileException&) {
            ++refused;
        }
    }
    // Guards against mutations too mild to break a list, which would leave the refusal path
    // untested.
    EXPECT_GT(refused, 0);
}

}  // namespace
