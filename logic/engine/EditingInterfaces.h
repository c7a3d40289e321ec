#pragma once

#include <cstdint>
#include <memory>

namespace QN {
class IObject;
}

namespace EGL {

class CGLEEntityCreator;
class IGLEEntityIDIterator;

// How a map editor or tool changes the world: entities, the terrain surface
// and water. Every call goes straight to the current world and its landscape.

// A grid cell as {x, y}; low-resolution cells for terrain types and water.
struct CEditCell {
    uint32_t x = 0;
    uint32_t y = 0;
};

// The interface ids an entity proxy answers to CastToIdentifier.
inline constexpr uint32_t EntityInfoInterfaceId = 0x1FDDD14D;
inline constexpr uint32_t PosAndOrientationInterfaceId = 0x091212CD;
inline constexpr uint32_t EntityDisplayInterfaceId = 0x212E41BD;
inline constexpr uint32_t AmbientSoundEntityInterfaceId = 0x16F830D3;

// What an editor reads of an entity. Answers 0 (false, nothing written) once
// the entity is gone.
class IGLEEEEntityInfo {
public:
    virtual ~IGLEEEEntityInfo() = default;
    virtual uint32_t GetEntityId() = 0;
    virtual uint32_t GetEntityType() = 0;
    // The script name; null once the entity is gone.
    virtual const char* GetName() = 0;
    virtual void GetSector(int32_t& sector) = 0;
    virtual int32_t GetPlayer() = 0;
    // The type's "NeedsPlayer".
    virtual bool GetNeedsPlayer() = 0;
    virtual bool FillCreator(CGLEEntityCreator& creator) = 0;
};

// Where an entity stands. The setters answer true (and do nothing) once the entity is gone.
class IGLEEEPosAndOrientation {
public:
    virtual ~IGLEEEPosAndOrientation() = default;
    virtual void GetPosAndOrientation(float& x, float& y, float& angle) = 0;
    // False, with nothing done, unless both |x| and |y| are below 10,000,000.
    virtual bool SetPosition(float x, float y) = 0;
    virtual bool SetOrientation(float angle) = 0;
    virtual bool SetScale(float scale) = 0;
};

class IGLEEntitiesEditing {
public:
    virtual ~IGLEEntitiesEditing() = default;
    // The caller owns the iterators.
    virtual std::unique_ptr<IGLEEntityIDIterator> CreateAreaIterator(float x0, float y0, float x1, float y1) = 0;
    virtual std::unique_ptr<IGLEEntityIDIterator> CreateIterator() = 0;
    // The one proxy of the entity (kept by the editing object); null when no
    // entity has the id. Its parts are reached through CastToIdentifier.
    virtual QN::IObject* GetEntityProxy(uint32_t entityId) = 0;
    // The new entity's id, its behaviours made; 0 when none was made.
    virtual uint32_t CreateEntity(const CGLEEntityCreator& creator) = 0;
    // Tells the entity (0x20025) and destroys it; true in any case.
    virtual bool DeleteEntity(uint32_t entityId) = 0;
    virtual bool IsPlayerValid(int32_t player) = 0;
    virtual bool IsEntityValid(uint32_t entityId) = 0;
};

// The shared root of the surface editors.
class IGLESurfaceEditing {
public:
    virtual ~IGLESurfaceEditing() = default;
};

// Terrain types (low-resolution cells), heights and vertex colours (nodes).
// Cells off the map are ignored and read as 0. Height edits leave the
// blocking as it was: the caller runs the landscape's ResetAreaBlocking.
class IGLETerrainEditing : public IGLESurfaceEditing {
public:
    // False (nothing changed) for a cell off the map, and for a blocking type
    // over a cell that has blocking bit 4 in any of its 16 grid cells.
    virtual bool SetTerrainType(CEditCell lowResCell, uint8_t type) = 0;
    virtual void SetHeight(CEditCell cell, uint16_t height) = 0;
    virtual uint8_t GetTerrainType(CEditCell lowResCell) = 0;
    virtual uint16_t GetHeight(CEditCell cell) = 0;
    virtual void SetVertexColor(CEditCell cell, uint32_t color) = 0;
    virtual uint32_t GetVertexColor(CEditCell cell) = 0;
};

// Water per low-resolution cell. Edits leave the blocking as it was.
class IGLEWaterEditing : public IGLESurfaceEditing {
public:
    virtual bool SetWaterType(CEditCell lowResCell, uint8_t type) = 0;
    virtual void SetWaterLevel(CEditCell lowResCell, uint16_t level) = 0;
    virtual uint8_t GetWaterType(CEditCell lowResCell) = 0;
    virtual uint16_t GetWaterLevel(CEditCell lowResCell) = 0;
};

// The bundle the world makes on first request and keeps.
class IGLEEditingInterfaces {
public:
    virtual ~IGLEEditingInterfaces() = default;
    virtual IGLEEntitiesEditing* GetEntitiesEditing() = 0;
    virtual IGLETerrainEditing* GetTerrainEditing() = 0;
    virtual IGLEWaterEditing* GetWaterEditing() = 0;
};

class IGLEEditingInterfacesEx : public IGLEEditingInterfaces {
public:
    // Ends the bundle; the world does so when it ends.
    virtual void Release() = 0;
};

}  // namespace EGL
