#pragma once

#include <string>

// The environment variables the window layer reads; internal to the layer.
namespace Win32 {

// The variable's value; empty when it is not set.
std::string EnvironmentText(const char* name);

// "$XDG_CONFIG_HOME", else "$HOME/.config"; empty when neither is set.
std::string UserConfigFolder();

}  // namespace Win32
