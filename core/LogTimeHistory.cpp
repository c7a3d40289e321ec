/*
 * Dumps a ring of time rows in age order: with 4 rows and oldestRow 2 the rows come out as 2, 3,
 * 0, 1. With no rows the loop, and so the modulo, never runs.
 */
#include "core/LogTimeHistory.h"

#include "core/Log.h"

#include <cstdio>
#include <string>

namespace QN {

void LogTimeHistory(const uint64_t* values, size_t rows, size_t columns, size_t oldestRow) {
    LogWrite("\n\n");
    for (size_t n = 0; n < rows; ++n) {
        const uint64_t* row = values + ((oldestRow + n) % rows) * columns;
        std::string line;
        for (size_t i = 0; i < columns; ++i) {
            char value[16];
            // Ten digits, the blank and the terminator take 12 of the 16 bytes.
            std::snprintf(value, sizeof value, "%10u ", static_cast<uint32_t>(row[i] / 1000));
            line += value;
        }
        line += '\n';
        LogWrite(line.c_str());
    }
    LogWrite("\n\n");
}

}  // namespace QN
