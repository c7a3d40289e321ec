#pragma once

// The client library's debug trace: lines go to a hook that discards them.
inline void DebugTrace(const char* /*format*/, ...) {}
