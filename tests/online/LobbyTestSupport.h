#pragma once

#include "online/DataList.h"

#include <string>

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

}  // namespace OnlineTest
