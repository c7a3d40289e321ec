#pragma once

#include "script/ScriptTypes.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace EScr {

// A kept reference to a script function, held in the state's registry and
// looked up again only after it became dirty (made, renamed, moved to another
// state, or the state's scripts were reloaded). A reference lists itself in
// its state's record; closing the state detaches it, after which every call
// answers false. Failing calls are reported, never thrown.
class CLuaFuncRef {
public:
    static constexpr int NoRef = -2;

    explicit CLuaFuncRef(CLuaState* L);
    virtual ~CLuaFuncRef();
    CLuaFuncRef(const CLuaFuncRef&) = delete;
    CLuaFuncRef& operator=(const CLuaFuncRef&) = delete;

    // Stores the name (or text) and marks the reference dirty; null is the empty text.
    void SetName(const char* text);
    const std::string& GetName() const { return m_name; }
    // Leaves the old state (releasing the registry reference) and joins L
    // when L has a record. Marks the reference dirty.
    void SetLuaState(CLuaState* L);
    CLuaState* GetLuaState() const { return m_state; }
    void SetDirty() { m_dirty = true; }
    bool IsDirty() const { return m_dirty; }
    // Takes the registry reference again.
    void Resolve();

    // Calls the function with the arguments the caller pushed. Answers false
    // when nothing was called (the arguments are popped then) or the call failed.
    bool Call(int argumentCount, int resultCount);
    bool CallWithNumber(double x);
    // Calls with one result: a number truncated toward zero, a boolean as 0 or 1, else 0.
    int32_t CallReturningInt(int argumentCount);

protected:
    // A new registry reference to the function the object stands for, or NoRef.
    virtual int TakeReference() = 0;

    std::string m_name;

private:
    void Release();

    CLuaState* m_state = nullptr;
    bool m_dirty = true;
    int m_ref = NoRef;
};

// A reference to a global script function by its name.
class CLuaFuncRefGlobal : public CLuaFuncRef {
public:
    CLuaFuncRefGlobal(CLuaState* L, const char* name);

protected:
    int TakeReference() override;
};

// A piece of script text compiled once per resolve; calling it runs the text.
// Value is the owner's own number (a key code for input bindings).
class CLuaFuncRefCommand : public CLuaFuncRef {
public:
    CLuaFuncRefCommand(CLuaState* L, const char* text, int32_t value);
    int32_t GetValue() const { return m_value; }

protected:
    int TakeReference() override;

private:
    int32_t m_value;
};

// Command references are shared by their owners; the last one deletes it.
using CLuaFuncRefCommandPtr = boost::shared_ptr<CLuaFuncRefCommand>;

}  // namespace EScr
