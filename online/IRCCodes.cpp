/*
 * Translates between numeric command codes and IRC command words, with a separate table for each
 * direction. Word looks up the text for a code to send, and Received the code for a word that came
 * in. Both walk their constant table from the top and return the first match, or null and None
 * when there is none.
 */
#include "online/IRCCodes.h"

#include <cstring>
#include <iterator>

namespace IRCCode {

namespace {

// The word is a string literal, so the pointer Word returns stays valid and must not be freed.
struct CodeWord {
    int32_t code;
    const char* word;
};

// Connect and Connect2 share the word CONNECT, so this table cannot be searched backwards for a
// unique code.
constexpr CodeWord SentWords[] = {
    {Away, "AWAY"},         {Error, "ERROR"},       {Nick, "NICK"},         {Oper, "OPER"},
    {Pass, "PASS"},         {Quit, "QUIT"},         {Squit, "SQUIT"},       {User, "USER"},
    {Invite, "INVITE"},     {Join, "JOIN"},         {Kick, "KICK"},         {List, "LIST"},
    {Mode, "MODE"},         {Name, "NAME"},         {Part, "PART"},         {Topic, "TOPIC"},
    {Admin, "ADMIN"},       {Dns, "DNS"},           {Hash, "HASH"},         {Help, "HELP"},
    {Info, "INFO"},         {Motd, "MOTD"},         {Links, "LINKS"},       {Lusers, "LUSERS"},
    {Map, "MAP"},           {Stats, "STATS"},       {Time, "TIME"},         {Trace, "TRACE"},
    {Version, "VERSION"},   {Connect, "CONNECT"},   {Connect2, "CONNECT"},  {Die, "DIE"},
    {Gline, "GLINE"},       {Kill, "KILL"},         {Rehash, "REHASH"},     {Restart, "RESTART"},
    {Settime, "SETTIME"},   {Cnotice, "CNOTICE"},   {Cprivmsg, "CPRIVMSG"}, {Notice, "NOTICE"},
    {Privmsg, "PRIVMSG"},   {Silence, "SILENCE"},   {Wallchops, "WALLCHOPS"}, {Wallops, "WALLOPS"},
    {Ison, "ISON"},         {Userhost, "USERHOST"}, {Userip, "USERIP"},     {Who, "WHO"},
    {Whois, "WHOIS"},       {Whowas, "WHOWAS"},     {Ping, "PING"},         {Pong, "PONG"},
    {Rping, "RPING"},       {Uping, "UPING"},       {Auth, "AUTH"},         {Iam, "IAM"},
};

// Holds only part of the words above: LIST or WHO, for example, can be sent but come back from
// Received as None.
constexpr CodeWord ReceivedWords[] = {
    {Auth, "AUTH"},   {Away, "AWAY"},       {Error, "ERROR"},     {Invite, "INVITE"}, {Iam, "IAM"},
    {Join, "JOIN"},   {Kick, "KICK"},       {Kill, "KILL"},       {Mode, "MODE"},     {Nick, "NICK"},
    {Notice, "NOTICE"}, {Part, "PART"},     {Ping, "PING"},       {Pong, "PONG"},     {Privmsg, "PRIVMSG"},
    {Quit, "QUIT"},   {Silence, "SILENCE"}, {Topic, "TOPIC"},     {Wallops, "WALLOPS"},
};

}  // namespace

const char* Word(int32_t code) {
    for (const CodeWord& entry : SentWords)
        if (entry.code == code)
            return entry.word;
    return nullptr;
}

int32_t Received(const char* word) {
    if (!word)
        return None;
    // The comparison is exact and case-sensitive: "JOIN" matches, while "join" or "JOIN #a" yields
    // None, so the caller must cut the word out of the line first.
    for (const CodeWord& entry : ReceivedWords)
        if (std::strcmp(entry.word, word) == 0)
            return entry.code;
    return None;
}

}  // namespace IRCCode
