#pragma once

#include "render/core/RwTypes.h"

#include <cstdarg>
#include <cstddef>

// The engine's string functions. Engine modules call text functions only
// through this table of the current instance, which RwEngineInit fills first.
// Twelve entries are the platform's standard functions; five are the engine's
// own, whose behaviour on case and on the terminator is fixed below.
struct RwStringFunctions {
    int (*format)(char* buffer, const char* format, ...);
    int (*formatList)(char* buffer, const char* format, va_list arguments);
    char* (*copy)(char* destination, const char* source);
    char* (*copyAtMost)(char* destination, const char* source, size_t count);
    char* (*append)(char* destination, const char* source);
    char* (*appendAtMost)(char* destination, const char* source, size_t count);
    char* (*findLastChar)(const char* text, int character);
    char* (*findChar)(const char* text, int character);
    char* (*findText)(const char* text, const char* wanted);
    int (*compare)(const char* a, const char* b);
    int (*compareAtMost)(const char* a, const char* b, size_t count);
    int (*compareNoCase)(const char* a, const char* b);
    size_t (*length)(const char* text);
    char* (*toUpper)(char* text);
    char* (*toLower)(char* text);
    char* (*token)(char* text, const char* separators);
    int (*scan)(const char* text, const char* format, ...);
};

// Fills the current instance's table; answers true.
RwBool RwEngineSetStringFunctions();

// The first position holding `character` (0 finds the terminator), or null.
char* RwStringFindChar(const char* text, int character);
// The last position holding `character` (0 finds the terminator), or null.
char* RwStringFindLastChar(const char* text, int character);
// 0 when equal with A-Z folded to a-z, or when either text is null; else the
// difference of the first differing folded bytes taken as signed 8-bit values.
int RwStringCompareNoCase(const char* a, const char* b);
// Change a-z (A-Z) in place; other bytes stay. Null stays null.
char* RwStringToUpper(char* text);
char* RwStringToLower(char* text);
// True for a path that starts with "\" or with an ASCII letter and a colon.
RwBool RwFileNameIsAbsolute(const char* path);
