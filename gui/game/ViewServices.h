#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace QN {
class CEvent;
}

namespace GGUI {

class CEntitySelection;
class IMouseEffectModel;

// The camera as the on-screen debug shows it (world units, degrees).
struct SCameraReadout {
    float lookAtX = 0.0f;
    float lookAtY = 0.0f;
    float rotation = 0.0f;
    float zoomDistance = 0.0f;
    float zoomAngle = 0.0f;
};

// The network as the on-screen debug shows it.
struct SNetworkReadout {
    int32_t netTick = 0;
    int32_t netSpeed = 0;  // game turns per net tick
    bool inSync = false;
    int32_t address = 0;
    int32_t clients = 0;
    std::string status;
};

// An entity whose model the display drew in its last pass, with its display entity's frame position.
struct SScreenEntity {
    uint32_t entityId = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Decides, per display entity under the mouse, whether a pick may take it.
class IPickFilter {
public:
    virtual ~IPickFilter() = default;
    // True to accept the logic entity; `solid` is set for buildings,
    // construction sites and resources, cleared for persons, animals and kegs.
    virtual bool Accept(uint32_t entityId, bool& solid) = 0;
};

// What the game GUI asks of the display, the camera, the sound, the network
// and the windows it does not own. Screen positions are pixels, world
// positions world units. The defaults do nothing and answer "nothing there"
// (the clock, the screen size and the good names excepted; notes, resource
// amounts and game events go to the in-game screen's widgets): the game GUI
// then still selects and commands, it only shows nothing and picks nothing
// under the mouse. Never throws.
class IViewServices {
public:
    virtual ~IViewServices() = default;
    // The logic entity of the display entity under the pixel that the filter
    // accepts (any when null); 0 for none.
    virtual uint32_t PickEntity(int32_t /*x*/, int32_t /*y*/, IPickFilter* /*filter*/) { return 0; }
    // The landscape's hit under the pixel: mode 3 the terrain, mode 5 the
    // water surface. False when the ray hits nothing.
    virtual bool PickGround(int32_t /*x*/, int32_t /*y*/, int /*mode*/, float /*point*/[3]) { return false; }
    // The display landscape's surface height at a world position.
    virtual float GetSurfaceHeight(float /*x*/, float /*y*/) { return 0.0f; }
    // The placement preview of the 3D view: the display model of an entity
    // type turned by an angle (radians); type 0, or a type the display has no
    // model for, leaves the preview without a model. The same type again keeps the model.
    virtual void SetPreviewModel(uint32_t /*type*/, float /*angle*/) {}
    // Stands the preview on a world point.
    virtual void SetPreviewPosition(float /*x*/, float /*y*/, float /*z*/) {}
    // 0 switches the preview off, 1 shows it as a valid place, 2 as an invalid one.
    virtual void SetPreviewLook(uint32_t /*look*/) {}
    // Shows the command acknowledgement at a world position.
    virtual void AcknowledgePosition(float /*x*/, float /*y*/) {}
    // Rebuilds the display's selection list from every entry, soldiers included.
    virtual void SetSelectionList(const CEntitySelection& /*selection*/) {}
    // The display's viewing player and the sound system's player.
    virtual void SetViewingPlayer(int32_t /*player*/) {}
    // Moves the camera to look at a world position.
    virtual void LookAt(float /*x*/, float /*y*/) {}
    // Shows the widget "NetworkProblem" while the network reports a problem (once a frame).
    virtual void UpdateNetworkProblem() {}
    // A minimap signal of a kind (0 own battle, 1 an ally's) at a world position.
    virtual void AddMiniMapSignal(int32_t /*kind*/, float /*x*/, float /*y*/) {}
    // The on-screen amount over an entity: a rising "+N" of the on-screen information.
    virtual void ShowResourceAmount(uint32_t entityId, int32_t amount);
    // A note shown for some seconds (0: until the notes are cleared) in the notes window.
    virtual void AddNote(const std::string& text, float seconds);
    // A game event for the short messages, after the manager's own handling.
    virtual void OnFeedbackEvent(const QN::CEvent& event);
    // The shown name of a good: the name lookup's when it exists.
    virtual std::string GetGoodName(int32_t good);
    // The local player's name in a network session; empty without one.
    virtual std::string GetLocalUserName() { return {}; }

    // The seconds clock that tells double clicks apart.
    virtual double GetTimeSeconds();
    // The screen's size in pixels; the GUI's design space of 1024 x 768 unless told.
    virtual void GetScreenSize(int32_t& width, int32_t& height) {
        width = 1024;
        height = 768;
    }
    // The camera's mouse flag: switched off while a selection drag holds the mouse.
    virtual void SetCameraMouseFlag(bool /*on*/) {}
    // The logic's entities of a player, in the logic's order.
    virtual void GetEntitiesOfPlayer(int32_t /*player*/, std::vector<uint32_t>& /*ids*/) {}
    // The position of the entity's display entity; false when the display shows none.
    virtual bool GetDisplayedPosition(uint32_t /*entityId*/, float& /*x*/, float& /*y*/) { return false; }
    // The logic's terrain height at the tile of a world position (tiles of
    // 100 world units, one border row and column before the first).
    virtual float GetTileTerrainHeight(float /*x*/, float /*y*/) { return 0.0f; }
    // The logic's water height at a world position (water cells span four tiles).
    virtual float GetWaterHeight(float /*x*/, float /*y*/) { return 0.0f; }
    // The pixel of a world point through the camera; false when it does not project onto the screen.
    virtual bool ProjectToScreen(float /*x*/, float /*y*/, float /*z*/, float& /*screenX*/, float& /*screenY*/) {
        return false;
    }

    // The entities of the clumps the display saw in its last pass, in its
    // order; clumps without a display entity are left out.
    virtual void GetEntitiesOnScreen(std::vector<SScreenEntity>& /*entities*/) {}
    // The frame position of the entity's display entity; false when the display has none.
    virtual bool GetDisplayedFrame(uint32_t /*entityId*/, float& /*x*/, float& /*y*/, float& /*z*/) { return false; }
    // A player's colour (0xAARRGGBB) as the display draws it; white unless the display tells.
    virtual uint32_t GetPlayerColor(int32_t /*player*/) { return 0xFFFFFFFF; }

    // The camera's values; false without a camera.
    virtual bool GetCameraReadout(SCameraReadout& /*readout*/) { return false; }
    // The network's values; false without a network access interface.
    virtual bool GetNetworkReadout(SNetworkReadout& /*readout*/) { return false; }
    // The landscape regions the camera shows (region x, y; 32 x 32 grid cells each).
    virtual void GetVisibleRegions(std::vector<std::pair<int32_t, int32_t>>& /*regions*/) {}
    // The terrain height of a grid node and the tile number of its cell; false outside the map.
    virtual bool GetGridCell(int32_t /*cellX*/, int32_t /*cellY*/, float& /*height*/, uint32_t& /*tile*/) {
        return false;
    }
    // The entities in a region's lists whose access category's bit is in the mask.
    virtual void GetRegionEntities(int32_t /*regionX*/, int32_t /*regionY*/, uint32_t /*categoryMask*/,
                                   std::vector<uint32_t>& /*ids*/) {}

    // The software cursor's effect model in the GUI scene; null for none.
    virtual std::unique_ptr<IMouseEffectModel> CreateMouseEffectModel();

    // The services that do nothing.
    static IViewServices& None();
};

}  // namespace GGUI
