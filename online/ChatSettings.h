#pragma once

#include <cstdint>
#include <string>

// What the chat client shares with the chat server, as settings both ends
// read: text values under the online service's key (beside "XorConstant") of
// the local machine's hive, else the defaults here.
//   "ChatKey"     the 16-byte Blowfish key of the frames, as 32 hexadecimal digits
//   "ChatToken1"  36 lower-case letters or digits mixed into the IAM token
//   "ChatToken2"  57 lower-case letters or digits mixed into the IAM token
// A value of the wrong form is ignored and the default serves.
namespace OnlineSettings {

constexpr uint32_t kChatKeyLength = 16;
constexpr uint32_t kChatToken1Length = 36;
constexpr uint32_t kChatToken2Length = 57;
constexpr const char* kChatKeyValue = "ChatKey";
constexpr const char* kChatToken1Value = "ChatToken1";
constexpr const char* kChatToken2Value = "ChatToken2";
constexpr const char* kDefaultChatKey = "8c56470c7dcce5f9eca16600f888471d";
constexpr const char* kDefaultChatToken1 = "pa5iiw6en5oi79e7sajrqb5cskg4zlmz3jmn";
constexpr const char* kDefaultChatToken2 = "r4snmtvxvzuzo7plp0kthb6va1wodzem0i4d06nv457mq9fxrd7wysbc1";

// The frame key, read each time a chat engine is made.
void ChatKey(uint8_t (&key)[kChatKeyLength]);
// The two token strings, exactly 36 and 57 characters.
std::string ChatToken1();
std::string ChatToken2();

}  // namespace OnlineSettings
