#pragma once

#include <string>

#include "Main/StartOptions.h"

namespace Framework {

// Fills the start options from the command line as the entry received it,
// without the program's name. The line is upper-cased first; a blank ends a
// token except inside double quotes. Throws only what allocation throws.
void ParseCommandLine(const char* commandLine, CStartOptions& options);

// Copies an option's value: a leading double quote is skipped and a trailing
// one dropped.
void SetOptionValue(std::string& target, const char* value);

// Joins argv[1..] into one command line, quoting the values that hold blanks.
std::string JoinArguments(int argc, const char* const* argv);

}  // namespace Framework
