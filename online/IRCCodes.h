#pragma once

#include <cstdint>

// The chat protocol's command codes: the same numbers serve sending and
// receiving. A code without a word cannot be sent; a received word that is
// not one of the recognised ones has code 0.
namespace IRCCode {

constexpr int32_t None = 0;
constexpr int32_t Away = 1;
constexpr int32_t Error = 2;
constexpr int32_t Nick = 3;
constexpr int32_t Oper = 4;
constexpr int32_t Pass = 5;
constexpr int32_t Quit = 6;
constexpr int32_t Squit = 7;
constexpr int32_t User = 8;
constexpr int32_t Invite = 11;
constexpr int32_t Join = 12;
constexpr int32_t Kick = 13;
constexpr int32_t List = 14;
constexpr int32_t Mode = 15;
constexpr int32_t Name = 16;
constexpr int32_t Part = 17;
constexpr int32_t Topic = 18;
constexpr int32_t Admin = 21;
constexpr int32_t Dns = 22;
constexpr int32_t Hash = 23;
constexpr int32_t Help = 24;
constexpr int32_t Info = 25;
constexpr int32_t Motd = 26;
constexpr int32_t Links = 27;
constexpr int32_t Lusers = 28;
constexpr int32_t Map = 29;
constexpr int32_t Stats = 30;
constexpr int32_t Time = 31;
constexpr int32_t Trace = 32;
constexpr int32_t Version = 33;
constexpr int32_t Connect = 41;
constexpr int32_t Connect2 = 42;
constexpr int32_t Die = 43;
constexpr int32_t Gline = 44;
constexpr int32_t Kill = 45;
constexpr int32_t Rehash = 46;
constexpr int32_t Restart = 47;
constexpr int32_t Settime = 48;
constexpr int32_t Cnotice = 51;
constexpr int32_t Cprivmsg = 52;
constexpr int32_t Notice = 53;
constexpr int32_t Privmsg = 54;
constexpr int32_t Silence = 55;
constexpr int32_t Wallchops = 56;
constexpr int32_t Wallops = 57;
constexpr int32_t Ison = 61;
constexpr int32_t Userhost = 62;
constexpr int32_t Userip = 63;
constexpr int32_t Who = 64;
constexpr int32_t Whois = 65;
constexpr int32_t Whowas = 66;
constexpr int32_t Ping = 71;
constexpr int32_t Pong = 72;
constexpr int32_t Rping = 73;
constexpr int32_t Uping = 74;
constexpr int32_t Auth = 75;
constexpr int32_t Iam = 76;

// The word sent for the code, or null when it has none.
const char* Word(int32_t code);
// The code of a received word: only the recognised words count, compared exactly.
int32_t Received(const char* word);

}  // namespace IRCCode
