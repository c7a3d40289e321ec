#pragma once

#include <cstdint>
#include <vector>

namespace GGUI {

// The game camera as the minimap's view outline needs it: the look-at point
// (world units), the x and y of the display camera's right vector, its at
// vector and the height of its position.
struct SMiniMapCamera {
    float lookAtX = 0.0f;
    float lookAtY = 0.0f;
    float rightX = 1.0f;
    float rightY = 0.0f;
    float atX = 0.0f;
    float atY = 0.0f;
    float atZ = -1.0f;
    float positionZ = 0.0f;
};

// What the minimap reads of the game: the landscape, the controlled
// player's sight, the entities, the camera and the network. Grid positions
// are nodes of the high-resolution terrain grid (100 world units apart),
// low-resolution cells those of the terrain types and water. The defaults
// answer "no map": sizes 0, nothing seen, no entities, no camera, no
// session. Never throws.
class IMiniMapWorld {
public:
    enum EExploration : int32_t { NeverSeen = 0, SeenBefore = 1, SeenNow = 2 };

    virtual ~IMiniMapWorld() = default;

    // Real-time seconds, the clock of the signals and the fog's refresh.
    virtual double GetTimeSeconds();
    // The high-resolution grid (W x H nodes).
    virtual void GetGridSize(int32_t& width, int32_t& height) { width = height = 0; }
    // The low-resolution grid (w x h cells).
    virtual void GetLowGridSize(int32_t& width, int32_t& height) { width = height = 0; }
    // The world's size in world units.
    virtual void GetWorldSize(float& width, float& height) { width = height = 0.0f; }
    virtual float GetNodeHeight(int32_t /*x*/, int32_t /*y*/) { return 0.0f; }
    // The landscape's flag grid value of a node.
    virtual int32_t GetNodeFlag(int32_t /*x*/, int32_t /*y*/) { return 0; }
    // Whether the node lies below the water level of its low-resolution cell.
    virtual bool IsBelowWater(int32_t /*x*/, int32_t /*y*/) { return false; }
    // The minimap colour of the terrain type of a low-resolution cell; false
    // when the display's table has no entry for the type.
    virtual bool GetTerrainTypeColor(int32_t /*x*/, int32_t /*y*/, uint8_t /*rgb*/[3]) { return false; }
    // What the controlled player knows of a node.
    virtual int32_t GetExploration(int32_t /*x*/, int32_t /*y*/) { return NeverSeen; }

    // The entities of a region's list of an access category (regions of 32 x 32 nodes).
    virtual void GetRegionEntities(int32_t /*regionX*/, int32_t /*regionY*/, int32_t /*category*/,
                                   std::vector<uint32_t>& /*ids*/) {}
    // The grid node an entity stands on; false when it does not exist.
    virtual bool GetEntityNode(uint32_t /*id*/, int32_t& /*x*/, int32_t& /*y*/) { return false; }
    virtual int32_t GetEntityPlayer(uint32_t /*id*/) { return 0; }
    // The player's minimap colour, ARGB.
    virtual uint32_t GetPlayerColor(int32_t /*player*/) { return 0xFF000000u; }
    // The heroes of a player's attraction handler.
    virtual void GetHeroes(int32_t /*player*/, std::vector<uint32_t>& /*ids*/) {}
    // A player's entities of a named entity category ("VillageCenter", "Headquarters").
    virtual void GetPlayerEntitiesOfCategory(int32_t /*player*/, const char* /*category*/,
                                             std::vector<uint32_t>& /*ids*/) {}
    // The debug label of a military unit ("B", "S", "P", "CL", "CH", "?"); null for others.
    virtual const char* GetMilitaryLabel(uint32_t /*id*/) { return nullptr; }

    // The camera; false without one.
    virtual bool GetCamera(SMiniMapCamera& /*camera*/) { return false; }
    // Whether a multiplayer session exists.
    virtual bool HasSession() { return false; }
    // Sends a marker of a kind at a world position to the other players; false when not sent.
    virtual bool SendMarker(int32_t /*kind*/, float /*x*/, float /*y*/) { return false; }

    // The world that answers "no map".
    static IMiniMapWorld& None();
};

}  // namespace GGUI
