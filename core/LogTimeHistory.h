#pragma once

#include <cstddef>
#include <cstdint>

namespace QN {

// Writes a ring of rows of 64-bit times to the log between two blank-line
// pairs, from the oldest row (`oldestRow`) round to the newest, one line a
// row with each value divided by 1000 as "%10u ". `values` holds the rows
// one after another, `columns` values each.
void LogTimeHistory(const uint64_t* values, size_t rows, size_t columns, size_t oldestRow);

}  // namespace QN
