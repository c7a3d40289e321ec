// The script table "XGUIEng": the GUI's widgets as the menu and game
// scripts see them. Widgets are given by id or by name; rows that find no
// widget, or one without the class or interface they need, do nothing and
// answer their default. Flags are numbers (a Lua boolean reads as 0).
#include "gui/engine/XGUIEng.h"

#include "core/Exception.h"
#include "core/FileStreamEx.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "core/PathFunctions.h"
#include "core/PlatformUtils.h"
#include "core/StringTable.h"
#include "gui/engine/ButtonWidget.h"
#include "gui/engine/ContainerWidget.h"
#include "gui/engine/CustomWidget.h"
#include "gui/engine/CustomWidgetControls.h"
#include "gui/engine/EventManager.h"
#include "gui/engine/GfxButtonWidget.h"
#include "gui/engine/GuiEvents.h"
#include "gui/engine/ICustomWidget.h"
#include "gui/engine/LuaHelper.h"
#include "gui/engine/ProgressBarWidget.h"
#include "gui/engine/ProjectWidget.h"
#include "gui/engine/WidgetGroupManager.h"
#include "gui/engine/WidgetManager.h"
#include "script/LuaCompat.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace EGUIX {

namespace {

// Texts read by SetTextFromFile are at most this long.
constexpr uint32_t MaxTextFileBytes = 64 * 1024;

// Arguments and results.

uint32_t WidgetIdArg(lua_State* L, int index) {
    // lua_isnumber also accepts a string that reads as a number, so "12" is taken as the id 12 and
    // never looked up as a name. The id is not checked here; that is left to GetWidget.
    if (lua_isnumber(L, index))
        return static_cast<uint32_t>(EScr::LuaGetInt(L, index));
    const CWidgetManager* manager = CWidgetManager::GetInstance();
    const char* name = EScr::LuaGetString(L, index);
    return manager && name ? manager->GetWidgetID(name) : 0;
}

// Resolves the argument to an id first and then to the widget, so names and numbers end in the
// same check: an unknown name gives 0, and a number without a registered widget gives null.
// Callers have to test the result.
CBaseWidget* WidgetArg(lua_State* L, int index) {
    CWidgetManager* manager = CWidgetManager::GetInstance();
    const uint32_t id = WidgetIdArg(L, index);
    return manager && id ? manager->GetWidget(id) : nullptr;
}

template <class T>
T* InterfaceArg(lua_State* L, int index) {
    // The static_cast checks nothing by itself, so the identifier asked for and the type cast to
    // must belong together; taking both from T keeps them in step.
    CBaseWidget* widget = WidgetArg(L, index);
    return widget ? static_cast<T*>(widget->CastToIdentifier(T::InterfaceId)) : nullptr;
}

template <class T>
T* ClassArg(lua_State* L, int index) {
    return QN::CastByClassId<T>(WidgetArg(L, index));
}

CButtonWidget* ButtonArg(lua_State* L, int index) {
    // Asks the widget for the button class by identifier, so any widget class that answers to that
    // identifier can be used by the button rows.
    CBaseWidget* widget = WidgetArg(L, index);
    return widget ? static_cast<CButtonWidget*>(widget->CastToIdentifier(CButtonWidget::ClassId)) : nullptr;
}

// The interface of the object a custom widget hosts; null without one.
template <class T>
T* HostedArg(lua_State* L, int index) {
    // Goes two steps: the widget must be a custom widget, and the object inside it must offer the
    // interface. The custom widget itself is not asked for T.
    const CCustomWidget* custom = ClassArg<CCustomWidget>(L, index);
    QN::IObject* hosted = custom ? custom->GetHostedObject() : nullptr;
    return hosted ? static_cast<T*>(hosted->CastToIdentifier(T::InterfaceId)) : nullptr;
}

bool FlagArg(lua_State* L, int index) {
    return EScr::LuaGetInt(L, index) != 0;
}

// A flag that counts as set when the argument is missing.
bool OptionalFlagArg(lua_State* L, int index) {
    // Only a missing or nil argument gets the default. AddRawTextAtEnd(w, "x") therefore adds
    // UTF-8, while a third argument of 0 means Latin-1, and so does a Lua boolean, which reads as
    // 0.
    return lua_isnoneornil(L, index) || FlagArg(L, index);
}

// Positions and sizes from scripts pass through an int, so they reach the widget as whole numbers.
float IntAsFloatArg(lua_State* L, int index) {
    return static_cast<float>(EScr::LuaGetInt(L, index));
}

// The 1 returned is the number of results Lua is to take from the stack, not the flag; this lets a
// row end with `return PushFlag(...)`. PushInt works the same way.
int PushFlag(lua_State* L, bool flag) {
    EScr::LuaPushInt(L, flag ? 1 : 0);
    return 1;
}

int PushInt(lua_State* L, int32_t value) {
    EScr::LuaPushInt(L, value);
    return 1;
}

CProjectWidget* ProjectArg(lua_State* L, int index) {
    return ClassArg<CProjectWidget>(L, index);
}

// Makes a negative size positive by moving the position by it.
void Normalise(float& position, float& size) {
    // The area covered stays the same: position 100 with size -30 becomes position 70 with size
    // 30.
    if (size < 0.0f) {
        position += size;
        size = -size;
    }
}

// Shared end of the three placing rows. The numbers come in by value, so they may be changed here
// and do not depend on the widget's own rectangle while it is being set. A null widget answers 0,
// as does a change the widget refuses.
int Resize(lua_State* L, CBaseWidget* widget, float x, float y, float w, float h) {
    Normalise(x, w);
    Normalise(y, h);
    return PushFlag(L, widget && widget->SetPositionAndSize(x, y, w, h));
}

// Rows: finding and placing widgets.

int IsWidgetExisting(lua_State* L) {
    // Each row of this table sets the floating-point mode first, before it reads its arguments; a
    // new row should keep to that.
    QN::SetFloatingPointMode();
    const CWidgetManager* manager = CWidgetManager::GetInstance();
    // The argument is used as a name only. WidgetIdArg is not involved, so passing an id here does
    // not look that id up.
    const char* name = EScr::LuaGetString(L, 1);
    return PushFlag(L, manager && name && manager->GetWidgetID(name) != 0);
}

int GetWidgetID(lua_State* L) {
    QN::SetFloatingPointMode();
    const CWidgetManager* manager = CWidgetManager::GetInstance();
    // Takes a name only, like IsWidgetExisting. The answer is 0 as well for a name that is in the
    // table while no widget is registered under it.
    const char* name = EScr::LuaGetString(L, 1);
    return PushInt(L, static_cast<int32_t>(manager && name ? manager->GetWidgetID(name) : 0));
}

int ShowWidget(lua_State* L) {
    QN::SetFloatingPointMode();
    if (CBaseWidget* widget = WidgetArg(L, 1))
        widget->SetShown(FlagArg(L, 2));
    return 0;
}

int IsWidgetShown(lua_State* L) {
    QN::SetFloatingPointMode();
    const CBaseWidget* widget = WidgetArg(L, 1);
    return PushFlag(L, widget && widget->IsShown());
}

int ShowAllSubWidgets(lua_State* L) {
    QN::SetFloatingPointMode();
    CBaseWidget* widget = WidgetArg(L, 1);
    auto* container =
        widget ? static_cast<CContainerWidget*>(widget->CastToIdentifier(CContainerWidget::ClassId)) : nullptr;
    if (!container)
        return 0;
    const bool shown = FlagArg(L, 2);
    // A copy: showing a child may change the list.
    const std::vector<CBaseWidget*> children = container->GetChildren();
    CWidgetManager* manager = CWidgetManager::GetInstance();
    for (CBaseWidget* child : children) {
        const uint32_t id = child->GetID();
        // Only children registered under their own id are changed; one without an id, or whose
        // slot holds another widget, keeps its state.
        if (manager && id && manager->GetWidget(id) == child)
            child->SetShown(shown);
    }
    return 0;
}

int SetWidgetPosition(lua_State* L) {
    QN::SetFloatingPointMode();
    CBaseWidget* widget = WidgetArg(L, 1);
    if (!widget)
        return PushFlag(L, false);
    // The size is taken over from the widget unchanged and only the position comes from the
    // script.
    const CRectangle& r = widget->GetRectangle();
    return Resize(L, widget, IntAsFloatArg(L, 2), IntAsFloatArg(L, 3), r.w, r.h);
}

int SetWidgetSize(lua_State* L) {
    QN::SetFloatingPointMode();
    CBaseWidget* widget = WidgetArg(L, 1);
    if (!widget)
        return PushFlag(L, false);
    // A negative size also moves the widget: at x 50 a width of -20 gives x 30 and width 20.
    const CRectangle& r = widget->GetRectangle();
    return Resize(L, widget, r.x, r.y, IntAsFloatArg(L, 2), IntAsFloatArg(L, 3));
}

int SetWidgetPositionAndSize(lua_State* L) {
    QN::SetFloatingPointMode();
    // No test for a missing widget is needed here because Resize makes it.
    return Resize(L, WidgetArg(L, 1), IntAsFloatArg(L, 2), IntAsFloatArg(L, 3), IntAsFloatArg(L, 4),
                  IntAsFloatArg(L, 5));
}

// Answers the id the widget has after the rename: 0 when the name was taken
// (the widget then has no id) or the widget was not found.
int SetWidgetName(lua_State* L) {
    QN::SetFloatingPointMode();
    CBaseWidget* widget = WidgetArg(L, 1);
    if (!widget)
        return PushInt(L, 0);
    widget->SetName(EScr::LuaGetString(L, 2));
    return PushInt(L, static_cast<int32_t>(widget->GetID()));
}

int GetWidgetsMotherID(lua_State* L) {
    QN::SetFloatingPointMode();
    const CBaseWidget* widget = WidgetArg(L, 1);
    // 0 stands both for a widget that was not found and for one whose mother id is 0.
    return PushInt(L, widget ? static_cast<int32_t>(widget->GetMotherID()) : 0);
}

// Rows: buttons.

int DisableButton(lua_State* L) {
    QN::SetFloatingPointMode();
    if (CButtonWidget* button = ButtonArg(L, 1))
        button->ButtonHelper().SetDisabled(FlagArg(L, 2));
    return 0;
}

int IsButtonDisabled(lua_State* L) {
    QN::SetFloatingPointMode();
    CButtonWidget* button = ButtonArg(L, 1);
    // A widget that is no button answers 0, just as an enabled button does, so a script cannot
    // tell the two apart by this answer.
    return PushFlag(L, button && button->ButtonHelper().IsDisabled());
}

int IsButtonHighLighted(lua_State* L) {
    QN::SetFloatingPointMode();
    CButtonWidget* button = ButtonArg(L, 1);
    // As with IsButtonDisabled, 0 covers both a button without highlight and an argument that
    // leads to no button.
    return PushFlag(L, button && button->ButtonHelper().IsHighLighted());
}

int HighLightButton(lua_State* L) {
    QN::SetFloatingPointMode();
    if (CButtonWidget* button = ButtonArg(L, 1))
        button->ButtonHelper().SetHighLighted(FlagArg(L, 2));
    return 0;
}

// Rows: texts.

int SetText(lua_State* L) {
    QN::SetFloatingPointMode();
    ITextAccess* text = InterfaceArg<ITextAccess>(L, 1);
    if (!text)
        return 0;
    // lua_type looks at the real type, where lua_isnumber would also accept numeric strings. The
    // string "007" thus stays "007", while the number 7 is written out as "7".
    if (lua_type(L, 2) == LUA_TNUMBER) {
        // The longest 32-bit number, "-2147483648", takes 11 characters and the closing zero, so
        // 16 bytes are enough.
        char number[16];
        std::snprintf(number, sizeof number, "%d", EScr::LuaGetInt(L, 2));
        text->SetText(number, true);
    } else {
        text->SetText(EScr::LuaGetString(L, 2), true);
    }
    return 0;
}

// Reads a text file of the data; false (logged) when the path leaves the
// data, the file is missing, unreadable or too long.
bool ReadDataText(const char* path, std::string& text) {
    // The path is checked before anything is opened. In the log lines "%.200s" cuts off long
    // paths, and a null path is shown as empty text.
    if (!QN::IsRelativeDataPath(path)) {
        QN::Log("XGUIEng.SetTextFromFile: \"%.200s\" is no path within the data.\n", path ? path : "");
        return false;
    }
    try {
        QN::CFileStreamEx file;
        if (!file.Open(path, QN::OpenMode::ReadExistingSilent)) {
            QN::Log("XGUIEng.SetTextFromFile: \"%.200s\" is missing.\n", path);
            return false;
        }
        const uint32_t size = file.GetSize();
        // Checked before the buffer is sized, so a large file costs no memory: 65536 bytes are
        // still accepted, 65537 are not.
        if (size > MaxTextFileBytes) {
            QN::Log("XGUIEng.SetTextFromFile: \"%.200s\" is longer than %u bytes.\n", path, MaxTextFileBytes);
            return false;
        }
        text.resize(size);
        // An empty file skips the read and counts as success, so it sets the widget's text to an
        // empty string. A read that delivers fewer bytes than the file's size is a failure; the
        // buffer may then hold partial data, which the caller must not use.
        if (size && file.Read(text.data(), size) != size) {
            QN::Log("XGUIEng.SetTextFromFile: \"%.200s\" could not be read.\n", path);
            return false;
        }
    } catch (const QN::CException&) {
        // An exception of the engine's own type ends here as a log line and a false answer, so it
        // does not travel on through the Lua call that runs the row.
        QN::Log("XGUIEng.SetTextFromFile: \"%.200s\" could not be read.\n", path);
        return false;
    }
    return true;
}

int SetTextFromFile(lua_State* L) {
    QN::SetFloatingPointMode();
    ITextAccess* access = InterfaceArg<ITextAccess>(L, 1);
    if (!access)
        return 0;
    // Read as a boolean, unlike the flags of the other rows, and without the default of
    // OptionalFlagArg.
    const bool isUtf8 = EScr::LuaGetBool(L, 3);
    std::string text;
    // The widget's text is replaced only after the whole file was read; on failure the old text
    // stays. It is handed over as a C string, so a zero byte in the file ends it.
    if (ReadDataText(EScr::LuaGetString(L, 2), text))
        access->SetText(text.c_str(), isUtf8);
    return 0;
}

int SetTextKeyName(lua_State* L) {
    QN::SetFloatingPointMode();
    // The argument is a key into the string tables, not the text to show; by the rule of
    // ITextAccess setting it clears a raw text set before.
    if (ITextAccess* text = InterfaceArg<ITextAccess>(L, 1))
        text->SetTextKey(EScr::LuaGetString(L, 2));
    return 0;
}

int SetTextByValue(lua_State* L) {
    QN::SetFloatingPointMode();
    ITextAccess* text = InterfaceArg<ITextAccess>(L, 1);
    if (!text)
        return 0;
    // Room for the prefix "@ra ", up to 11 characters of number and the closing zero, 16 bytes in
    // all.
    char number[24];
    // The third argument chooses the prefix: the value 50 gives "@ra 50" when it is set and "50"
    // when it is 0.
    std::snprintf(number, sizeof number, FlagArg(L, 3) ? "@ra %d" : "%d", EScr::LuaGetInt(L, 2));
    text->SetText(number, true);
    return 0;
}

int AddRawTextAtEnd(lua_State* L) {
    QN::SetFloatingPointMode();
    // Without a third argument the text is taken as UTF-8.
    if (ITextAccess* text = InterfaceArg<ITextAccess>(L, 1))
        text->AddRawTextAtEnd(EScr::LuaGetString(L, 2), OptionalFlagArg(L, 3));
    return 0;
}

int InsertRawTextInFront(lua_State* L) {
    QN::SetFloatingPointMode();
    // Same default as AddRawTextAtEnd: UTF-8 unless the script passes a flag that reads as 0.
    if (ITextAccess* text = InterfaceArg<ITextAccess>(L, 1))
        text->InsertRawTextInFront(EScr::LuaGetString(L, 2), OptionalFlagArg(L, 3));
    return 0;
}

int LimitTextLines(lua_State* L) {
    QN::SetFloatingPointMode();
    // The third argument is the `fromEnd` flag. The answer of LimitLines is dropped, so a script
    // does not learn whether the text was changed.
    if (ITextAccess* text = InterfaceArg<ITextAccess>(L, 1))
        text->LimitLines(EScr::LuaGetInt(L, 2), FlagArg(L, 3));
    return 0;
}

int SetLinesToPrint(lua_State* L) {
    QN::SetFloatingPointMode();
    // A widget that draws its whole text answers false and ignores the numbers; the row drops that
    // answer, so the script sees no difference.
    if (ITextAccess* text = InterfaceArg<ITextAccess>(L, 1))
        text->SetLinesToPrint(EScr::LuaGetInt(L, 2), EScr::LuaGetInt(L, 3));
    return 0;
}

int GetText(lua_State* L) {
    QN::SetFloatingPointMode();
    ITextAccess* access = InterfaceArg<ITextAccess>(L, 1);
    const char* text = access ? access->GetText() : nullptr;
    // The script gets a string in every case: a widget not found, one without text access and one
    // without text all give "".
    EScr::LuaPushString(L, text ? text : "");
    return 1;
}

// Rows: materials and progress bars.

int SetMaterialTexture(lua_State* L) {
    QN::SetFloatingPointMode();
    IMaterialAccess* materials = InterfaceArg<IMaterialAccess>(L, 1);
    if (!materials)
        return 0;
    // The number 0 means "no texture" and is passed on as null. Only a real number counts: the
    // string "0" is treated as a file name.
    const bool none = lua_type(L, 3) == LUA_TNUMBER && lua_tonumber(L, 3) == 0;
    materials->SetMaterialTexture(EScr::LuaGetInt(L, 2), none ? nullptr : EScr::LuaGetString(L, 3));
    return 0;
}

int SetMaterialColor(lua_State* L) {
    QN::SetFloatingPointMode();
    if (IMaterialAccess* materials = InterfaceArg<IMaterialAccess>(L, 1))
        materials->SetMaterialColor(EScr::LuaGetInt(L, 2), EScr::LuaGetInt(L, 3), EScr::LuaGetInt(L, 4),
                                    EScr::LuaGetInt(L, 5), EScr::LuaGetInt(L, 6));
    return 0;
}

int TransferMaterials(lua_State* L) {
    QN::SetFloatingPointMode();
    // Both arguments must be of the graphic button class, because the indices copied below are
    // those of its materials.
    CGfxButtonWidget* source = ClassArg<CGfxButtonWidget>(L, 1);
    CGfxButtonWidget* destination = ClassArg<CGfxButtonWidget>(L, 2);
    if (!source || !destination)
        return 0;
    // Copies the materials' contents, not the pointers, so each button keeps its own material
    // objects. GetMaterial answers null for an index a widget has not, and the result is used
    // untested, so this list may only name indices that each CGfxButtonWidget has.
    for (int32_t index : {0, 1, 2, 3, 4, CGfxButtonWidget::IconMaterialIndex})
        *destination->GetMaterial(index) = *source->GetMaterial(index);
    return 0;
}

int SetProgressBarValues(lua_State* L) {
    QN::SetFloatingPointMode();
    // The two values are read as floats, so fractions are kept here, unlike in the placing rows.
    if (CProgressBarWidget* bar = ClassArg<CProgressBarWidget>(L, 1))
        bar->SetValues(EScr::LuaGetFloat(L, 2), EScr::LuaGetFloat(L, 3));
    return 0;
}

// Rows: projects, groups, string tables and the running function.

int UnHighLightGroup(lua_State* L) {
    QN::SetFloatingPointMode();
    CProjectWidget* project = ProjectArg(L, 1);
    CWidgetGroupManager* groups = CWidgetGroupManager::GetInstance();
    const char* name = EScr::LuaGetString(L, 2);
    // GetIDByName only looks up and enters nothing, so a mistyped group name gives 0 and no event
    // is sent.
    const uint32_t group = groups && name ? groups->GetNameTable().GetIDByName(name) : 0;
    // The event is delivered to the one project given, so groups of the same name in other
    // projects are not addressed.
    if (project && group)
        CEventManager::DeliverToProject(project, CGroupEvent(group));
    return 0;
}

int GetStringTableText(lua_State* L) {
    QN::SetFloatingPointMode();
    // The EGUIX:: prefix is needed: within the unnamed namespace the plain name would find this
    // row instead of the string table function.
    const char* text = EGUIX::GetStringTableText(EScr::LuaGetString(L, 1));
    // Returns no result for an unknown key, which a script sees as nil; the GetText row answers ""
    // instead.
    if (!text)
        return 0;
    EScr::LuaPushString(L, text);
    return 1;
}

int GetCurrentWidgetID(lua_State* L) {
    QN::SetFloatingPointMode();
    const CLuaHelper* helper = CLuaHelper::GetInstance();
    // 0 when there is no Lua helper to ask.
    return PushInt(L, helper ? static_cast<int32_t>(helper->GetCurrentWidgetID()) : 0);
}

int DoManualButtonUpdate(lua_State* L) {
    QN::SetFloatingPointMode();
    // Where a widget handles the event with RunUpdateFunction, this runs its update function only
    // if the update is marked manual; the others wait for the per-frame update.
    if (CProjectWidget* project = ProjectArg(L, 1))
        CEventManager::DeliverToProject(project, QN::CEvent(EventManualUpdate));
    return 0;
}

// Rows: user variables and the engine's custom widgets.

int SetBaseWidgetUserVariable(lua_State* L) {
    QN::SetFloatingPointMode();
    CBaseWidget* widget = WidgetArg(L, 1);
    const int32_t index = EScr::LuaGetInt(L, 2);
    // A widget has the user variables 0 and 1 as far as scripts are concerned. The index is tested
    // before the call, so any other one changes nothing.
    if (widget && (index == 0 || index == 1))
        widget->SetUserVariable(index, EScr::LuaGetInt(L, 3));
    return 0;
}

int GetBaseWidgetUserVariable(lua_State* L) {
    QN::SetFloatingPointMode();
    const CBaseWidget* widget = WidgetArg(L, 1);
    const int32_t index = EScr::LuaGetInt(L, 2);
    // An index other than 0 or 1 answers 0, which looks the same as a variable holding 0.
    return PushInt(L, widget && (index == 0 || index == 1) ? widget->GetUserVariable(index) : 0);
}

int SetCustomWidgetInterfaceVariable(lua_State* L) {
    QN::SetFloatingPointMode();
    const CCustomWidget* custom = ClassArg<CCustomWidget>(L, 1);
    // Uses the custom widget's object directly as an ICustomWidget, where the rows below ask the
    // hosted object for a special interface. The index is not limited here as it is for the base
    // widget's variables.
    if (ICustomWidget* object = custom ? custom->GetObject() : nullptr)
        object->SetIntegerUserVariable(EScr::LuaGetInt(L, 2), EScr::LuaGetInt(L, 3));
    return 0;
}

int SetStringInputCustomWidgetString(lua_State* L) {
    QN::SetFloatingPointMode();
    if (IStringInputControl* input = HostedArg<IStringInputControl>(L, 1))
        input->SetText(EScr::LuaGetString(L, 2));
    return 0;
}

int GetStringInputCustomWidgetString(lua_State* L) {
    QN::SetFloatingPointMode();
    IStringInputControl* input = HostedArg<IStringInputControl>(L, 1);
    const char* text = input ? input->GetText(false) : nullptr;
    // No text, or no string input in the widget, gives no result at all, so a script has to expect
    // nil here.
    if (!text)
        return 0;
    EScr::LuaPushString(L, text);
    return 1;
}

int GetCustomScrollBarSliderValue(lua_State* L) {
    QN::SetFloatingPointMode();
    const IScrollBarControl* bar = HostedArg<IScrollBarControl>(L, 1);
    // 0 can be the slider's value or mean that the widget hosts no scroll bar.
    return PushInt(L, bar ? bar->GetValue() : 0);
}

int SetCustomScrollBarSliderValue(lua_State* L) {
    QN::SetFloatingPointMode();
    // SetValue wants the widget's id besides the value, so the first argument is resolved a second
    // time, now only as far as the id; this works for a name too.
    if (IScrollBarControl* bar = HostedArg<IScrollBarControl>(L, 1))
        bar->SetValue(EScr::LuaGetInt(L, 2), false, WidgetIdArg(L, 1));
    return 0;
}

int StartVideoPlayback(lua_State* L) {
    QN::SetFloatingPointMode();
    // Nothing comes back to the script, so it cannot see from this row whether the widget hosts a
    // video control.
    if (IVideoPlaybackControl* video = HostedArg<IVideoPlaybackControl>(L, 1))
        video->Start(EScr::LuaGetString(L, 2), EScr::LuaGetInt(L, 3));
    return 0;
}

int StopVideoPlayback(lua_State* L) {
    QN::SetFloatingPointMode();
    if (IVideoPlaybackControl* video = HostedArg<IVideoPlaybackControl>(L, 1))
        video->Stop();
    return 0;
}

// Rows: input and time.

int IsModifierPressed(lua_State* L) {
    QN::SetFloatingPointMode();
    const CEventManager* events = CEventManager::GetInstance();
    // Without an event manager no modifier counts as pressed.
    return PushFlag(L, events && events->IsModifierPressed(static_cast<uint32_t>(EScr::LuaGetInt(L, 1))));
}

// 0 to n from the time in milliseconds; n <= 0 answers 0 (n + 1 would be 0 for -1).
int GetRandom(lua_State* L) {
    QN::SetFloatingPointMode();
    // Held in 64 bits so that n + 1 cannot overflow, even for the largest 32-bit n.
    const int64_t n = EScr::LuaGetInt(L, 1);
    if (n <= 0)
        return PushInt(L, 0);
    const auto milliseconds = static_cast<int64_t>(std::floor(QN::GetTimeSeconds() * 1000.0));
    // With n = 3 and a time of 12345 ms the answer is 12345 % 4 = 1. Calls with the same n within
    // one millisecond get the same answer, so a loop does not yield a series of different numbers.
    return PushInt(L, static_cast<int32_t>(milliseconds % (n + 1)));
}

int GetSystemTime(lua_State* L) {
    QN::SetFloatingPointMode();
    // Narrowed to a float before it is pushed, so the steps grow with the time: between 131072 and
    // 262144 seconds neighbouring values lie 1/64 second apart.
    EScr::LuaPushDouble(L, static_cast<float>(QN::GetTimeSeconds()));
    return 1;
}

int SetTextColor(lua_State* L) {
    QN::SetFloatingPointMode();
    // Takes no alpha, unlike SetMaterialColor; the text becomes fully opaque.
    if (ITextAccess* text = InterfaceArg<ITextAccess>(L, 1))
        text->SetTextColor(EScr::LuaGetInt(L, 2), EScr::LuaGetInt(L, 3), EScr::LuaGetInt(L, 4));
    return 0;
}

int SetToolTipTextKeyName(lua_State* L) {
    QN::SetFloatingPointMode();
    // Like SetTextKeyName this takes a key, not a text, and it works on buttons only.
    if (CButtonWidget* button = ButtonArg(L, 1))
        button->ToolTipHelper().SetToolTipTextKey(EScr::LuaGetString(L, 2));
    return 0;
}

using EScr::CLuaFunctionEntry;

// Linked in this order, each at the front of the list.
CLuaFunctionEntry g_rows[] = {
    {GetXGUIEngFunctionList(), XGUIEngTable, "IsWidgetExisting", &IsWidgetExisting},
    {GetXGUIEngFunctionList(), XGUIEngTable, "GetWidgetID", &GetWidgetID},
    {GetXGUIEngFunctionList(), XGUIEngTable, "ShowWidget", &ShowWidget},
    {GetXGUIEngFunctionList(), XGUIEngTable, "IsWidgetShown", &IsWidgetShown},
    {GetXGUIEngFunctionList(), XGUIEngTable, "ShowAllSubWidgets", &ShowAllSubWidgets},
    {GetXGUIEngFunctionList(), XGUIEngTable, "SetWidgetPosition", &SetWidgetPosition},
    {GetXGUIEngFunctionList(), XGUIEngTable, "SetWidgetSize", &SetWidgetSize},
    {GetXGUIEngFunctionList(), XGUIEngTable, "SetWidgetPositionAndSize", &SetWidgetPositionAndSize},
    {GetXGUIEngFunctionList(), XGUIEngTable, "SetWidgetName", &SetWidgetName},
    {GetXGUIEngFunctionList(), XGUIEngTable, "GetWidgetsMotherID", &GetWidgetsMotherID},
    {GetXGUIEngFunctionList(), XGUIEngTable, "DisableButton", &DisableButton},
    {GetXGUIEngFunctionList(), XGUIEngTable, "IsButtonDisabled", &IsButtonDisabled},
    {GetXGUIEngFunctionList(), XGUIEngTable, "IsButtonHighLighted", &IsButtonHighLighted},
    {GetXGUIEngFunctionList(), XGUIEngTable, "HighLightButton", &HighLightButton},
    {GetXGUIEngFunctionList(), XGUIEngTable, "SetText", &SetText},
    {GetXGUIEngFunctionList(), XGUIEngTable, "SetTextFromFile", &SetTextFromFile},
    {GetXGUIEngFunctionList(), XGUIEngTable, "SetTextKeyName", &SetTextKeyName},
    {GetXGUIEngFunctionList(), XGUIEngTable, "SetTextByValue", &SetTextByValue},
    {GetXGUIEngFunctionList(), XGUIEngTable, "AddRawTextAtEnd", &AddRawTextAtEnd},
    {GetXGUIEngFunctionList(), XGUIEngTable, "InsertRawTextInFront", &InsertRawTextInFront},
    {GetXGUIEngFunctionList(), XGUIEngTable, "LimitTextLines", &LimitTextLines},
    {GetXGUIEngFunctionList(), XGUIEngTable, "SetLinesToPrint", &SetLinesToPrint},
    {GetXGUIEngFunctionList(), XGUIEngTable, "GetText", &GetText},
    {GetXGUIEngFunctionList(), XGUIEngTable, "SetMaterialTexture", &SetMaterialTexture},
    {GetXGUIEngFunctionList(), XGUIEngTable, "SetMaterialColor", &SetMaterialColor},
    {GetXGUIEngFunctionList(), XGUIEngTable, "TransferMaterials", &TransferMaterials},
    {GetXGUIEngFunctionList(), XGUIEngTable, "SetProgressBarValues", &SetProgressBarValues},
    {GetXGUIEngFunctionList(), XGUIEngTable, "UnHighLightGroup", &UnHighLightGroup},
    {GetXGUIEngFunctionList(), XGUIEngTable, "GetStringTableText", &GetStringTableText},
    {GetXGUIEngFunctionList(), XGUIEngTable, "GetCurrentWidgetID", &GetCurrentWidgetID},
    {GetXGUIEngFunctionList(), XGUIEngTable, "DoManualButtonUpdate", &DoManualButtonUpdate},
    {GetXGUIEngFunctionList(), XGUIEngTable, "SetBaseWidgetUserVariable", &SetBaseWidgetUserVariable},
    {GetXGUIEngFunctionList(), XGUIEngTable, "GetBaseWidgetUserVariable", &GetBaseWidgetUserVariable},
    {GetXGUIEngFunctionList(), XGUIEngTable, "SetCustomWidgetInterfaceVariable", &SetCustomWidgetInterfaceVariable},
    {GetXGUIEngFunctionList(), XGUIEngTable, "SetStringInputCustomWidgetString", &SetStringInputCustomWidgetString},
    {GetXGUIEngFunctionList(), XGUIEngTable, "GetStringInputCustomWidgetString", &GetStringInputCustomWidgetString},
    {GetXGUIEngFunctionList(), XGUIEngTable, "GetCustomScrollBarSliderValue", &GetCustomScrollBarSliderValue},
    {GetXGUIEngFunctionList(), XGUIEngTable, "SetCustomScrollBarSliderValue", &SetCustomScrollBarSliderValue},
    {GetXGUIEngFunctionList(), XGUIEngTable, "StartVideoPlayback", &StartVideoPlayback},
    {GetXGUIEngFunctionList(), XGUIEngTable, "StopVideoPlayback", &StopVideoPlayback},
    {GetXGUIEngFunctionList(), XGUIEngTable, "IsModifierPressed", &IsModifierPressed},
    {GetXGUIEngFunctionList(), XGUIEngTable, "GetRandom", &GetRandom},
    {GetXGUIEngFunctionList(), XGUIEngTable, "GetSystemTime", &GetSystemTime},
    {GetXGUIEngFunctionList(), XGUIEngTable, "SetTextColor", &SetTextColor},
    {GetXGUIEngFunctionList(), XGUIEngTable, "SetToolTipTextKeyName", &SetToolTipTextKeyName},
};

}  // namespace

// The head is a local static, so it is ready as soon as the first entry of g_rows asks for it,
// whatever the order in which global objects are set up. It is handed out by reference because
// linking an entry has to change it.
EScr::CLuaFunctionEntry*& GetXGUIEngFunctionList() {
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

// Accepts a call with the arguments of SetTextFromFile but only reads the first two and drops
// them: no file is opened, no widget is changed and no result is returned. It is not among the
// entries of g_rows.
int IgnoreSetTextFromFile(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    EScr::LuaGetInt(L, 1);
    EScr::LuaGetString(L, 2);
    return 0;
}

}  // namespace EGUIX
