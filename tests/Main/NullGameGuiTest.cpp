#include "Main/GameModes/NullGameGui.h"
#include "core/Event.h"

#include <gtest/gtest.h>

namespace {

class CSink : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent&) override { ++posted; }
    int posted = 0;
};

// The stand-in keeps the game's GUI interface while a game runs and lets it go at the end.
TEST(NullGameGui, KeepsTheLogicInterfaceWhileAGameRuns) {
    Framework::CNullGameGui gui;
    CSink sink;
    int logicInterface = 0;
    EXPECT_FALSE(gui.IsInitialised());
    gui.Init(&sink, &logicInterface, nullptr);
    EXPECT_TRUE(gui.IsInitialised());
    EXPECT_EQ(gui.GetLogicInterface(), &logicInterface);
    gui.PostEvent(QN::CEvent(0x70007));
    gui.Update(0.1f);
    gui.Render(0.1f);
    EXPECT_EQ(sink.posted, 0);
    gui.Shutdown();
    EXPECT_FALSE(gui.IsInitialised());
    EXPECT_EQ(gui.GetLogicInterface(), nullptr);
}

}  // namespace
