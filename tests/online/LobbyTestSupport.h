/*
 * Converts value lists to a compact text and back, so that tests can write expected and input
 * lists as one string. Both directions call themselves for nested lists.
 */
#pragma once

#include "online/DataList.h"

#include <string>
#include <vector>

namespace OnlineTest {

// A value list as a short text: texts as they are, binaries as #<size>,
// lists in brackets, elements separated by commas.
inline std::string Render(const clDataList& list) {
    std::string text = "[";
    for (uint32_t i = 0; i < list.Count(); ++i) {
        if (i)
            text += ",";
        const char* chars = nullptr;
        clDataList* inner = nullptr;
        clDataBin* binary = nullptr;
        // Numbers added with AddLong show up through this first branch, as decimal text.
        if (list.GetStringPtr(i, chars))
            text += chars;
        else if (list.GetListPtr(i, inner))
            text += Render(*inner);
        else if (list.GetBinaryPtr(i, binary))
            text += "#" + std::to_string(binary->Bytes().size());
        else
            text += "?";
    }
    return text + "]";
}

namespace Detail {

// The position is shared by the nested calls: each starts on its '[' and leaves it just past the
// matching ']', where the outer list goes on.
inline clDataList ParseList(const std::string& text, size_t& at) {
    clDataList list;
    ++at;  // '['
    std::string token;
    // Tells an empty text from no element at all: "[]" gives an empty list, while "[a,]" gives a
    // and an empty text.
    bool pending = false;
    auto flush = [&] {
        if (!pending)
            return;
        // "#3" becomes a binary of three x bytes, since the text form keeps a binary's size and
        // not its content.
        if (!token.empty() && token[0] == '#')
            list.AddBinary(std::string(std::stoul(token.substr(1)), 'x').data(),
                           static_cast<uint32_t>(std::stoul(token.substr(1))));
        else
            list.AddString(token.c_str());
        token.clear();
        pending = false;
    };
    while (at < text.size()) {
        const char c = text[at];
        if (c == '[') {
            // The comma before a nested list has set this. Left set, "[38,[12]]" would gain an
            // empty text beside the inner list.
            pending = false;
            list.AddList(ParseList(text, at));
            continue;
        }
        ++at;
        if (c == ']')
            break;
        if (c == ',') {
            flush();
            pending = true;
            continue;
        }
        token += c;
        pending = true;
    }
    flush();
    return list;
}

}  // namespace Detail

// The reverse of Render: "[38,[12,[5,room,#3]]]" (a text may not hold , [ ]).
inline clDataList Parse(const std::string& text) {
    size_t at = 0;
    return Detail::ParseList(text, at);
}

}  // namespace OnlineTest
