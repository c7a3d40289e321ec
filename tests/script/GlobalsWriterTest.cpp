/*
 * Saves the globals of one Lua state and loads them into another, then compares the two by
 * evaluating expressions in the loaded state. GlobalsTest runs the full path: WriteGlobals fills a
 * buffer, WriteTo and ReadFrom carry it through a file, and ReadGlobals rebuilds the values. Later
 * tests skip the file and feed hand-built or altered bytes to the reader. These check that damage
 * is reported as failure, that refused functions are skipped, and that the stack ends empty.
 */
#include "ScriptTestSupport.h"

#include "script/LuaFunctionEntry.h"
#include "core/FileStream.h"
#include "script/LuaGlobalsWriter.h"

#include <cstring>
#include <random>

namespace {

using QNScriptTest::LogCapture;

int LuaFunc_Nothing(lua_State*) {
    return 0;
}

// Two states: the one saved and the one loaded into, as a saved game does.
class GlobalsTest : public QNScriptTest::StateTest {
protected:
    // The base class creates L, so it has to run first. Both states get the same native table
    // Logic, so a test can tell what the state registers itself from what the saved data brings
    // in.
    void SetUp() override {
        StateTest::SetUp();
        loaded = EScr::CreateLuaState(nullptr, false);
        for (EScr::CLuaState* state : {L, loaded})
            EScr::RegisterTableFunction(state, "Logic", "Nothing", &LuaFunc_Nothing, nullptr);
    }
    void TearDown() override {
        EScr::CloseLuaState(loaded);
        StateTest::TearDown();
    }

    // Saves L's globals through "LuaState.bin" and loads them into `loaded`.
    bool RoundTrip() {
        std::string file = (dir.Path() / "LuaState.bin").string();
        {
            // The scope ends the life of the writer and the output stream before the file is
            // opened for reading.
            EScr::CLuaGlobalsWriter writer;
            writer.WriteGlobals(L);
            QN::CFileStream out;
            out.Open(file.c_str(), QN::OpenMode::WriteNew);
            writer.WriteTo(out);
        }
        EScr::CLuaGlobalsWriter reader;
        QN::CFileStream in;
        in.Open(file.c_str(), QN::OpenMode::ReadExisting);
        reader.ReadFrom(in);
        return reader.ReadGlobals(loaded);
    }

    // A Lua expression evaluated in the loaded state, as text.
    std::string Loaded(const char* expression) {
        // The result passes through the global Result, which each call overwrites. An expression
        // that raises an error leaves the former value in place.
        std::string text = std::string("Result = ") + expression;
        EScr::RunString(loaded, text.c_str(), "check");
        return QNScriptTest::GlobalText(loaded, "Result");
    }

