#pragma once

#include "logic/interfaces/GameLogicInterface.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"

#include <memory>

namespace GGlue {
class CGluePropsMgr;
}

namespace GD {
class IDDisplay;
class CDDisplay;
}

namespace QNRw {
class IMetrics;
}

namespace Framework {

class IDisplayService;

// What entering a game makes before its game logic, in this order: the
// ambient sound types (the sound object's table when it published one, else
// the names of "Data\Config\AmbientSounds.xml", optional, published for the
// engine's field types while the environment lives), the type-property databases
// (GGlue::CGluePropsMgr::CreateManagers), the display made from them and the
// animation props built from the display, then the render statistics
// overlay for the display service's main camera (none while it has none).
// Every game logic of the game is made from its records; it ends after
// them, in reverse order.
class CGameEnvironment {
public:
    // Throws what CreateManagers and GD::CreateDisplay throw (a missing file:
    // QN::CFileException naming the path; a malformed display file:
    // QN::CMessageException naming it); nothing stays published then.
    explicit CGameEnvironment(IDisplayService* displayService = nullptr);
    ~CGameEnvironment();
    CGameEnvironment(const CGameEnvironment&) = delete;
    CGameEnvironment& operator=(const CGameEnvironment&) = delete;

    // The databases' words; the script states and word 7 are the caller's.
    void FillGameLogicInitData(GGL::SGameLogicInitData& init) const;
    GGlue::CGluePropsMgr& GetProps() { return *m_props; }
    // The statistics overlay, drawn on request; null without a main camera.
    QNRw::IMetrics* GetMetrics() const { return m_metrics.get(); }
    // The game display; null only while none could be made.
    GD::CDDisplay* GetDisplay() const;
    // Attaches a game's logic to the display (null detaches).
    void AttachGameLogic(GGL::IGLGameLogic* logic);

    // Reads "Data\Config\AmbientSounds.xml" (optional) into the published
    // ambient sound table, which the caller publishes.
    static void LoadAmbientSoundTypes();

private:
    // Withdraws the environment's own ambient table.
    void WithdrawAmbientSounds();

    // Null while the sound object's table serves.
    QN::TReleasePtr<QN::CIDManagerEx> m_ambientSounds;
    std::unique_ptr<GGlue::CGluePropsMgr> m_props;
    std::unique_ptr<GD::IDDisplay> m_display;  // null while another environment's serves
    QN::TReleasePtr<QNRw::IMetrics> m_metrics;
};

// Makes the game logic GGL::CGLGameLogic from the environment's records;
// null (logged) while one exists or when it cannot be made.
GGL::CGameLogicFactory GameLogicFactory();

}  // namespace Framework
