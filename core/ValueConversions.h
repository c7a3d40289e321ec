#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Text forms of the basic value types, behind the type handlers of the field
// tables. FromText sets the value from its text and answers it; a null text
// reads as "". ToText writes the text form into a buffer of `size` bytes and
// answers the number of characters, or -1 when it did not fit (the buffer then
// holds the truncated, terminated text; nothing for a null buffer or size <= 0).
//
// Numbers are read after leading white space with an optional sign up to the
// first character that does not belong to them; no digits read as 0. Integers
// are taken modulo 2^32 (2^64 for int64); floats are read as double and narrowed.
namespace QN {

// True when the text, after leading blanks, starts with "true" in any case.
bool FromText(const char* text, bool& value);
uint8_t FromText(const char* text, uint8_t& value);
int32_t FromText(const char* text, int32_t& value);
uint32_t FromText(const char* text, uint32_t& value);
int64_t FromText(const char* text, int64_t& value);
float FromText(const char* text, float& value);
double FromText(const char* text, double& value);
// Heap text: frees the text the value held (null or from StrDup) and sets a StrDup copy.
char* FromText(const char* text, char*& value);
std::string& FromText(const char* text, std::string& value);
// "count,e1,e2,...,": the vector is resized to the count (new elements 0), then
// each element is read from its own ","-ended field (at most 31 characters).
// A count above MaxU32VectorCount gives an empty vector.
std::vector<uint32_t>& FromText(const char* text, std::vector<uint32_t>& value);

inline constexpr uint32_t MaxU32VectorCount = 1u << 20;

// "true" or "false".
int ToText(char* buffer, int size, bool value);
int ToText(char* buffer, int size, uint8_t value);
int ToText(char* buffer, int size, int32_t value);
int ToText(char* buffer, int size, uint32_t value);
int ToText(char* buffer, int size, int64_t value);
// "%e" of the value widened to double.
int ToText(char* buffer, int size, float value);
int ToText(char* buffer, int size, double value);
// The text itself; "" for null.
int ToText(char* buffer, int size, const char* value);
int ToText(char* buffer, int size, const std::string& value);
// The count, then each element, every number followed by ",": {7, 9} gives "2,7,9,".
int ToText(char* buffer, int size, const std::vector<uint32_t>& value);
// The text with "<" written as "&lt;" and ">" as "&gt;"; nothing else is escaped.
int XmlTextToText(char* buffer, int size, const char* value);

}  // namespace QN
