#pragma once

#include "Main/Services/ServiceTypes.h"
#include "ai/Manager.h"
#include "ai/script/ScriptTable.h"
