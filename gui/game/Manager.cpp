/*
 * Builds and tears down the game GUI's manager and routes traffic through it: posted events go to
 * the software cursor, minimap clicks to the current state or the camera, and commands to the sink
 * with a sender stamped on. The constructor makes the collaborators in order of dependence and the
 * destructor releases them in reverse. ExecuteForSelection walks the selected entities and, when
 * no state is given, takes each one's command from a table in which the first fitting row wins.
 */
#include "gui/game/Manager.h"

#include "gui/game/EntityCommandStates.h"
#include "gui/game/FeedbackManager.h"
#include "gui/game/GuiProperties.h"
#include "gui/game/MouseEffect.h"
#include "gui/game/NameLookup.h"
#include "gui/game/PositionCommandStates.h"
#include "gui/game/State.h"
#include "gui/game/ViewHandler.h"
#include "gui/game/ViewServices.h"

#include "core/Exception.h"
#include "core/Log.h"
#include "logic/interfaces/GLEGUIInterface.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/StaticCategoryIDs.h"

namespace GGUI {
namespace {

std::unique_ptr<CManager>& Instance() {
    static std::unique_ptr<CManager> instance;
    return instance;
}

template <class T>
std::unique_ptr<CState> MakeState() {
    // Gives every state class a maker of the same function type, so that one table column can hold
    // them all.
    return std::make_unique<T>();
}

}  // namespace

// Hands the logic's global events to the manager.
class CManager::CGameEventListener final : public QN::IPostEvent {
public:
    explicit CGameEventListener(CManager& manager) : m_manager(manager) {
        // Registration lasts exactly as long as this object, so destroying the listener is what
        // stops the logic's events from reaching the manager.
        EGL::CGlobalEventPoster::GetInstance().AddListener(this);
    }
    ~CGameEventListener() override { EGL::CGlobalEventPoster::GetInstance().RemoveListener(this); }
    CGameEventListener(const CGameEventListener&) = delete;
    CGameEventListener& operator=(const CGameEventListener&) = delete;

