#pragma once

#include <memory>

#include "Main/Services/MainServices.h"

namespace Framework {

// Stand-ins for the services whose subsystems are not built yet. Each does
// nothing, answers null, 0 or false, and logs once that it is not there yet.
// A subsystem's own issue replaces its stand-in (the GUI engine is the real one).
class CNullServices {
public:
    CNullServices();
    ~CNullServices();
    CNullServices(const CNullServices&) = delete;
    CNullServices& operator=(const CNullServices&) = delete;

    // Every pointer set to a stand-in owned by this object.
    const CMainServices& Services() const { return m_services; }

private:
    struct CImpl;
    std::unique_ptr<CImpl> m_impl;
    CMainServices m_services;
};

}  // namespace Framework
