/*
 * Gives scripts the "GDB" table, which reads and writes the options database by key. The functions
 * that take a key go through Options, which finds the service and the key in one step.
 * SetValueOnly and SetStringOnly do the writing and report whether they could; SetValue and
 * SetString then save at once, while the NoSave forms leave that to a later call. A script with
 * many changes can therefore use the NoSave forms and call Save once at the end.
 */
#include <string>

#include "Main/Framework/Main.h"
#include "Main/Services/FrameworkPartsService.h"
#include "Main/Services/FrameworkScriptTables.h"
#include "core/PlatformUtils.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

namespace Framework {

EScr::CLuaFunctionEntry*& GDBTableList() {
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

namespace {

// The options database and the key of argument 1; null without either.
IFrameworkPartsService* Options(EScr::CLuaState* L, const char*& key) {
    CMain* main = CMain::GetInstance();
    // The key is filled in even when null is returned; the callers use it only after finding the
    // service non-null.
    key = EScr::LuaGetString(L, 1);
    if (main == nullptr || key == nullptr) {
        return nullptr;
    }
    return main->GetFrameworkParts();
}

// Without a main object or a key the result is 0 as well, so a script needs IsKeyValid to tell a
// stored 0 from a missing one.
int GetValue(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    const char* key = nullptr;
    IFrameworkPartsService* options = Options(L, key);
    EScr::LuaPushDouble(L, options != nullptr ? static_cast<double>(options->ReadOptionValue(key)) : 0.0);
    return 1;
}

bool SetValueOnly(EScr::CLuaState* L) {
    const char* key = nullptr;
    IFrameworkPartsService* options = Options(L, key);
    if (options == nullptr) {
        return false;
    }
    options->WriteOptionValue(key, EScr::LuaGetFloat(L, 2));
    return true;
}

// The result tells SetString whether anything was written, so it doesn't save for nothing. A
// missing text is written as an empty one.
bool SetStringOnly(EScr::CLuaState* L) {
    const char* key = nullptr;
    IFrameworkPartsService* options = Options(L, key);
    const char* text = EScr::LuaGetString(L, 2);
    if (options == nullptr) {
        return false;
    }
    options->WriteOptionString(key, text != nullptr ? text : "");
    return true;
}

void SaveOptions() {
    if (CMain* main = CMain::GetInstance()) {
        main->SaveOptions();
    }
}

int SetValue(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    if (SetValueOnly(L)) {
        SaveOptions();
    }
    return 0;
}

int SetValueNoSave(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    SetValueOnly(L);
    return 0;
}

int GetString(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    const char* key = nullptr;
    IFrameworkPartsService* options = Options(L, key);
    std::string text;
    // Clearing the text drops whatever a failed read may have left in it, so the script gets an
    // empty text.
    if (options == nullptr || !options->ReadOptionString(key, text)) {
        text.clear();
    }
    EScr::LuaPushString(L, text.c_str());
    return 1;
}

int SetString(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    if (SetStringOnly(L)) {
        SaveOptions();
    }
    return 0;
}

int SetStringNoSave(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    SetStringOnly(L);
    return 0;
}

int IsKeyValid(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    const char* key = nullptr;
    IFrameworkPartsService* options = Options(L, key);
    // HasOption is reached only with a service and a key; without them the answer is false.
    EScr::LuaPushBool(L, options != nullptr && options->HasOption(key) ? 1 : 0);
    return 1;
}

int Save(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    SaveOptions();
    return 0;
}

EScr::CLuaFunctionEntry s_gdb[] = {
    {GDBTableList(), "GDB", "GetValue", &GetValue, "A value of the options database, 0 when missing."},
    {GDBTableList(), "GDB", "SetValue", &SetValue, "Sets a value and saves the options."},
    {GDBTableList(), "GDB", "SetValueNoSave", &SetValueNoSave, "Sets a value only."},
    {GDBTableList(), "GDB", "GetString", &GetString, "A text of the options database, empty when missing."},
    {GDBTableList(), "GDB", "SetString", &SetString, "Sets a text and saves the options."},
    {GDBTableList(), "GDB", "SetStringNoSave", &SetStringNoSave, "Sets a text only."},
    {GDBTableList(), "GDB", "IsKeyValid", &IsKeyValid, "Whether the key exists."},
    {GDBTableList(), "GDB", "Save", &Save, "Saves the options."},
};

}  // namespace

}  // namespace Framework
