// A script debugger library for the debugger port's test: it has every
// export but "Break" and counts the calls it gets.
#include <cstddef>
#include <cstring>

struct lua_State;

namespace {

int g_show = 0;
int g_executeLine = 0;
int g_hide = 0;
int g_newFile = 0;
int g_add = 0;
int g_remove = 0;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void Show() { ++g_show; }
__attribute__((visibility("default"))) void ShowExecuteLine() { ++g_executeLine; }
__attribute__((visibility("default"))) void Hide() { ++g_hide; }
__attribute__((visibility("default"))) void NewFile(lua_State*, const char*, const char*, size_t) { ++g_newFile; }
__attribute__((visibility("default"))) void AddLuaState(lua_State*) { ++g_add; }
__attribute__((visibility("default"))) void RemoveLuaState(lua_State*) { ++g_remove; }

// How often an export was called.
__attribute__((visibility("default"))) int CallCount(const char* name) {
    const struct {
        const char* name;
        int* count;
    } counts[] = {{"Show", &g_show},       {"ShowExecuteLine", &g_executeLine}, {"Hide", &g_hide},
                  {"NewFile", &g_newFile}, {"AddLuaState", &g_add},            {"RemoveLuaState", &g_remove}};
    for (const auto& entry : counts) {
        if (std::strcmp(entry.name, name) == 0)
            return *entry.count;
    }
    return -1;
}
}
