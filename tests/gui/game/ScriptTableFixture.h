#pragma once

#include "GuiGameFixture.h"

#include "gui/game/scripting/GDScripting.h"

#include "core/BinarySerializer.h"
#include "core/Event.h"
#include "core/EventRecord.h"
#include "core/MemoryStream.h"

#include <memory>
#include <string>
#include <vector>

namespace GuiGameTest {

// A copy of an event made as command queues make it: written by its field
// table and read back as a fresh object. Null for a class without a table.
inline std::unique_ptr<QN::CEvent> CopyEvent(const QN::CEvent& event) {
    std::unique_ptr<QN::CBinarySerializer, void (*)(QN::CBinarySerializer*)> serializer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::FixedLayout, QN::IBinarySerializer::ReferenceCopies),
        [](QN::CBinarySerializer* s) { s->Release(); });
    QN::CMemoryStream stream;
    QN::CSenderEventRecord written{event.GetSender(), const_cast<QN::CEvent*>(&event)};
    serializer->SerializeStruct(&stream, &written, QN::SenderEventRecordTable(), 0);
    stream.SetPosition(0);
    QN::CSenderEventRecord read;
    if (!serializer->DeserializeStruct(&stream, &read, QN::SenderEventRecordTable()))
        return nullptr;
    return std::unique_ptr<QN::CEvent>(read.event);
}

// Keeps a whole copy of every command posted.
class CCopyingSink final : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override { posted.push_back(CopyEvent(event)); }
    std::vector<std::unique_ptr<QN::CEvent>> posted;
};

// The running game GUI of the GUI tests with the table "GUI" in its script
// state (the game's functions and the statistics window's) and a sink that
// keeps whole copies of the commands.
class CScriptTableTest : public CGuiGameTest {
protected:
    void SetUp() override {
        CGuiGameTest::SetUp();
        CGDScripting game(L);
        CGGUIStaticScripting menu(L);
        manager->SetInterfaces(Record(&copies));
    }

    GGUI::SInitRecord Record(QN::IPostEvent* sink) {
        GGUI::SInitRecord record;
        record.engineInterface = &logic;
        record.commandSink = sink;
        record.guiInterface = &logic;
        record.scriptState = L;
        return record;
    }

    // Runs a chunk; answers its error text, empty when it ran.
    std::string Run(const std::string& chunk) {
        if (luaL_dostring(L, chunk.c_str()) == 0)
            return std::string();
        std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        return error;
    }
    // The numbers a call answers.
    std::vector<double> Results(const std::string& call) {
        const int top = lua_gettop(L);
        EXPECT_EQ(luaL_dostring(L, ("return " + call).c_str()), 0) << call;
        std::vector<double> values;
        for (int i = top + 1; i <= lua_gettop(L); ++i)
            values.push_back(lua_tonumber(L, i));
        lua_settop(L, top);
        return values;
    }

    CCopyingSink copies;
};

}  // namespace GuiGameTest
