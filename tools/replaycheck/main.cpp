// qnreplaycheck: the replay side of CI's check that two builds of the game
// (compilers, optimisation levels) compute the same game.
//
//   qnreplaycheck make <game folder> <command script> <last turn> <out.rpl>
//       the replay of the script's commands on Greenvale, turn markers up to
//       <last turn>, as the game plays it with "-REPLAY:"
//   qnreplaycheck sums <file.rpl>
//       the recorded checksums, one "turn checksum" line each
//   qnreplaycheck compare <first.rpl> <second.rpl> <least>
//       the checksums both replays recorded for the same turns must be equal,
//       and at least <least> turns must be in both
//   qnreplaycheck states <first.txt> <second.txt> <least>
//       the same for the whole state's digests two runs wrote with
//       QN_STATE_DIGESTS (one "<turn> <part> <hex> ..." line a tenth turn):
//       the first turn that differs is shown with the parts that differ, and
//       the turns whose sync checksums differ are counted apart
//
// Exit codes: 0 done or equal, 1 different or too few, 2 bad arguments or unreadable files.
#include "Main/ReplayFileReader.h"
#include "Main/Replay/ReplayEvents.h"
#include "core/Log.h"
#include "tools/replayscript/CommandScript.h"
#include "tools/replayscript/HeadlessGame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: qnreplaycheck make <game folder> <command script> <last turn> <out.rpl>\n"
                 "       qnreplaycheck sums <file.rpl>\n"
                 "       qnreplaycheck compare <first.rpl> <second.rpl> <least>\n"
                 "       qnreplaycheck states <first.txt> <second.txt> <least>\n");
    return 2;
}

bool ReadInt(const char* text, int32_t& value) {
    char* end = nullptr;
    const long read = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || read < 0 || read > 1000000)
        return false;
    value = static_cast<int32_t>(read);
    return true;
}

int Make(const char* gameDir, const char* scriptPath, int32_t lastTurn, const char* out) {
    std::ifstream file(scriptPath, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", scriptPath);
        return 2;
    }
    std::stringstream text;
    text << file.rdbuf();
    QNTools::CCommandScript script;
    std::string error;
    if (!script.Parse(text.str(), error)) {
        std::fprintf(stderr, "%s: %s\n", scriptPath, error.c_str());
        return 2;
    }
    QNTest::CReplayContents contents;
    {
        QNTools::CHeadlessGame game(gameDir);
        if (!game.Start() || !game.LoadMap("Maps\\SinglePlayer\\Greenvale")) {
            std::fprintf(stderr, "Greenvale does not start from %s\n", gameDir);
            return 2;
        }
        if (!game.SetCommands(script, error)) {
            std::fprintf(stderr, "%s: %s\n", scriptPath, error.c_str());
            return 2;
        }
        std::vector<QNTools::CTimedCommand> commands = game.TakeCommands();
        contents.map.mapName = "Greenvale";
        contents.map.mapType = 0;
        size_t next = 0;
        for (int32_t turn = 0; turn <= lastTurn; ++turn) {
            contents.objects.push_back(
                std::make_unique<ECore::CECoreEventInteger>(ECore::CECoreEventInteger::TurnMarkerId, turn));
            for (; next < commands.size() && commands[next].turn == turn; ++next)
                contents.objects.push_back(std::move(commands[next].event));
        }
    }
    QNTest::WriteReplayFile(out, contents);
    return 0;
}

int Sums(const char* path) {
    QNTest::CReplayContents contents;
    if (!QNTest::ReadReplayFile(path, contents)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 2;
    }
    for (const auto& [turn, sum] : QNTest::ReplayChecksums(contents))
        std::printf("%d %08x\n", turn, static_cast<uint32_t>(sum));
    return 0;
}

