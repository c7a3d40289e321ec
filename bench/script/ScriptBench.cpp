// Script function registration, callbacks by global name and the integer
// reader every script binding uses.
#include "script/LuaFunctionEntry.h"
#include "script/LuaState.h"
#include "script/LuaValues.h"
#include "script/ScriptCallbacks.h"
#include "script/ScriptRun.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

int NoOp(EScr::CLuaState*) {
    return 0;
}

// A script state made for one benchmark run and closed after it.
class BenchState {
public:
    BenchState() : m_state(EScr::CreateLuaState(nullptr, false)) {}
    ~BenchState() { EScr::CloseLuaState(m_state); }
    BenchState(const BenchState&) = delete;
    BenchState& operator=(const BenchState&) = delete;
    EScr::CLuaState* Get() const { return m_state; }

private:
    EScr::CLuaState* m_state;
};

// A list of range(0) functions with descriptions, registered again and again
// into table "Bench" of one state.
void BM_RegisterFunctionList(benchmark::State& state) {
    const size_t count = size_t(state.range(0));
    std::vector<std::string> names(count);
    std::vector<EScr::CLuaFunctionEntry> entries(count);
    EScr::CLuaFunctionEntry* head = nullptr;
    for (size_t i = 0; i < count; ++i) {
        names[i] = "Function" + std::to_string(i);
        entries[i].table = "Bench";
        entries[i].name = names[i].c_str();
        entries[i].function = NoOp;
        entries[i].description = "does nothing";
        EScr::PushLuaFunctionEntry(head, &entries[i]);
    }
    BenchState L;
    for (auto _ : state)
        EScr::RegisterLuaFunctionList(head, L.Get(), nullptr);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}
BENCHMARK(BM_RegisterFunctionList)->Arg(16)->Arg(256);

// A callback looked up by its global name on every call, with two numbers.
void BM_CallbackTwoNumbers(benchmark::State& state) {
    BenchState L;
    EScr::RunString(L.Get(), "function GameCallback_Bench(a, b) Last = a + b end", "bench");
    int turn = 0;
    for (auto _ : state)
        EScr::CallFunction2Numbers(L.Get(), "GameCallback_Bench", turn++, 3);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CallbackTwoNumbers);

// The same with an integer result.
void BM_CallbackReturningInt(benchmark::State& state) {
    BenchState L;
    EScr::RunString(L.Get(), "function GameCallback_Bench(a, b) return a * b end", "bench");
    int turn = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(EScr::CallFunction2NumbersReturningInt(L.Get(), "GameCallback_Bench", turn++, 3));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CallbackReturningInt);

// Reading an argument as an integer: a number, or a numeric string.
void BM_LuaGetInt(benchmark::State& state) {
    BenchState L;
    if (state.range(0) != 0)
        EScr::LuaPushString(L.Get(), "12345");
    else
        EScr::LuaPushDouble(L.Get(), 12345.7);
    for (auto _ : state)
        benchmark::DoNotOptimize(EScr::LuaGetInt(L.Get(), -1));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LuaGetInt)->ArgName("string")->Arg(0)->Arg(1);

}  // namespace
