#include "WidgetFixture.h"

#include "core/ClassFactory.h"

// The test widgets, made by class name from the test projects.
QN_REGISTER_CLASS(GuiTest::CTestWidget);
QN_REGISTER_CLASS(GuiTest::CCapturingTestWidget);
