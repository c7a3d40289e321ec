#pragma once

#include <string>

namespace GK3VTools {

// A packed map mounted while its game starts: only the archive's
// "Maps\ExternalMap" folder, in front of every other source of the
// file-system manager, so that nothing else the archive holds replaces the
// game's own data. The destructor unmounts what is still mounted.
class CPackedMapMount {
public:
    static constexpr const char* MapPath = "Maps\\ExternalMap";

    CPackedMapMount() = default;
    ~CPackedMapMount();
    CPackedMapMount(const CPackedMapMount&) = delete;
    CPackedMapMount& operator=(const CPackedMapMount&) = delete;

    // Mounts the archive at a path on disk; false (logged) when it cannot be opened.
    bool Mount(const std::string& archivePath);
    // Removes the front mount of the manager again.
    void Unmount();
    bool IsMounted() const { return m_mounted; }

private:
    bool m_mounted = false;
};

}  // namespace GK3VTools
