#pragma once

#include "gui/game/CommandTarget.h"
#include "gui/game/EntitySelection.h"
#include "script/ScriptTypes.h"

#include "core/Event.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QN {
class IStream;
}

namespace EGL {
class CStaticEntry;
class IGLEGUIInterface;
}

namespace GGL {
class IGLGUIInterface;
}

namespace GGUI {

class C3DViewHandler;
class CMouseEffect;
class CState;
class IFeedbackSound;
class IMouseCursorAppearance;
class IViewServices;

// What a game start hands the game GUI, in this order. None is owned; any may be null.
struct SInitRecord {
    EGL::IGLEGUIInterface* engineInterface = nullptr;
    uint32_t word1 = 0;  // kept, not read
    QN::IPostEvent* commandSink = nullptr;
    GGL::IGLGUIInterface* guiInterface = nullptr;
    EScr::CLuaState* scriptState = nullptr;
    IMouseCursorAppearance* cursorAppearance = nullptr;
    // The feedback manager plays on it.
    IFeedbackSound* feedbackSound = nullptr;
};

// The one object of the game GUI during a game: the selection, the player
// this machine controls and the players it may command, the 3D-view handler
// with its mouse state, the logic's interfaces and the command sink through
// which every player command leaves the GUI (PostCommand, which stamps the
// sender). It watches the logic's events to keep the selection valid.
//
// The selection holds at most 24 entities besides the soldiers that their
// leaders bring (flagged), ordered by priority, highest first: heroes, then
// leaders by troop kind, serfs, anything else; soldiers last. Workers never
// join units and buildings never join persons. Players are 1-8.
class CManager {
public:
    static constexpr uint32_t MaxSelected = 24;

    // The manager, made on first use.
    static CManager* GetInstance();
    // The manager when one exists; null otherwise.
    static CManager* GetExisting();
    static void DestroyInstance();

    CManager();
    virtual ~CManager();
    CManager(const CManager&) = delete;
    CManager& operator=(const CManager&) = delete;

    // An event posted to the game mode: the software cursor takes the mouse's position.
    virtual void PostEvent(const QN::CEvent& event);

    void SetInterfaces(const SInitRecord& record);
    // The display and sound side; null restores the services that do nothing.
    // Not owned. The software cursor's effect model comes from them.
    void SetViewServices(IViewServices* services);

    // Selects the entity, clearing first or toggling; true when anything changed.
    bool SelectEntity(uint32_t id, bool clearFirst, bool toggle);
    // False when already selected. A leader brings its soldiers flagged.
    bool AddToSelection(uint32_t id);
    // False when not selected; a leader takes its soldiers along.
    bool RemoveFromSelection(uint32_t id);
    // False when the selection was empty.
    bool ClearSelection();
    // Drops entities that are gone, adds the soldiers leaders gained, and
    // hands every entry to the display's selection list.
    void PurgeSelection();
    // Calls "GameCallback_GUI_SelectionChanged", then tells the current state.
    void OnSelectionChanged(bool idReplaced);
    void ReplaceEntityID(uint32_t oldId, uint32_t newId);
    // Runs the state (none: each actor's default command) for every selected
    // entity; true when any command was given.
    bool ExecuteForSelection(const SCommandTarget& target, CState* state);
    // The entity a click on `id` selects, 0 for none.
    uint32_t GetSelectableEntity(uint32_t id, bool leaderForSoldier);
    // 1 one unit, 2 several units, 3 one worker, 4 one building, -1 anything else.
    int32_t ClassifySelection();
    // The default command for an actor at the target; null when none fits.
    CState* GetDefaultCommand(uint32_t actor, const SCommandTarget& target);

    // Ignored outside 1-8: the player, the only one controlled.
    void SetControlledPlayer(int32_t player);
    int32_t GetControlledPlayer() const { return m_controlledPlayer; }
    bool IsPlayerControlled(int32_t player) const;
    // Ignored outside 1-8 and for the controlled player.
    void SetPlayerControlFlag(int32_t player, bool flag);