    void PostEvent(const QN::CEvent& event) override { m_manager.OnGameEvent(event); }

private:
    CManager& m_manager;
};

CManager* CManager::GetInstance() {
    // The pointer is stored after the constructor returns. Until then GetExisting answers null and
    // GetInstance would start a second manager, so code run during construction must use the
    // reference it is given.
    if (!Instance())
        Instance() = std::make_unique<CManager>();
    return Instance().get();
}

CManager* CManager::GetExisting() {
    return Instance().get();
}

void CManager::DestroyInstance() {
    Instance().reset();
}

// The services start as the object that does nothing, not as null, because SetControlledPlayer
// already calls them in the next step.
CManager::CManager() : m_services(&IViewServices::None()) {
    SetControlledPlayer(1);
    CGuiProperties::Create();
    m_viewHandler = std::make_unique<C3DViewHandler>(*this);
    CNameLookup::Create();
    CreateFeedback();
    BuildDefaultCommands();
    // The listener follows the view handler, the feedback and the commands, so that an event finds
    // them in place.
    m_listener = std::make_unique<CGameEventListener>(*this);
    m_mouseEffect = std::make_unique<CMouseEffect>();
}

CManager::~CManager() {
    m_mouseEffect.reset();
    // Goes before the states and the view handler, so that no logic event reaches a
    // half-dismantled manager. The commands follow before the view handler, whose raw pointer they
    // were given.
    m_listener.reset();
    m_defaultCommands.clear();
    CFeedbackManager::Destroy();
    CNameLookup::Destroy();
    m_viewHandler.reset();
    CGuiProperties::Destroy();
    m_selection.GetEntries().clear();
}

void CManager::CreateFeedback() {
    try {
        CFeedbackManager::Create();
    } catch (const QN::CException& exception) {
        char message[512] = "";
        exception.GetMessage(message, sizeof message);
        QN::Log("The game GUI's feedback cannot start: %s\n", message);
    }
}

void CManager::BuildDefaultCommands() {
    // The order of rows is the priority. Walking stands last within its category, so it is chosen
    // when nothing above it accepts the target; a serf is tried for attacking before building. An
    // actor in both the hero and the military category tries the hero row first.
    const struct {
        const GGL::CStaticCategoryID& category;
        std::unique_ptr<CState> (*make)();
    } table[] = {
        {GGL::CategoryThief, &MakeState<CStealGoodsState>},
        {GGL::CategoryThief, &MakeState<CSecureStolenGoodsState>},
        {GGL::CategoryThief, &MakeState<CDisarmKegCommandState>},
        {GGL::CategoryHero, &MakeState<CNPCInteractionState>},
        {GGL::CategoryMilitary, &MakeState<CAttackCommandState>},
        {GGL::CategoryMilitary, &MakeState<CWalkCommandState>},
        {GGL::CategorySerf, &MakeState<CAttackCommandState>},
        {GGL::CategorySerf, &MakeState<CSerfConstructBuildingState>},
        {GGL::CategorySerf, &MakeState<CSerfRepairBuildingState>},
        {GGL::CategorySerf, &MakeState<CSerfExtractResourceState>},
        {GGL::CategorySerf, &MakeState<CWalkCommandState>},
        {GGL::CategoryWorker, &MakeState<CWalkCommandState>},
    };
    for (const auto& row : table) {
        // The category is kept by address and must outlive the manager. Each row makes its own
        // state, so the two attack rows do not share one.
        SDefaultCommand command{&row.category, row.make()};
        command.state->SetHandler(m_viewHandler.get());
        m_defaultCommands.push_back(std::move(command));
    }
}

void CManager::PostEvent(const QN::CEvent& event) {
    m_mouseEffect->PostEvent(event);
}

void CManager::SetMouseEffect(std::unique_ptr<CMouseEffect> effect) {
    // PostEvent and RenderCursor use the effect without a null check, so null must not get in.
    if (effect)
        m_mouseEffect = std::move(effect);
}

void CManager::RenderCursor(float seconds) {
    m_mouseEffect->Render(seconds);
}

void CManager::SetInterfaces(const SInitRecord& record) {
    m_engineInterface = record.engineInterface;
    m_word1 = record.word1;
    m_commandSink = record.commandSink;
    m_guiInterface = record.guiInterface;
    m_scriptState = record.scriptState;
    m_cursorAppearance = record.cursorAppearance;
    // The sound is not kept here: without a feedback manager at this moment it is dropped.
    if (CFeedbackManager* feedback = CFeedbackManager::GetInstance())
        feedback->SetFeedbackSound(record.feedbackSound);
}

void CManager::SetViewServices(IViewServices* services) {
    m_services = services ? services : &IViewServices::None();
    m_mouseEffect->SetModel(m_services->CreateMouseEffectModel());
}

void CManager::SetControlledPlayer(int32_t player) {
    if (player < 1 || player > 8)
        return;
    m_controlledPlayer = player;
    // Control granted through SetPlayerControlFlag is lost here and must be granted again after a
    // change of player. The array has nine entries so that players 1 to 8 index it directly.
    for (bool& flag : m_controlFlags)
        flag = false;
    m_controlFlags[player] = true;
    m_services->SetViewingPlayer(player);
}

bool CManager::IsPlayerControlled(int32_t player) const {
    return player >= 1 && player <= 8 && m_controlFlags[player];
}

void CManager::SetPlayerControlFlag(int32_t player, bool flag) {
    // The controlled player is refused so that its own flag cannot be cleared.
    if (player < 1 || player > 8 || player == m_controlledPlayer)
        return;
    m_controlFlags[player] = flag;
}

void CManager::PostCommand(QN::CEvent& command) {
    command.SetSender(GetSenderOf(command));
    if (m_commandSink)
        m_commandSink->PostEvent(command);
}

void CManager::OnMiniMapClick(float x, float y) {
    CState* state = m_viewHandler->GetState();
    if (state && state->AimsAtPosition()) {
        const C3DViewHandler::CStateCall call(*m_viewHandler);
        SCommandTarget target;
        target.position = {x, y};
        target.point[0] = x;
        target.point[1] = y;
        // The minimap gives just x and y, so the height is fetched from the surface.
        target.point[2] = m_services->GetSurfaceHeight(x, y);
        ExecuteForSelection(target, state);
        return;
    }
    // A click at the origin on both axes counts as no position and leaves the camera alone, while
    // (0, 5) still moves it. A state that aims at positions has already taken its click above,
    // origin included.
    constexpr float NoPosition = 1e-10f;
    if ((x > -NoPosition && x < NoPosition) && (y > -NoPosition && y < NoPosition))
        return;
    m_services->LookAt(x, y);
}

CState* CManager::GetDefaultCommand(uint32_t actor, const SCommandTarget& target) {
    if (!m_engineInterface)
        return nullptr;
    for (SDefaultCommand& command : m_defaultCommands) {
        // The category is tested first, so a state is asked about a target for actors of its own
        // category alone.
        if (m_engineInterface->IsEntityInCategory(actor, command.category->GetID()) &&
            command.state->CheckTarget(target, actor))
            return command.state.get();
    }
    return nullptr;
}

bool CManager::ExecuteForSelection(const SCommandTarget& target, CState* state) {
    // Purging first keeps entities that are gone out of the list. The ids are then copied, so a
    // command that changes the selection does not disturb the loop.
    PurgeSelection();
    const std::vector<uint32_t> actors = GetSelectedEntities();
    SActorRecord record;
    record.firstActor = actors.empty() ? 0 : actors.front();
    record.count = static_cast<int32_t>(actors.size());
    bool issued = false;
    int32_t index = 0;
    for (uint32_t actor : actors) {
        // A callback of the last actor's command replaced the state: it gives no more commands.
        if (state && m_viewHandler->GetState() != state)
            break;
        CState* command = state ? state : GetDefaultCommand(actor, target);
        if (!command)
            continue;
        record.entity = actor;
        // Numbers the actors that have a command, while count covers the whole selection: of three
        // actors with the second lacking one, the others get 0 and 1 with a count of 3. An actor
        // skipped by the next check still uses up a number.
        record.index = index++;
        // A state bound to one entity runs for that entity alone; 0 means it is not bound.
        const uint32_t fixed = command->GetFixedActor();
        if (fixed != 0 && fixed != actor)
            continue;
        if (command->Execute(target, &record))
            issued = true;
    }
    return issued;
}

}  // namespace GGUI
