/*
 * Lets tests write incoming messages and expected callbacks as short texts. Items parses tagged
 * strings into a value list, and Message wraps such a list in a message ready to be queued. In the
 * other direction, the recording callbacks format their arguments into one line per call, which a
 * test compares whole, and keep a few values apart for closer checks.
 */
#pragma once

#include "online/CurMessage.h"
#include "online/DataList.h"
#include "online/LoginCallbacks.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OnlineTest {

// A value list from item texts: "b:N" one byte, "w:N" two bytes, "d:N" four
// bytes (little-endian), "t:text" a text, "L" a nested list made of the
// remaining items.
inline clDataList Items(const std::vector<std::string>& items, size_t from = 0) {
    clDataList list;
    for (size_t i = from; i < items.size(); ++i) {
        const std::string& item = items[i];
        // The nested list takes every remaining item, so it must come last, and the loop stops or
        // those items would be added twice. {"t:39", "L", "t:24", "t:x"} gives ["39", ["24",
        // "x"]].
        if (item == "L") {
            list.AddList(Items(items, i + 1));
            break;
        }
        const std::string kind = item.substr(0, 2);
        const std::string value = item.substr(2);
        // Handled before the number parsing, because std::stoul throws on a text such as "page".
        if (kind == "t:") {
            list.AddString(value.c_str());
            continue;
        }
        const uint32_t number = static_cast<uint32_t>(std::stoul(value));
        // With the low byte first, a shorter length keeps the low part: "w:258" becomes the bytes
        // 2, 1.
        const uint8_t bytes[4] = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                                  static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)};
        list.AddBinary(bytes, kind == "b:" ? 1 : kind == "w:" ? 2 : 4);
    }
    return list;
}

// The caller, or the queue it is pushed to, owns the result. The local list dies on return, which
// works because the message copies it.
inline CCurMessage* Message(uint8_t id, const std::vector<std::string>& items, uint32_t origin = 7) {
    const clDataList list = Items(items);
    return new CCurMessage(id, &list, origin);
}

// Log-in callbacks written down as lines, e.g. "Login 39 501".
class RecordingLogin : public clLoginCallbacks {
public:
    void OnPlayerInfo(int32_t result, const char* t1, const char* t2, const char* t3, const char* t4,
                      const char* t5, const char* t0, const char* t6, int32_t error) override {
        // Follows the parameter order, so t0 stands between t5 and t6. The texts must not be null,
        // as they are appended to a std::string.
        Add("PlayerInfo " + std::to_string(result) + " " + t1 + " " + t2 + " " + t3 + " " + t4 + " " + t5 + " " +
            t0 + " " + t6 + " " + std::to_string(error));
    }
    void OnJoinWaitModule(int32_t result, const char* address, uint32_t port, int32_t error) override {
        lastAddress = address;
        lastPort = port;
        Add("JoinWaitModule " + std::to_string(result) + " " + address + " " + std::to_string(port) + " " +
            std::to_string(error));
    }
    void OnLogin(int32_t result, int32_t error) override { Result("Login", result, error); }
    void OnLoginWaitModule(int32_t result, int32_t error) override { Result("LoginWaitModule", result, error); }
    void OnSystemPage(int32_t value, const char* text) override {
        Add("SystemPage " + std::to_string(value) + " " + text);
    }
    void OnRouterDisconnected() override { Add("RouterDisconnected"); }
    void OnNewUserRequest(int32_t result, int32_t error) override { Result("NewUserRequest", result, error); }
    void OnModifyUser(int32_t result, int32_t error) override { Result("ModifyUser", result, error); }
    void OnMessageOfTheDay(int32_t result, const char* text0, const char* text1, int32_t error) override {
        lastMotd = text1;
        // Writes the lengths instead of the texts: "abc" and "hello" with result 38 and error 0
        // give "MessageOfTheDay 38 3:5 0".
        Add("MessageOfTheDay " + std::to_string(result) + " " + std::to_string(std::string(text0).size()) + ":" +
            std::to_string(lastMotd.size()) + " " + std::to_string(error));
    }

    bool Saw(const std::string& line) const {
        for (const std::string& call : calls)
            if (call == line)
                return true;
        return false;
    }

    std::vector<std::string> calls;
    std::string lastAddress;
    uint32_t lastPort = 0;
    std::string lastMotd;

private:
    void Result(const char* name, int32_t result, int32_t error) {
        Add(std::string(name) + " " + std::to_string(result) + " " + std::to_string(error));
    }
    void Add(const std::string& line) { calls.push_back(line); }
};

}  // namespace OnlineTest
