#pragma once

#include <vector>

namespace ScriptingTest {

// One function of the game logic's "Logic" table and the list it is on.
struct CLogicName {
    const char* name;
    bool command;
};

// Every function the game logic registers, one table per group of functions
// (LogicFunctionNames.cpp); a group adds its table there.
const std::vector<CLogicName>& AllLogicNames();
// Military and market, buildings, weather, effects, technologies and resources
// (LogicFunctionNamesMore.cpp).
const std::vector<CLogicName>& MarketBuildingWorldNames();

}  // namespace ScriptingTest
