#pragma once

namespace Framework {

// The program's entry: start-up, main loop, shutdown. Answers the exit code.
int RunProgram(int argc, char** argv);

}  // namespace Framework
