/*
 * Turns the text of a command script into events for the game logic, in two passes. Parse checks
 * what can be known without a map (line shape, turn order, player, argument count) and keeps each
 * line as words; Make later has the caller's resolver look up the names and builds one event per
 * line. CMaker, which does this for a single line, indexes the words without checking their
 * number, so it depends on ArgumentsFit having passed in Parse. Both passes stop at the first
 * fault with a message that names the line.
 */
#include "tools/replayscript/CommandScript.h"

#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/NetEvents.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace QNTools {

namespace {

constexpr int32_t MaxTurn = 1000000;
constexpr size_t MaxSerfs = 64;
constexpr uint32_t WalkCommand = 0x11002;
constexpr uint32_t PlaceBuildingCommand = 0x11003;
constexpr uint32_t BuySerfCommand = 0x11004;
constexpr uint32_t TaxLevelCommand = 0x1100E;
constexpr uint32_t ExtractCommand = 0x11019;

// from_chars takes no leading space or plus sign, and the whole word must be used up: "12" and
// "-3" pass, "12x" and a number too big for 32 bits fail.
bool ReadInt(const std::string& word, int32_t& value) {
    const char* end = word.data() + word.size();
    const auto [at, fault] = std::from_chars(word.data(), end, value);
    return fault == std::errc() && at == end;
}

// from_chars also reads "inf" and "nan"; isfinite keeps them out of positions and orientations.
bool ReadFloat(const std::string& word, float& value) {
    const char* end = word.data() + word.size();
    const auto [at, fault] = std::from_chars(word.data(), end, value);
    return fault == std::errc() && at == end && std::isfinite(value);
}

std::string AtLine(int32_t line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

// How many arguments a verb takes after the player; the serfs of "build" are one or more.
bool ArgumentsFit(const std::string& verb, size_t count) {
    // Four words (category, x, y, orientation) stand before the serfs, so 5 to 68 words fit.
    if (verb == "build")
        return count >= 5 && count <= 4 + MaxSerfs;
    if (verb == "extract")
        return count == 4;
    if (verb == "walk")
        return count == 3;
    if (verb == "buyserf" || verb == "taxes")
        return count == 1;
    return false;
}

// The events of one line; the names checked by the caller's resolver.
class CMaker {
public:
    CMaker(const ICommandNames& names, const CScriptCommand& command) : m_names(names), m_command(command) {}

    // The last branch needs no test, as Parse lets only the five known verbs through; a verb added
    // to ArgumentsFit needs its own branch here or it becomes a serf purchase. A builder that
    // returns null has set m_fault first.
    std::unique_ptr<QN::CEvent> Make(std::string& error) {
        std::unique_ptr<QN::CEvent> event;
        if (m_command.verb == "build")
            event = Build();
        else if (m_command.verb == "extract")
            event = Extract();
        else if (m_command.verb == "taxes")
            event = Taxes();
        else if (m_command.verb == "walk")
            event = Walk();
        else
            event = BuySerf();
        if (!event) {
            error = AtLine(m_command.line, m_fault);
            return nullptr;
        }
        event->SetSender(m_command.player);
        return event;
    }

private:
    uint32_t Entity(size_t index) {
        const uint32_t id = m_names.EntityId(m_command.words[index]);
        if (id == 0)
            m_fault = "no entity named \"" + m_command.words[index] + "\"";
        return id;
    }
    bool Float(size_t index, float& value) {
        if (ReadFloat(m_command.words[index], value))
            return true;
        m_fault = "\"" + m_command.words[index] + "\" is no number";
        return false;
    }

    std::unique_ptr<QN::CEvent> Build() {
        auto event = std::make_unique<GGL::CNetEventBuildingCreator>(PlaceBuildingCommand);
        event->playerId = m_command.player;
        // The command carries the building's upgrade category in its type field.
        event->entityType = m_names.UpgradeCategory(m_command.words[0]);
        if (event->entityType == 0) {
            m_fault = "no building category \"" + m_command.words[0] + "\"";
            return nullptr;
        }
        if (!Float(1, event->position.x) || !Float(2, event->position.y) || !Float(3, event->orientation))
            return nullptr;
        // Words from index 4 on are serfs; one unknown name drops the whole building command.
        for (size_t i = 4; i < m_command.words.size(); ++i) {
            const uint32_t serf = Entity(i);
            if (serf == 0)
                return nullptr;
            event->serfs.push_back(serf);
        }
        return event;
    }

    std::unique_ptr<QN::CEvent> Extract() {
        auto event = std::make_unique<GGL::CNetEventExtractResource>(ExtractCommand);
        event->serfId = Entity(0);
        event->resourceType = m_names.Good(m_command.words[1]);
        // The serf is tested before the good, so m_fault keeps the serf's message when both are
        // unknown.
        if (event->serfId == 0)
            return nullptr;
        if (event->resourceType == 0) {
            m_fault = "no good \"" + m_command.words[1] + "\"";
            return nullptr;
        }
        if (!Float(2, event->position.x) || !Float(3, event->position.y))
            return nullptr;
        return event;
    }

    std::unique_ptr<QN::CEvent> Walk() {
        auto event = std::make_unique<EGL::CNetEventEntityAndPosArray>(WalkCommand);
        event->entityId = Entity(0);
        EGL::C2DVector target;
        if (event->entityId == 0 || !Float(1, target.x) || !Float(2, target.y))
            return nullptr;
        event->positions.push_back(target);
        return event;
    }

    std::unique_ptr<QN::CEvent> BuySerf() {
        auto event = std::make_unique<EGL::CNetEventEntityIDAndPlayerID>(BuySerfCommand);
        event->playerId = m_command.player;
        event->entityId = Entity(0);
        return event->entityId != 0 ? std::move(event) : nullptr;
    }

    std::unique_ptr<QN::CEvent> Taxes() {
        auto event = std::make_unique<EGL::CNetEventIntegerAndPlayerID>(TaxLevelCommand);
        event->playerId = m_command.player;
        // The level is read only now, so a word such as "high" passes Parse and fails here.
        if (ReadInt(m_command.words[0], event->value))
            return event;
        m_fault = "\"" + m_command.words[0] + "\" is no number";
        return nullptr;
    }

    const ICommandNames& m_names;
    const CScriptCommand& m_command;
    std::string m_fault;
};

}  // namespace

bool CCommandScript::Parse(const std::string& text, std::string& error) {
    m_commands.clear();
    std::istringstream lines(text);
    std::string line;
    int32_t number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Without a '#', find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> parts;
        // The cap lets 73 words in, more than the 71 of the longest valid line (3 + 68), so a
        // longer line still fails ArgumentsFit instead of being cut to fit.
        for (std::string word; words >> word && parts.size() <= 8 + MaxSerfs;)
            parts.push_back(word);
        if (parts.empty())
            continue;
        CScriptCommand command;
        command.line = number;
        if (parts.size() < 3 || !ReadInt(parts[0], command.turn) || !ReadInt(parts[2], command.player)) {
            error = AtLine(number, "expected <turn> <command> <player> ...");
            return false;
        }
        command.verb = parts[1];
        command.words.assign(parts.begin() + 3, parts.end());
        // Equal turns are allowed, and the first command has no predecessor to compare with.
        // CHeadlessGame::RunTo relies on this order.
        if (command.turn < 0 || command.turn > MaxTurn || (!m_commands.empty() && command.turn < LastTurn())) {
            error = AtLine(number, "turns ascend from 0 to " + std::to_string(MaxTurn));
            return false;
        }
        if (command.player < 1 || command.player > 8) {
            error = AtLine(number, "players are 1 to 8");
            return false;
        }
        if (!ArgumentsFit(command.verb, command.words.size())) {
            error = AtLine(number, "\"" + command.verb + "\" is no command or has the wrong arguments");
            return false;
        }
        m_commands.push_back(std::move(command));
    }
    return true;
}

// The output is emptied first; after a failure it holds the events of the lines before the bad
// one. The parsed commands stay, so the events can be made again for another map.
bool CCommandScript::Make(const ICommandNames& names, std::vector<CTimedCommand>& out, std::string& error) const {
    out.clear();
    for (const CScriptCommand& command : m_commands) {
        std::unique_ptr<QN::CEvent> event = CMaker(names, command).Make(error);
        if (!event)
            return false;
        out.push_back({command.turn, std::move(event)});
    }
    return true;
}

}  // namespace QNTools
