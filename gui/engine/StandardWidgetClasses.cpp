#include "core/ClassFactory.h"
#include "gui/engine/ButtonHelper.h"
#include "gui/engine/ButtonWidget.h"
#include "gui/engine/CustomWidget.h"
#include "gui/engine/GfxButtonWidget.h"
#include "gui/engine/LuaFunctionHelper.h"
#include "gui/engine/ProgressBarWidget.h"
#include "gui/engine/PureTooltipWidget.h"
#include "gui/engine/StaticTextWidget.h"
#include "gui/engine/StaticWidget.h"
#include "gui/engine/TextButtonWidget.h"
#include "gui/engine/ToolTipHelper.h"

// The standard widgets and their helpers, made by class name from the
// screen projects. Their own namespace keeps the registrars' names apart
// from those of other files in the same build batch.
namespace EGUIX::StandardWidgetClasses {

QN_REGISTER_CLASS(EGUIX::CLuaFunctionHelper);
QN_REGISTER_CLASS(EGUIX::CButtonHelper);
QN_REGISTER_CLASS(EGUIX::CToolTipHelper);
QN_REGISTER_CLASS(EGUIX::CStaticWidget);
QN_REGISTER_CLASS(EGUIX::CStaticTextWidget);
QN_REGISTER_CLASS(EGUIX::CProgressBarWidget);
QN_REGISTER_CLASS(EGUIX::CButtonWidget);
QN_REGISTER_CLASS(EGUIX::CGfxButtonWidget);
QN_REGISTER_CLASS(EGUIX::CTextButtonWidget);
QN_REGISTER_CLASS(EGUIX::CPureTooltipWidget);
QN_REGISTER_CLASS(EGUIX::CCustomWidget);

}  // namespace EGUIX::StandardWidgetClasses
