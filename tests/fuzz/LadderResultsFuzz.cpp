// Untrusted ladder answers: the value list of a 1281 reply read into ladder
// results, then every field of every row read back. A failed read leaves
// nothing; a read one keeps its bounds.
// Seeds: tests/fuzz/corpus/LadderResults (made by tests/online/LadderSeedsTest.cpp).
// Links qn_online (which brings the game's allocation hooks).
#include "online/DataList.h"
#include "online/DataSerialize.h"
#include "online/LadderResults.h"
#include "support/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using QnFuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    clDataList answer;
    clDataSerialize().Parse(data, size, answer);
    CLadderResults* results = nullptr;
    const int32_t code = ReadLadderResults(answer, results);
    Check((code == CLadderResults::kDone) == (results != nullptr));
    if (!results)
        return 0;
    Check(results->RowCount() <= CLadderResults::kMaxRows);
    Check(results->ColumnOrder().size() <= CLadderResults::kMaxColumns);
    for (uint32_t row = 0; row < results->RowCount(); ++row) {
        Check(results->SelectRow(row) == CLadderResults::kDone);
        for (const ExtAlloc::string& column : results->ColumnOrder()) {
            int32_t number = 0;
            const int32_t got = results->GetLong(column.c_str(), number);
            Check(got == CLadderResults::kDone || got == CLadderResults::kNotANumber);
            const char* text = nullptr;
            Check(results->GetString(column.c_str(), text) == CLadderResults::kDone && text);
        }
    }
    Check(results->SelectRow(static_cast<uint32_t>(results->RowCount())) == CLadderResults::kNoRow);
    delete results;
    return 0;
}
