// The seeds of the lobby reply fuzzer (tests/fuzz/LobbyReplyFuzz.cpp) are
// made here by the library's own writers, one per message form; the
// committed files must match. QN_WRITE_FUZZ_SEEDS=1 writes them anew.
#include "online/CurMessage.h"
#include "online/DataSerialize.h"

#include "FuzzSeedFiles.h"
#include "LobbyTestSupport.h"
#include "OnlineBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using OnlineTest::Bytes;

// One record of the fuzzer's input: id, origin, 16-bit length, value list bytes.
Bytes Record(const std::string& body, uint8_t id = CurMessageIds::kLobby) {
    // The body is written as text and goes through the library's own writer, so the seed has the
    // bytes of a real message.
    const Bytes list = OnlineTest::Written(OnlineTest::Parse(body));
    // The length goes low byte first: a list of 300 bytes gives 44 and then 1, as 1 * 256 + 44 =
    // 300. A list above 65535 bytes would not fit in the two bytes.
    Bytes record{id, 7, static_cast<uint8_t>(list.size()), static_cast<uint8_t>(list.size() >> 8)};
    record.insert(record.end(), list.begin(), list.end());
    return record;
}

// A log-in reply has another form than the lobby messages: 38 or 39 is the record's id itself, and
// the list starts with 210 as a one-byte binary value. Success carries only the server 7, failure
// an error 5 before it.
Bytes ServerLogin(bool success) {
    clDataList list;
    const uint8_t id = 210;
    list.AddBinary(&id, 1);
    list.AddList(OnlineTest::Parse(success ? "[7]" : "[5,7]"));
    const Bytes bytes = OnlineTest::Written(list);
    // The high byte of the length is fixed at 0, which holds only while the written list stays
    // below 256 bytes.
    Bytes record{static_cast<uint8_t>(success ? 38 : 39), 7, static_cast<uint8_t>(bytes.size()), 0};
    record.insert(record.end(), bytes.begin(), bytes.end());
    return record;
}

// The short form starts with 0 and has three numbers after its binary value; the long form starts
// with 1 and ends with five numbers and four texts.
const std::string kShort = "[0,room,5,7,1,2,3,t7,t8,a,#3,11,12,13]";
const std::string kLong = "[1,room,6,7,1,2,3,t7,t8,b,#0,11,12,13,14,15,p,q,r,s]";
// The inner list names the member's further groups, 8 and 9, besides the group of the message that
// carries it.
const std::string kMember = "[ann,1,x,y,#2,[8,9],4,5]";

OnlineTest::Seeds Seeds() {
    // The first text names the seed, the second is its message. In "group_info" the number
    // -2147483328 is -2147483648 + 320, the sum of the two values that the module's tests use for
    // members alone and for group records, so this seed carries all three parts. Where a request
    // can succeed or fail, some pairs cover both forms, such as "room_create" and
    // "room_create_fail".
    std::vector<std::pair<std::string, std::string>> forms = {
        {"lobby_login", "[38,[21,[]]]"},
        {"server_join", "[38,[3,[7,127.0.0.1,1]]]"},
        {"server_join_fail", "[39,[3,[4,7]]]"},
        {"server_removed", "[19,[7]]"},
        {"message18", "[18,[]]"},
        {"lobby_ended", "[43,[0]]"},
        {"room_create", "[38,[12,[5,ok,7]]]"},
        {"room_create_fail", "[39,[12,[77,full]]]"},
        {"lobby_join", "[38,[23,[5,hi]]]"},
        {"room_join_fail", "[39,[24,[3,5]]]"},
        {"group_new_short", "[54," + kShort + "]"},
        {"group_new_long", "[54," + kLong + "]"},
        {"group_info", "[53,[5,-2147483328," + kShort + ",[" + kLong + "],[" + kMember + "]]]"},
        {"group_info_get", "[39,[9,[4,5]]]"},
        {"group_remove", "[55,[5]]"},
        {"member_join", "[50,[ann,1,5,x,y,#2,3]]"},
        {"member_leave", "[51,[ann,1,2,3]]"},
        {"match_start", "[38,[17,[1]]]"},
        {"master_new", "[38,[27,[m,2]]]"},
        {"master_change", "[59,[5,a,b,c]]"},
        {"match_finish", "[39,[45,[1,2]]]"},
        {"message61", "[61,[1,t]]"},
        {"player_kick", "[38,[10,[1,t]]]"},
        {"parent_group", "[38,[14,[1,2]]]"},
        {"message46", "[38,[46,[1,#4]]]"},
        {"group_leave", "[38,[8,[1]]]"},
        {"config_update", "[57,[5,1]]"},
        {"match_started", "[62,[5,1]]"},
        {"settings", "[38,[31,[1]]]"},
        {"match_results", "[38,[30,[1]]]"},
        {"update_ping", "[32,[5,[ann,20],[bo,30]]]"},
        {"game_start", "[38,[15,[1]]]"},
        {"game_ready", "[38,[33,[1]]]"},
        {"game_started", "[56,[5,#3,6000,a,b]]"},
        {"gm_members", "[151,[5,[ann,1],[bo,0]]]"},
        {"game_update", "[38,[41,[1]]]"},
        {"player_ban", "[38,[36,[1,t]]]"},
        {"player_unban", "[39,[40,[2,1,t]]]"},
        {"banned_list", "[64,[5,ann,bo]]"},
        {"message63", "[63,[1,t]]"},
        {"match_ready", "[65,[1]]"},
        {"wake_up", "[6,[]]"},
        {"send_binary", "[38,[42,[]]]"},
        {"binary_data", "[66,[t,#5]]"},
        {"player_group_get", "[106,[ann,[1,2]]]"},
        {"status", "[69,[ann,3]]"},
        {"scores", "[71,[4,38,[[ann,[1,2]],[bo,[]]]]]"},
        {"scores_fail", "[71,[4,39,[12]]]"},
    };
    OnlineTest::Seeds seeds;
    for (const auto& [name, body] : forms)
        seeds.emplace_back(name, Record(body));
    // The two log-in replies are added by hand because Record would give them the lobby message
    // id.
    seeds.emplace_back("server_login", ServerLogin(true));
    seeds.emplace_back("server_login_fail", ServerLogin(false));
    return seeds;
}

TEST(LobbyReplySeeds, CommittedSeedsAreWhatTheWritersMake) {
    // A new form in the list above needs its committed seed file too, or this comparison fails.
    OnlineTest::CheckCorpus("LobbyReply", Seeds());
}

}  // namespace
