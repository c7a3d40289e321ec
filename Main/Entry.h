#pragma once

namespace Framework {

// The program's entry: start-up, main loop, shutdown. Answers the exit code
// (ExitCode in ProgramState.h, or the quit message's parameter).
int RunProgram(int argc, char** argv);

}  // namespace Framework
