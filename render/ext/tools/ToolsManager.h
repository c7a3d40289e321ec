#pragma once

// The start and end of the tools. Each answers true when it did something.
namespace EToolsManager {

// False when started. Otherwise starts the input tools, makes the
// application camera's runtime class (through the maker the application
// installed, once per process), starts the ERwTools tools and marks itself
// started.
bool Startup();
// False when not started; otherwise stops the input tools and clears the mark.
bool Shutdown();
// False when started; makes the input handler's and accelerators manager's
// runtime classes once per process and marks itself started.
bool StartInputTools();
// False when not started; clears the mark only.
bool StopInputTools();

// The application's maker of its camera tool's runtime class (the rendering
// extension knows nothing of the application); run once per process, by the
// first Startup that finds it installed, or at once when the tools already
// started.
void SetAppCameraClassMaker(void (*maker)());

}  // namespace EToolsManager
