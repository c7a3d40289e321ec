#pragma once

#include "media/VideoInterfaces.h"

namespace QNRw {
class IDynTexMgr;
}

namespace EVid {

// Rasters from dynamic textures (managed pool off) of a manager, or of the
// rendering extension engine's when none is given. A size the device would
// only make smaller counts as refused.
class CEngineRasterFactory final : public IVideoRasterFactory {
public:
    explicit CEngineRasterFactory(QNRw::IDynTexMgr* manager = nullptr) : m_manager(manager) {}
    IVideoRaster* CreateRaster() override;

private:
    QNRw::IDynTexMgr* m_manager;
};

// The factory the video objects use unless given another.
IVideoRasterFactory& EngineRasterFactory();

}  // namespace EVid
