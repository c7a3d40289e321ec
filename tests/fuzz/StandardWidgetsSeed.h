/*
 * Builds a small widget tree in memory, a project with one container screen that holds the other
 * widgets as direct children, and serializes it through a memory stream into a string. Tooltip
 * targets and the current root are given as widget IDs, so a widget must be created before another
 * one can refer to it.
 */
#pragma once

#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "core/XmlSerializer.h"
#include "gui/engine/ButtonWidget.h"
#include "gui/engine/ContainerWidget.h"
#include "gui/engine/CustomWidget.h"
#include "gui/engine/GfxButtonWidget.h"
#include "gui/engine/ProgressBarWidget.h"
#include "gui/engine/ProjectWidget.h"
#include "gui/engine/PureTooltipWidget.h"
#include "gui/engine/StaticTextWidget.h"
#include "gui/engine/TextButtonWidget.h"

#include <string>

namespace QnFuzz {

// A screen project with one widget of every standard class and their
// helpers filled in, as the XML object writer writes it. Needs the GUI
// engine (its widget manager names the widgets).
inline std::string StandardWidgetsProject() {
    EGUIX::CProjectWidget project;
    project.SetName("Project");
    project.SetRectangle(EGUIX::CProjectWidget::FullScreen);
    auto* screen = new EGUIX::CContainerWidget();
    screen->SetName("Menu");
    project.AddChild(screen);
    // Names, places and attaches a widget to the screen; its class-specific fields are filled in
    // before the call.
    auto add = [screen](EGUIX::CBaseWidget* widget, const char* name, float x, float y, float w, float h) {
        widget->SetName(name);
        widget->SetPositionAndSize(x, y, w, h);
        screen->AddChild(widget);
    };
    // Built first because the start button and the area below both take its ID as their tooltip
    // target.
    auto* tip = new EGUIX::CStaticTextWidget();
    tip->SetText("first\nsecond@crthird", true);
    tip->SetLinesToPrint(1, -1);
    tip->GetStringHelper()->frameDistance = 3005;
    tip->UpdateFunction().SetCommand("XGUIEng.SetText(XGUIEng.GetCurrentWidgetID(), 1)");
    add(tip, "Tip", 0, 700, 1024, 60);
    auto* start = new EGUIX::CTextButtonWidget();
    start->SetText("Start", true);
    start->ButtonHelper().ShortCut().SetRawString("S", true);
    start->ButtonHelper().Action().SetCommand("Framework.StartMap()");
    start->ToolTipHelper().Text().SetRawString("Starts the map", true);
    start->ToolTipHelper().SetTarget(tip->GetID(), true);
    // The first component rises by 40 per material, so each material gets a colour of its own:
    // index 2 gets 80, 100, 200, 255.
    for (int32_t i = 0; i < EGUIX::CButtonMaterials::Count; ++i)
        start->SetMaterialColor(i, 40 * i, 100, 200, 255);
    add(start, "Start", 400, 300, 200, 40);
    auto* icon = new EGUIX::CGfxButtonWidget();
    icon->ButtonHelper().SetDisabled(true);
    icon->SetMaterialColor(EGUIX::CGfxButtonWidget::IconMaterialIndex, 255, 0, 0, 128);
    add(icon, "Icon", 400, 360, 40, 40);
    auto* bar = new EGUIX::CProgressBarWidget();
    bar->SetValues(30, 60);
    add(bar, "Bar", 400, 420, 200, 20);
    auto* area = new EGUIX::CPureTooltipWidget();
    // Uses a text key and a false target flag where the start button uses a raw string and true,
    // so the output holds both forms.
    area->ToolTipHelper().Text().SetKey("Menu/Area");
    area->ToolTipHelper().SetTarget(tip->GetID(), false);
    add(area, "Area", 0, 0, 100, 100);
    auto* custom = new EGUIX::CCustomWidget();
    custom->SetCustomClassName("EGUIX::CNoSuchCustomWidget");
    add(custom, "Custom", 600, 600, 100, 30);
    auto* back = new EGUIX::CStaticWidget();
    back->SetMaterialColor(0, 10, 20, 30, 255);
    add(back, "Back", 0, 0, 1024, 768);
    project.SetCurrentRootWidget(screen->GetID());
    QN::TReleasePtr<QN::CXmlSerializer> serializer(QN::CXmlSerializer::Create(false));
    QN::CMemoryStream stream;
    serializer->Serialize(&stream, &project);
    std::string bytes(stream.GetSize(), '\0');
    // Serialize wrote through this stream, so it is rewound for the copy to begin at the first
    // byte.
    stream.SetPosition(0);
    // With nothing written the read is skipped and an empty string is returned.
    if (!bytes.empty())
        stream.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

}  // namespace QnFuzz
