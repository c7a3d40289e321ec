#pragma once

#include <cstdint>
#include <string>

namespace QN {
class CEvent;
}

namespace GGUI {

class CEntitySelection;

// Decides, per display entity under the mouse, whether a pick may take it.
class IPickFilter {
public:
    virtual ~IPickFilter() = default;
    // True to accept the logic entity; `solid` is set for buildings,
    // construction sites and resources, cleared for persons, animals and kegs.
    virtual bool Accept(uint32_t entityId, bool& solid) = 0;
};

// What the game GUI asks of the display, the camera, the sound and the
// windows it does not own. Screen positions are pixels, world positions
// world units. The defaults do nothing and answer "nothing there": the
// game GUI then still selects and commands, it only shows nothing and picks
// nothing under the mouse. Never throws.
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
    // The on-screen amount over an entity.
    virtual void ShowResourceAmount(uint32_t /*entityId*/, int32_t /*amount*/) {}
    // A note shown for some seconds.
    virtual void AddNote(const std::string& /*text*/, float /*seconds*/) {}
    // A game event for the feedback and the short messages, after the manager's own handling.
    virtual void OnFeedbackEvent(const QN::CEvent& /*event*/) {}
    // The shown name of a good; empty when unknown.
    virtual std::string GetGoodName(int32_t /*good*/) { return {}; }

    // The services that do nothing.
    static IViewServices& None();
};

}  // namespace GGUI