int Compare(const char* firstPath, const char* secondPath, int32_t least) {
    QNTest::CReplayContents first, second;
    if (!QNTest::ReadReplayFile(firstPath, first) || !QNTest::ReadReplayFile(secondPath, second)) {
        std::fprintf(stderr, "cannot read %s or %s\n", firstPath, secondPath);
        return 2;
    }
    const std::map<int32_t, int32_t> a = QNTest::ReplayChecksums(first);
    const std::map<int32_t, int32_t> b = QNTest::ReplayChecksums(second);
    int32_t compared = 0;
    int32_t different = 0;
    for (const auto& [turn, sum] : a) {
        const auto found = b.find(turn);
        if (found == b.end())
            continue;
        ++compared;
        if (found->second != sum) {
            if (++different == 1)
                std::printf("turn %d: checksum %08x against %08x\n", turn, static_cast<uint32_t>(sum),
                            static_cast<uint32_t>(found->second));
        }
    }
    std::printf("%d turns compared (%zu and %zu recorded), %d different\n", compared, a.size(), b.size(),
                different);
    if (different > 0)
        return 1;
    if (compared < least) {
        std::printf("fewer than %d turns in both\n", least);
        return 1;
    }
    return 0;
}

// The parts of one digest line: (name, value) in the line's order.
using StateParts = std::vector<std::pair<std::string, std::string>>;

// The digest lines of a file by turn; false when it cannot be read or a line is malformed.
bool ReadStates(const char* path, std::map<int32_t, StateParts>& states) {
    std::ifstream file(path);
    if (!file)
        return false;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string turnWord;
        if (!(words >> turnWord))
            continue;
        int32_t turn = 0;
        if (!ReadInt(turnWord.c_str(), turn))
            return false;
        StateParts parts;
        for (std::string name, value; words >> name >> value;)
            parts.emplace_back(name, value);
        if (parts.empty())
            return false;
        states[turn] = std::move(parts);
    }
    return true;
}

std::string PartValue(const StateParts& parts, const std::string& name) {
    for (const auto& [part, value] : parts)
        if (part == name)
            return value;
    return {};
}

int CompareStates(const char* firstPath, const char* secondPath, int32_t least) {
    std::map<int32_t, StateParts> a, b;
    if (!ReadStates(firstPath, a) || !ReadStates(secondPath, b)) {
        std::fprintf(stderr, "cannot read %s or %s\n", firstPath, secondPath);
        return 2;
    }
    int32_t compared = 0;
    int32_t different = 0;
    int32_t otherSync = 0;
    for (const auto& [turn, parts] : a) {
        const auto found = b.find(turn);
        if (found == b.end())
            continue;
        ++compared;
        if (found->second == parts)
            continue;
        if (PartValue(parts, "sync") != PartValue(found->second, "sync"))
            ++otherSync;
        if (++different > 1)
            continue;
        std::string named;
        for (const auto& [name, value] : parts) {
            const std::string other = PartValue(found->second, name);
            if (other != value)
                named += " " + name + " " + value + " against " + (other.empty() ? "none" : other);
        }
        std::printf("turn %d: state differs:%s\n", turn, named.c_str());
    }
    std::printf("%d turns compared (%zu and %zu written), %d different, %d of them with other sync checksums\n",
                compared, a.size(), b.size(), different, otherSync);
    if (different > 0)
        return 1;
    if (compared < least) {
        std::printf("fewer than %d turns in both\n", least);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int32_t number = 0;
    if (argc == 6 && std::strcmp(argv[1], "make") == 0 && ReadInt(argv[4], number)) {
        QN::InitLog((std::string(argv[5]) + ".log").c_str(), 0);
        const int result = Make(argv[2], argv[3], number, argv[5]);
        QN::CloseLogFile();
        return result;
    }
    if (argc == 3 && std::strcmp(argv[1], "sums") == 0)
        return Sums(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "compare") == 0 && ReadInt(argv[4], number))
        return Compare(argv[2], argv[3], number);
    if (argc == 5 && std::strcmp(argv[1], "states") == 0 && ReadInt(argv[4], number))
        return CompareStates(argv[2], argv[3], number);
    return Usage();
}
