/*
 * Keeps the online password among the menu scripts' global values as 50 scrambled 16-bit numbers.
 * SetPassword packs the text buffer into words, transforms them with the key and stores them half
 * by half; GetPassword collects the halves and reverses the transformation. A password in the
 * older plain option takes precedence and is moved to the new form when read. Both directions need
 * a menu state and the key, and working copies of key and words are wiped after use.
 */
#include "net/vexlink/Password.h"

#include "core/BlockScramble.h"
#include "core/Log.h"
#include "net/vexlink/LuaCallbackSink.h"
#include "net/vexlink/PasswordKey.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace ENetworkVexlink {

namespace {

constexpr size_t WordCount = CPasswordText::BufferSize / 4;   // 25 scrambled words
constexpr int ValueCount = CPasswordText::BufferSize / 2;     // 50 stored values
constexpr const char* PlainOption = "Config\\Vexlink\\Password";

// "Config\Vexlink\Password<index>".
void ValueOption(int index, char (&path)[40]) {
    // The longest path, with index 49, takes 25 characters and the NUL, which fits the 40 bytes.
    std::snprintf(path, sizeof path, "%s%d", PlainOption, index);
}

CLuaCallbackSink* MenuSink() {
    CLuaCallbackSink* sink = GetLuaCallbackSink();
    return sink && sink->HasState(CLuaCallbackSink::MenuState) ? sink : nullptr;
}

// The buffer's bytes as little-endian words and back.
void ToWords(const char* text, uint32_t (&words)[WordCount]) {
    // Read as unsigned bytes, because a negative char would spread its sign over the higher bytes
    // of the word.
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    for (size_t i = 0; i < WordCount; ++i)
        words[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 | uint32_t(bytes[4 * i + 2]) << 16 |
                   uint32_t(bytes[4 * i + 3]) << 24;
}

void FromWords(const uint32_t (&words)[WordCount], char* text) {
    for (size_t i = 0; i < WordCount; ++i)
        for (size_t b = 0; b < 4; ++b)
            text[4 * i + b] = static_cast<char>(words[i] >> (8 * b));
}

// Value i of the stored form: the i-th 16-bit half in memory order.
int16_t ValueOf(const uint32_t (&words)[WordCount], int i) {
    // Even i is the low half and odd i the high half: for a first word of 0x8001FFFF, value 0 is
    // -1 and value 1 is -32767.
    return static_cast<int16_t>(words[i / 2] >> (16 * (i % 2)));
}

void StoreValue(uint32_t (&words)[WordCount], int i, int32_t value) {
    const uint32_t shift = 16 * (i % 2);
    // Clears only the half being stored. The mask cuts a negative value to its 16 bits, so -1
    // becomes 0xFFFF and the other half is unchanged.
    words[i / 2] = (words[i / 2] & ~(0xFFFFu << shift)) | (uint32_t(value) & 0xFFFFu) << shift;
}

// The older plain option, when the menu holds a non-empty one.
bool ReadPlainPassword(CLuaCallbackSink& sink, CPasswordText& password) {
    sink.CallFunctionStringReturningString(CLuaCallbackSink::MenuState, "MPMenu_ApplicationAccess_GetGlobalString",
                                           PlainOption, password.Buffer(), CPasswordText::BufferSize);
    return password.Get()[0] != '\0';
}

}  // namespace

void WipeBytes(void* bytes, size_t count) {
    // Writes through volatile must be carried out, so the compiler cannot drop them for a buffer
    // that is not read again.
    volatile auto* p = static_cast<volatile uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i)
        p[i] = 0;
}

bool CPasswordText::Set(const char* text) {
    // The old text goes first, even when the new one is then refused, so text must not point into
    // this object's own buffer.
    Wipe();
    const size_t length = text ? std::strlen(text) : 0;
    if (length > MaxLength)
        return false;
    if (length)
        std::memcpy(m_text, text, length);
    return true;
}

bool SetPassword(const char* text) {
    CPasswordText password;
    if (!password.Set(text)) {
        QN::Log("The online password was not stored: it is longer than %d characters.\n",
                int(CPasswordText::MaxLength));
        return false;
    }
    CLuaCallbackSink* sink = MenuSink();
    if (!sink)
        return false;
    QN::ScrambleKey key;
    if (!GetPasswordKey(key))
        return false;
    uint32_t words[WordCount];
    // The whole buffer is converted, not just the text, so 50 values are stored whatever the
    // password's length.
    ToWords(password.Get(), words);
    password.Wipe();
    // Storing uses UnscrambleBlock and reading uses ScrambleBlock. Swapping the two would make
    // passwords already stored unreadable.
    QN::UnscrambleBlock(words, WordCount, key);
    WipeBytes(key.data(), sizeof key);
    for (int i = 0; i < ValueCount; ++i) {
        char path[40];
        ValueOption(i, path);
        sink->CallFunctionStringNumber(CLuaCallbackSink::MenuState, "MPMenu_ApplicationAccess_SetGlobalValue", path,
                                       ValueOf(words, i));
    }
    WipeBytes(words, sizeof words);
    return true;
}

void GetPassword(CPasswordText& password) {
    password.Wipe();
    CLuaCallbackSink* sink = MenuSink();
    if (!sink)
        return;
    if (ReadPlainPassword(*sink, password)) {
        // The plain option is emptied only after the scrambled form was stored. If that fails, it
        // stays for the next read, and the caller gets the password either way.
        if (SetPassword(password.Get()))
            sink->CallFunction2Strings(CLuaCallbackSink::MenuState, "MPMenu_ApplicationAccess_SetGlobalString",
                                       PlainOption, "");
        return;
    }
    char path[40];
    ValueOption(0, path);
    int32_t exists = 0;
    // Value 0 stands for the whole set, as SetPassword writes all 50; without it the password
    // stays empty.
    sink->CallFunctionStringReturningInt(CLuaCallbackSink::MenuState, "MPMenu_ApplicationAccess_DoesGlobalValueExist",
                                         path, exists);
    if (!exists)
        return;
    QN::ScrambleKey key;
    if (!GetPasswordKey(key))
        return;
    uint32_t words[WordCount] = {};
    for (int i = 0; i < ValueCount; ++i) {
        ValueOption(i, path);
        int32_t value = 0;
        sink->CallFunctionStringReturningInt(CLuaCallbackSink::MenuState, "MPMenu_ApplicationAccess_GetGlobalValue",
                                             path, value);
        StoreValue(words, i, value);
    }
    QN::ScrambleBlock(words, WordCount, key);
    WipeBytes(key.data(), sizeof key);
    FromWords(words, password.Buffer());
    WipeBytes(words, sizeof words);
    password.Buffer()[CPasswordText::MaxLength] = '\0';  // a wrong key leaves no NUL of its own
}

}  // namespace ENetworkVexlink
