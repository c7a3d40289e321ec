#include "gui/engine/XGUIEng.h"

#include "script/LuaFunctionEntry.h"

namespace EGUIX {

EScr::CLuaFunctionEntry*& GetXGUIEngFunctionList() {
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

int IgnoreSetTextFromFile(EScr::CLuaState*) {
    return 0;
}

}  // namespace EGUIX
