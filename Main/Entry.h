#pragma once

#include <functional>

namespace Framework {

// The program's entry: start-up, main loop, shutdown. Answers the exit code
// (ExitCode in ProgramState.h, or the quit message's parameter).
int RunProgram(int argc, char** argv);

// Runs the start-up and the loop (`steps`) under the entry's exception
// handler. An exception that escapes them (QN::CException or std::exception)
// is written to the log as the "FATAL ERROR" block and handed to the
// error-report tool, or shown in a message box when the tool cannot be
// started; then `shutDown` runs unless `steps` had already reached it
// (set the flag it is given), and the answer is ExitFailed. Otherwise
// answers what `steps` answers.
int RunWithFatalErrorHandler(const std::function<int(bool& shutDownReached)>& steps,
                             const std::function<void()>& shutDown);

}  // namespace Framework
