/*
 * Builds and draws the text lines that describe the network session. Render fetches the two
 * session interfaces and hands them to CollectLines, which returns positioned lines without
 * drawing, so the content can be had without a renderer. A pen position runs down through the
 * lines, and AddDebugLines moves the same pen by reference. NetworkWindowToggleDebug reaches the
 * widget through the static instance pointer to switch between the views.
 */
#include "gui/game/NetworkInfoWidget.h"

#include "gui/game/Manager.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/PlatformUtils.h"
#include "core/StringTable.h"
#include "gui/engine/Color.h"
#include "gui/engine/FontManager.h"
#include "gui/engine/Rectangle.h"
#include "gui/engine/Renderer.h"
#include "logic/interfaces/GLEGUIInterface.h"
#include "logic/interfaces/GLGUIInterface.h"
#include "net/NetworkContext.h"
#include "net/vexlink/AccessInterface.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace GGUI {
namespace {

// Not owned: the constructor sets it and the destructor clears it.
CNetworkInfoCustomWidget* s_instance = nullptr;

constexpr float FirstLineOffset = 38.0f;
constexpr float LineStep = 12.0f;
constexpr float InfoLineStep = 15.0f;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...) {
    // Holds at most 511 characters and the terminator; longer output is cut. The statistics and
    // state texts bypass this buffer and keep their full length.
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    return buffer;
}

std::string TableText(const char* key) {
    const char* text = EGUIX::GetStringTableText(key);
    return text ? text : "";
}

}  // namespace

CNetworkInfoCustomWidget::CNetworkInfoCustomWidget()
    : m_font(EGUIX::GetResourceID(EGUIX::CFontManager::GetInstance(), "Data\\Menu\\Fonts\\Standard08.met")) {
    s_instance = this;
}

CNetworkInfoCustomWidget::~CNetworkInfoCustomWidget() {
    // Destroying an older widget must not clear the pointer when a newer one has already replaced
    // it.
    if (s_instance == this)
        s_instance = nullptr;
}

CNetworkInfoCustomWidget* CNetworkInfoCustomWidget::GetInstance() {
    return s_instance;
}

void* CNetworkInfoCustomWidget::CastToIdentifier(uint32_t interfaceId) {
    // The class has two bases, so the cast to ICustomWidget has to happen before the pointer
    // becomes void; the caller gets the address of that base and not of the whole object.
    if (interfaceId == EGUIX::ICustomWidget::InterfaceId)
        return static_cast<EGUIX::ICustomWidget*>(this);
    return nullptr;
}

void CNetworkInfoCustomWidget::Render(EGUIX::CCustomWidget&, const EGUIX::CRectangle& absolute) {
    EGUIX::CRenderer* renderer = EGUIX::GetRenderer();
    if (!renderer)
        return;
    const EGUIX::CColor white{255, 255, 255, 255};
    for (const SLine& line : CollectLines(absolute.x, absolute.y, ENetworkX::GetAccessInterfaceHandler(),
                                          ENetworkVexlink::GetAccessInterfaceHandler()))
        renderer->RenderText(line.text.c_str(), m_font, true, line.x, line.y, 0.0f, &white, nullptr, 0.0f);
}

std::vector<CNetworkInfoCustomWidget::SLine> CNetworkInfoCustomWidget::CollectLines(
    float x, float y, ENetworkX::CAccessInterface* network, ENetworkVexlink::CAccessInterface* online) const {
    std::vector<SLine> lines;
    // Lines start 38 units less than the widget's y. With y at 100 the first is at 62, and the
    // next ones follow at 74 and 86 in the normal view.
    float penY = y - FirstLineOffset;
    if (m_debugView) {
        AddDebugLines(x, penY, network, online, lines);
    } else {
        // The pen moves only for lines that are added, so an absent session or state leaves no
        // gap.
        if (network) {
            lines.push_back({x, penY,
                             TableText(network->IsInSync() ? "NetworkBasics/MessageGameRunningSynchron"
                                                           : "NetworkBasics/MessageGameNOTRunningSynchron")});
            penY += LineStep;
        }
        if (online && online->IsLogInStarted()) {
            lines.push_back({x, penY, TableText("NetworkVexlink/MessagePlayerVexlinkGame")});
            penY += LineStep;
        }
        if (online && online->IsError()) {
            lines.push_back({x, penY, TableText("NetworkVexlink/MessageVexlinkErrorOccured")});
            penY += LineStep;
        }
    }
    std::string reason;
    // Applies to both views and comes last, so the reason lands below whatever was added before.
    // No line appears when the session gives no reason.
    if (network && network->IsHanging() && network->GetReasonForHanging(reason))
        lines.push_back({x, penY, reason});
    return lines;
}

// Leaves the pen below its last line, because CollectLines may still add the hanging reason there.
void CNetworkInfoCustomWidget::AddDebugLines(float x, float& penY, ENetworkX::CAccessInterface* network,
                                             ENetworkVexlink::CAccessInterface* online,
                                             std::vector<SLine>& lines) const {
    if (!network) {
        lines.push_back({x, penY, "Network: NOT ACCESSABLE!"});
        penY += LineStep;
    } else {
        lines.push_back(
            {x, penY,
             Format("Network: net tick: %d - net speed: %d - net synchron: %s - net address: %8x - net clients: %d",
                    network->GetNetTick(), network->GetGameTicksPerNetTick(), network->IsInSync() ? "yes" : "NO!",
                    static_cast<unsigned>(network->GetLocalNetworkAddress()), network->GetNumberOfUsers())});
        penY += LineStep;
        std::string info;
        network->GetStatisticsText(info);
        lines.push_back({x, penY, info});
        // The statistics are one entry that may span several rows, so the pen moves by the row
        // count: a text with two line breaks has three rows and takes 45 units.
        penY += InfoLineStep * static_cast<float>(1 + std::count(info.begin(), info.end(), '\n'));
    }
    CManager* manager = CManager::GetExisting();
    EGL::IGLEGUIInterface* engine = manager ? manager->GetEngineInterface() : nullptr;
    GGL::IGLGUIInterface* logic = manager ? manager->GetGuiInterface() : nullptr;
    // This line appears even without a manager, engine or logic; the values that cannot be read
    // show as 0.
    lines.push_back({x, penY,
                     Format("Network: game turn: %d - current game check sum: %8x",
                            engine ? static_cast<int>(engine->GetCurrentTurn()) : 0,
                            logic ? logic->GetSyncChecksum() : 0u)});
    penY += LineStep;
    if (online) {
        std::string state;
        online->GetStateText(state);
        lines.push_back({x, penY, state});
        penY += LineStep;
    }
}

const QN::CFieldInfo* CNetworkInfoCustomWidget::GetFieldTable() {
    // Holds only the end marker, so the widget declares no fields of its own.
    static const QN::CFieldInfo table[] = {QN::CFieldInfo::End()};
    return table;
}

int NetworkWindowToggleDebug(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    if (CNetworkInfoCustomWidget* widget = CNetworkInfoCustomWidget::GetInstance())
        widget->ToggleDebugView();
    // Tells Lua that the function leaves no results on the stack.
    return 0;
}

QN_REGISTER_CLASS(GGUI::CNetworkInfoCustomWidget);

}  // namespace GGUI
