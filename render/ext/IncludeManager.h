#pragma once

#include "platform/devices/d3dx9/D3DXEffect.h"

#include <cstddef>

namespace QNRw {

// The include handler given to the effect compiler: an included name is
// read from the folder it was made with (text ending in "\", at most 510
// characters, longer ones cut), through the core file layer, so includes
// come out of the game's archives. A name that is not a single path
// component ("\", "/", ":", "..") answers E_INVALIDARG and opens nothing; a
// file of 0 bytes or a failed allocation E_FAIL. A file the file layer does
// not find raises its QN::CFileException through Open unchanged.
class CIncludeManager final : public D3DX9::ID3DXInclude {
public:
    static constexpr size_t MaxPath = 510;

    explicit CIncludeManager(const char* folder);
    ~CIncludeManager() override = default;

    D3DX9::HRESULT Open(D3DX9::D3DXINCLUDE_TYPE type, const char* fileName, const void* parent, const void** data,
                        D3D9::UINT* bytes) override;
    // Frees a block Open handed out; E_INVALIDARG for null.
    D3DX9::HRESULT Close(const void* data) override;

private:
    char m_folder[MaxPath + 1] = {};
};

}  // namespace QNRw