    // Stamps a player command with its sender and hands it to the command sink.
    void PostCommand(QN::CEvent& command);
    // The player a command is sent for: the acting entity's owner when this
    // machine controls that player, else the controlled player. The logic
    // drops what the sender does not own.
    int32_t GetSenderOf(const QN::CEvent& command) const;
    // A left click on the minimap at a world position.
    void OnMiniMapClick(float x, float y);

    // The per-frame update (seconds of real time).
    void Update(float seconds);
    // Draws the software cursor and its effect.
    void RenderCursor(float seconds);
    // A notification of the game logic, or one the manager makes itself.
    void OnGameEvent(const QN::CEvent& event);

    // "Manager.bin" in the folder; false when it cannot be written or read.
    bool Save(const char* folder);
    bool Load(const char* folder);
    // Reads the record from a stream (`name` for the log); false when it is damaged.
    bool LoadFrom(QN::IStream& stream, const char* name);

    CEntitySelection& GetSelection() { return m_selection; }
    // The selected entities (soldiers not counted), in order.
    std::vector<uint32_t> GetSelectedEntities() const;
    C3DViewHandler& Get3DViewHandler() { return *m_viewHandler; }
    EGL::IGLEGUIInterface* GetEngineInterface() const { return m_engineInterface; }
    GGL::IGLGUIInterface* GetGuiInterface() const { return m_guiInterface; }
    EScr::CLuaState* GetScriptState() const { return m_scriptState; }
    IMouseCursorAppearance* GetCursorAppearance() const { return m_cursorAppearance; }
    IViewServices& GetViewServices() const { return *m_services; }
    CMouseEffect& GetMouseEffect() { return *m_mouseEffect; }
    // Replaces the software cursor (tests); null is ignored.
    void SetMouseEffect(std::unique_ptr<CMouseEffect> effect);

    // The watch values that the save carries.
    struct SWatch {
        bool populationLimitReached = false;
        uint32_t farmLimitReached = 0;
        uint32_t residenceLimitReached = 0;
        uint32_t hqState = 0;
        uint32_t lastLogicTurn = 0;
    };
    const SWatch& GetWatch() const { return m_watch; }

private:
    class CGameEventListener;
    struct SDefaultCommand {
        const EGL::CStaticEntry* category;
        std::unique_ptr<CState> state;
    };

    int32_t SelectionPriority(const CEntitySelection::SEntry& entry) const;
    void SortSelection();
    void RemoveSoldiersOf(uint32_t leader);
    bool IsUserSelectable(uint32_t id) const;
    // Without its data the manager runs on without feedback; a game must not start so (GGUI::IsReady).
    void CreateFeedback();
    void BuildDefaultCommands();
    void WatchControlledPlayer();
    // Switches the software cursor with the window's cursor and gives it the frame.
    void FeedCursor(float seconds);
    void OnGoodsBetweenAllies(const QN::CEvent& event);

    SWatch m_watch;
    std::unique_ptr<C3DViewHandler> m_viewHandler;
    EGL::IGLEGUIInterface* m_engineInterface = nullptr;
    GGL::IGLGUIInterface* m_guiInterface = nullptr;
    uint32_t m_word1 = 0;
    QN::IPostEvent* m_commandSink = nullptr;
    CEntitySelection m_selection;
    int32_t m_controlledPlayer = 1;
    bool m_controlFlags[9] = {};
    std::vector<SDefaultCommand> m_defaultCommands;
    EScr::CLuaState* m_scriptState = nullptr;
    IMouseCursorAppearance* m_cursorAppearance = nullptr;
    IViewServices* m_services;
    std::unique_ptr<CGameEventListener> m_listener;
    std::unique_ptr<CMouseEffect> m_mouseEffect;
};

}  // namespace GGUI