    EScr::CLuaState* loaded = nullptr;
    QNTest::TempDir dir;
};

TEST_F(GlobalsTest, ValuesRoundTrip) {
    // Digits looks like a number but must stay a string, Zero has a zero byte in the middle, and
    // Big tries a long value.
    Run("Flag = true Off = false Count = 12.5 Name = 'Ash' Digits = '42'\n"
        "Zero = 'a\\0b'\n"
        "Big = string.rep('z', 40000)");
    ASSERT_TRUE(RoundTrip());
    EXPECT_EQ(Loaded("tostring(Flag) .. tostring(Off)"), "truefalse");
    EXPECT_EQ(Loaded("Count"), "12.5");
    EXPECT_EQ(Loaded("Name"), "Ash");
    EXPECT_EQ(Loaded("type(Digits) .. Digits"), "string42");
    // The explicit length 3 is needed, since building the string from the literal alone would stop
    // at the zero byte.
    EXPECT_EQ(Loaded("Zero"), std::string("a\0b", 3));
    EXPECT_EQ(Loaded("string.len(Big)"), "40000");
}

TEST_F(GlobalsTest, TablesStaySharedAndCyclic) {
    // Shared is reachable by three paths and Loop contains itself. Saving each occurrence as a
    // copy would break the identity checks below and would not end on Loop.
    Run("Shared = { value = 1 } Other = Shared\n"
        "Loop = { name = 'loop' } Loop.self = Loop\n"
        "Outer = { inner = Shared, list = { 'a', 'b', 'c' } }");
    ASSERT_TRUE(RoundTrip());
    EXPECT_EQ(Loaded("tostring(Shared == Other)"), "true");
    EXPECT_EQ(Loaded("tostring(Outer.inner == Shared)"), "true");
    EXPECT_EQ(Loaded("tostring(Loop.self == Loop) .. Loop.self.name"), "trueloop");
    EXPECT_EQ(Loaded("table.concat(Outer.list, ',')"), "a,b,c");
}

TEST_F(GlobalsTest, KeysFollowTheirText) {
    // Keys are stored as text and lose their type. Text made only of digits comes back as a
    // number, so '42' is found at 42, while 1.5 and -1 come back as the strings '1.5' and '-1'.
    // Long keys are cut to 100 characters.
    Run("T = { [1] = 'one', [1.5] = 'half', [-1] = 'minus', ['42'] = 'digits', [string.rep('k', 150)] = 'long' }");
    ASSERT_TRUE(RoundTrip());
    EXPECT_EQ(Loaded("T[1]"), "one");
    EXPECT_EQ(Loaded("T['1.5']"), "half");
    EXPECT_EQ(Loaded("T['-1']"), "minus");
    EXPECT_EQ(Loaded("T[42]"), "digits");
    EXPECT_EQ(Loaded("T[string.rep('k', 100)]"), "long");
}

TEST_F(GlobalsTest, ScriptFunctionsRoundTripAsSource) {
    // Covers the ways a function can be defined: as a global, as a table field, with a colon and
    // its hidden self, and inside a table constructor.
    Run("function Double(x) return x * 2 end\n"
        "Tools = {}\n"
        "function Tools.Add(a, b)\n"
        "  return a + b\n"
        "end\n"
        "Counter = { n = 5 }\n"
        "function Counter:Next() self.n = self.n + 1 return self.n end\n"
        "function Counter:Zero() return 0 end\n"
        "Handlers = { on = function(v) return 'on' .. v end, off = function() return 'off' end }\n"
        "local hidden = 3\n"
        "function UsesUpvalue() return hidden end");
    ASSERT_TRUE(RoundTrip());
    EXPECT_EQ(Loaded("Double(21)"), "42");
    EXPECT_EQ(Loaded("Tools.Add(2, 3)"), "5");
    // The saved n is 5, and Next adds one to it through self, so the function and its table must
    // have been restored together.
    EXPECT_EQ(Loaded("Counter:Next()"), "6");
    EXPECT_EQ(Loaded("Counter:Zero()"), "0");
    EXPECT_EQ(Loaded("Handlers.on('x') .. Handlers.off()"), "onxoff");
    // The function depends on the local `hidden`, whose value its source text does not contain, so
    // it is left out.
    EXPECT_EQ(Loaded("type(UsesUpvalue)"), "nil");
    // A loaded function sees the new state's globals and can be saved again.
    EScr::RunString(loaded, "Factor = 3 function Triple(x) return x * Factor end", "later");
    // The second save starts from functions that were themselves loaded, so their source must
    // still be obtainable in that state.
    EScr::CLuaGlobalsWriter again;
    again.WriteGlobals(loaded);
    EScr::CLuaState* third = EScr::CreateLuaState(nullptr, false);
    EXPECT_TRUE(again.ReadGlobals(third));
    EScr::RunString(third, "R = Double(4) + Triple(2) + Tools.Add(1, 1)", "check");
    lua_getglobal(third, "R");
    // Double(4) is 8, Triple(2) with Factor 3 is 6 and Tools.Add(1, 1) is 2, which makes 16.
    EXPECT_EQ(lua_tonumber(third, -1), 16);
    EScr::CloseLuaState(third);
}

TEST_F(GlobalsTest, DefinitionsAreFoundPastStringsCommentsAndBlocks) {
    // The end of a function has to be found by matching blocks. Here the words `end` and
    // `function` also appear in quotes, long brackets and comments, and the blocks include if,
    // for, repeat and while. Several functions share a line as well, so a line number alone does
    // not identify one.
    Run("function Words(x) local s = 'end' .. \"function\" .. [[end]] -- end\n"
        "  --[==[ function end ]==]\n"
        "  if x then for i = 1, 2 do x = x + i end elseif x == nil then x = 0 else repeat x = 1 until true end\n"
        "  while false do end\n"
        "  return s .. x end\n"
        "function Outer() return function() return 'inner' end end Inner = Outer()\n"
        "A = function() return 'a' end B = function() return 'b' end C = function(n) if n then return 'c' end end");
    // Two hundred functions on a single line, each returning its own number, so picking the wrong
    // one would change the result.
    std::string minified = "Mini = {}";
    for (int i = 0; i < 200; ++i)
        minified += " function Mini.F" + std::to_string(i) + "() return " + std::to_string(i) + " end";
    Run(minified.c_str());
    ASSERT_TRUE(RoundTrip());
    // The loop adds 1 and 2 to x, which starts at 1, so the joined words are followed by 4.
    EXPECT_EQ(Loaded("Words(1)"), "endfunctionend4");
    EXPECT_EQ(Loaded("Inner() .. type(Outer)"), "innerfunction");
    EXPECT_EQ(Loaded("A() .. B() .. C(1)"), "abc");
    EXPECT_EQ(Loaded("Mini.F0() + Mini.F199()"), "199");
}

TEST_F(GlobalsTest, SystemTablesAndNativeFunctionsAreNotSaved) {
    // Logic was registered as a native table, so even the script value Extra in it is left out.
    // MapTable is an ordinary table and is saved, and native functions are dropped wherever they
    // stand.
    Run("Logic.Extra = 1 MapTable = { x = 1 } Printer = print NativeInTable = { f = print }");
    ASSERT_TRUE(RoundTrip());
    EXPECT_EQ(Loaded("tostring(Logic.Extra)"), "nil");
    EXPECT_EQ(Loaded("MapTable.x"), "1");
    EXPECT_EQ(Loaded("type(Printer)"), "nil");
    EXPECT_EQ(Loaded("type(NativeInTable.f)"), "nil");
    // The loaded state has its own string library, which loading leaves intact.
    EXPECT_EQ(Loaded("type(string.format)"), "function");
}

TEST_F(GlobalsTest, EmptyDataLoadsNothing) {
    EScr::CLuaGlobalsWriter reader;
    // Having no data counts as success, not as damage.
    EXPECT_TRUE(reader.ReadGlobals(loaded));
    EXPECT_EQ(lua_gettop(loaded), 0);
}

// Builds files by hand, field by field.
class FileBuilder {
public:
    // A field is a four-byte length in the byte order of the machine, followed by that many bytes.
    // Returning the builder lets calls be chained.
    FileBuilder& Field(const std::string& bytes) {
        uint32_t length = static_cast<uint32_t>(bytes.size());
        data.append(reinterpret_cast<const char*>(&length), 4);
        data += bytes;
        return *this;
    }
    // A number is a field as well, so it takes eight bytes: the length 4 and then the value.
    FileBuilder& U32(uint32_t value) { return Field(std::string(reinterpret_cast<const char*>(&value), 4)); }
    // A function record starts with type 6 and ends with the source text and the key it is stored
    // under.
    FileBuilder& Function(const std::string& text, const std::string& key) {
        return U32(6).Field("crafted").U32(1).Field(text).Field(key);
    }
    // Public so that tests can append raw bytes that break the field layout.
    std::string data;
};

// Puts the bytes straight into the buffer of the reader, as if they had come from a file, and
// returns whether they loaded.
bool Load(lua_State* L, const std::string& bytes) {
    EScr::CLuaGlobalsWriter reader;
    reader.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return reader.ReadGlobals(L);
}

TEST_F(GlobalsTest, CraftedFunctionsCannotRunCode) {
    LogCapture log;
    lua_State* Lb = loaded;
    std::string chunk;
    // Compiles the chunk without running it, so that its binary form can be dumped.
    luaL_loadstring(Lb, "Hacked = true");
    lua_dump(
        Lb,
        [](lua_State*, const void* p, size_t size, void* data) {
            // lua_dump may deliver the chunk in several pieces, so each one is appended; returning
            // 0 tells it to go on.
            static_cast<std::string*>(data)->append(static_cast<const char*>(p), size);
            return 0;
        },
        &chunk);
    // lua_dump leaves the compiled function on the stack.
    lua_pop(Lb, 1);
    FileBuilder file;
    // Only a text that is a single returned function is accepted. The others are a binary chunk, a
    // second expression, a statement before the return, an endless loop and a huge string. The
    // number stored as After shows that reading goes on past the refused ones.
    file.Function(chunk, "Binary")
        .Function("return function() end, (function() Hacked = true end)()", "Extra")
        .Function("Hacked = true return function() end", "Before")
        .Function("while true do end return function() end", "Loop")
        .Function("return function() end, ('x'):rep(2 ^ 30)", "Huge")
        .Function("return function() return 5 end", "Good")
        .U32(3).Field(std::string(8, '\0')).Field("After");
    // Refused functions do not make the load fail; their globals stay nil.
    EXPECT_TRUE(Load(Lb, file.data));
    EXPECT_EQ(Loaded("tostring(Hacked)"), "nil");
    EXPECT_EQ(Loaded("type(Binary) .. type(Extra) .. type(Before) .. type(Loop) .. type(Huge)"), "nilnilnilnilnil");
    EXPECT_EQ(Loaded("Good()"), "5");
    EXPECT_EQ(Loaded("After"), "0");
}

TEST_F(GlobalsTest, DamagedFilesFailWithoutHarm) {
    LogCapture log;
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each entry breaks one rule of the format. The first announces a field of 0x7fffffff bytes
    // and then ends, the second a key of five bytes with two present. The fourth refers to table 3
    // before any table was read. The last gives a number four bytes, where the valid one in the
    // previous test has eight.
    const Case cases[] = {
        {"field longer than the file", FileBuilder().U32(4).data + std::string("\xff\xff\xff\x7f", 4)},
        {"truncated key", FileBuilder().U32(1).U32(1).data + std::string("\x05\0\0\0ab", 6)},
        {"unknown type", FileBuilder().U32(9).U32(0).Field("k").data},
        {"table index from the future", FileBuilder().U32(5).U32(3).U32(0).Field("k").data},
        {"end field at the top", FileBuilder().U32(0).data},
        {"table without its end", FileBuilder().U32(5).U32(0).U32(1).U32(1).Field("x").data},
        {"number of the wrong size", FileBuilder().U32(3).U32(1).Field("k").data},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Load(loaded, c.bytes)) << c.what;
    EXPECT_EQ(lua_gettop(loaded), 0);
    EXPECT_NE(log.Text().find("Script globals are damaged"), std::string::npos);
}

TEST_F(GlobalsTest, WhatCameBeforeDamageStays) {
    LogCapture log;
    FileBuilder file;
    file.U32(1).U32(1).Field("First");
    // Announces a field of four bytes that never follow. Globals are set as they are read and not
    // taken back, so First survives the failure.
    file.data += std::string("\x04\0\0\0", 4);
    EXPECT_FALSE(Load(loaded, file.data));
    EXPECT_EQ(Loaded("tostring(First)"), "true");
}

TEST_F(GlobalsTest, FuzzedFilesNeverCrash) {
    Run("A = { 1, 2, { x = 'y' } } B = A function F(a) return a end S = 'text'");
    EScr::CLuaGlobalsWriter writer;
    writer.WriteGlobals(L);
    std::string good(reinterpret_cast<const char*>(writer.GetBuffer()), writer.GetSize());
    // A fixed seed gives the same sequence of changes in every run, so a failing round can be
    // repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::string bytes = good;
        int flips = 1 + static_cast<int>(random() % 4);
        // Changes one to four bytes; every third round also cuts the data, possibly down to
        // nothing.
        for (int i = 0; i < flips; ++i)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        if (round % 3 == 0)
            bytes.resize(random() % bytes.size());
        EScr::CLuaState* target = EScr::CreateLuaState(nullptr, false);
        // The result is ignored, because some changes still leave loadable data. What counts is
        // that the call returns and leaves the stack empty.
        Load(target, bytes);
        EXPECT_EQ(lua_gettop(target), 0);
        EScr::CloseLuaState(target);
    }
}

TEST_F(GlobalsTest, DeepNestingIsBounded) {
    LogCapture log;
    // Builds a chain of 5000 nested tables. Saving stops at some depth and logs it, yet the save
    // still succeeds: the upper levels and the unrelated Shallow come back.
    Run("Deep = {} local t = Deep for i = 1, 5000 do t.next = {} t = t.next end Shallow = 1");
    ASSERT_TRUE(RoundTrip());
    EXPECT_EQ(Loaded("Shallow"), "1");
    EXPECT_EQ(Loaded("type(Deep.next.next)"), "table");
    EXPECT_NE(log.Text().find("were not saved"), std::string::npos);
}

}  // namespace
