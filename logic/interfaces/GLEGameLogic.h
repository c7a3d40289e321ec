#pragma once

#include "core/Event.h"

#include <cstdint>

namespace EGL {

class CGLEEffectCreator;
class CGLEEntityCreator;
class CGLELandscape;
class CGLETerrainHiRes;
class CGLETerrainLowRes;
class CPlayerExplorationHandler;
class IEntitiesDisplay;
class IEntitiesSound;
class IGLEEditingInterfaces;
class IGLEEffectsDisplay;
class IGLEEntitiesEditing;
class IGLEGUIInterface;
class IPlayerExplorationView;
class IRegionInfo;
class ITerrainDisplay;
struct CGLEProfile;
template <class Argument, class Result>
class IGLEHandler;
using IEventHandler = IGLEHandler<QN::CEvent, void>;

// The engine logic world as the game logic, the game mode and the display
// use it. Events posted to it reach the game logic's sink first, then the
// world's own handlers. Nothing here throws.
class IGLEGameLogic : public QN::IPostEvent {
public:
    // Deletes the world; nothing for null.
    static void Release(IGLEGameLogic* world) { delete world; }
    // The adapters through which the sound, the GUI and the display read the
    // logic; they live as long as the world.
    virtual IEntitiesSound* GetEntitiesSound() = 0;
    virtual IGLEGUIInterface* GetGUIInterface() = 0;
    virtual IEntitiesDisplay* GetEntitiesDisplay() = 0;
    virtual IGLEEffectsDisplay* GetEffectsDisplay() = 0;
    // The terrains and the landscape; null before the first map.
    virtual CGLETerrainHiRes* GetTerrainHiRes() = 0;
    virtual CGLETerrainLowRes* GetTerrainLowRes() = 0;
    virtual CGLELandscape* GetLandscape() = 0;
    // What the display reads of the terrain; null before the first map, and
    // lives as long as the landscape.
    virtual ITerrainDisplay* GetTerrainDisplay() = 0;
    // The editing bundle, made on the first call and kept; and its entities editor.
    virtual IGLEEditingInterfaces* GetEditingInterfaces() = 0;
    virtual IGLEEntitiesEditing* GetEntitiesEditing() = 0;
    virtual IRegionInfo* GetRegionInfo() = 0;

    // One logic turn, under the logic's floating-point mode; `profile` may be null.
    virtual void Tick(CGLEProfile* profile) = 0;
    // The number of turns run; 0 before the first.
    virtual uint32_t GetCurrentTurn() const = 0;
    // Fills a fresh world from a map folder or a map's ".xml" file. Throws
    // QN::CFileException for a missing "MapData.xml" and QN::CMessageException
    // ("Unable to load terrain data!") for missing or partial terrain.
    virtual void LoadMap(const char* path) = 0;
    // Writes the engine logic's part files into the folder; false after a file error.
    virtual bool Save(const char* folder) = 0;
    // Reads them into a fresh world; false (logged, naming the file) when a
    // part is missing or damaged: the world is then not to be used.
    virtual bool Load(const char* folder) = 0;
    // An empty map of the given size in cells (nodes; 1 to 831 on each axis,
    // other sizes are refused with a log line), with players 1..8.
    virtual void NewMap(int sizeX, int sizeY) = 0;
    virtual IGLEGameLogic* GetThis() { return this; }
    // Null until the exploration arrives.
    virtual CPlayerExplorationHandler* GetPlayerExplorationHandler(int player) = 0;
    // The same player's exploration as the display reads it; null likewise.
    virtual const IPlayerExplorationView* GetPlayerExplorationView(int player) = 0;
    // The CRC of the world's state that peers and replays compare; changes nothing.
    virtual void ComputeChecksum(uint32_t& out) = 0;
    // The new entity's id; 0 for type 0, an unknown class or a full store.
    virtual uint32_t CreateEntity(const CGLEEntityCreator& creator, bool createBehaviors) = 0;
    // The new effect's id; 0 when nothing was made.
    virtual uint32_t CreateEffect(const CGLEEffectCreator& creator) = 0;
    // The world takes the handler.
    virtual void AddEventHandler(uint32_t eventId, IEventHandler* handler) = 0;
    // Calls the world's handlers of the event's id in registration order.
    virtual void DispatchEvent(QN::CEvent& event) = 0;
};

// The engine-logic world of the running game; null while none exists.
IGLEGameLogic* GetCurrentEngineLogic();

}  // namespace EGL
