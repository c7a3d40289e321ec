#pragma once

#include "core/Event.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QNTools {

// Player commands by turn, in a few lines of text ("#" starts a comment):
//
//   <turn> build <player> <upgrade category> <x> <y> <orientation> <serf>...
//   <turn> extract <player> <serf> <good> <x> <y>
//   <turn> walk <player> <unit> <x> <y>
//   <turn> buyserf <player> <headquarters>
//   <turn> taxes <player> <level>
//
// Entities are named by their script names, building categories ("Farm",
// the first building of the category is placed) and goods by their data names; the resolver turns them into ids once the map is loaded. Turns are
// 0 ... 1,000,000 and ascend; at most 64 serfs a line.
struct CScriptCommand {
    int32_t turn = 0;
    int32_t player = 0;
    std::string verb;
    std::vector<std::string> words;  // the arguments after the player
    int32_t line = 0;
};

// Answers the id of a name; 0 when there is none.
class ICommandNames {
public:
    virtual ~ICommandNames() = default;
    virtual uint32_t EntityId(const std::string& name) const = 0;
    virtual uint32_t UpgradeCategory(const std::string& name) const = 0;
    virtual uint32_t Good(const std::string& name) const = 0;
};

// A command made from a line: the turn it is given in and the event, its
// sender set to the line's player.
struct CTimedCommand {
    int32_t turn = 0;
    std::unique_ptr<QN::CEvent> event;
};

class CCommandScript {
public:
    // Reads the lines; false with a message naming the line when one is malformed.
    bool Parse(const std::string& text, std::string& error);
    // Makes the events; false with a message when a name is unknown.
    bool Make(const ICommandNames& names, std::vector<CTimedCommand>& out, std::string& error) const;
    // The last turn a command is given in; -1 without commands.
    int32_t LastTurn() const { return m_commands.empty() ? -1 : m_commands.back().turn; }

private:
    std::vector<CScriptCommand> m_commands;
};

}  // namespace QNTools
