#include "render/ext/IncludeManager.h"

#include "core/FileStreamEx.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace QNRw {

namespace {

using namespace D3DX9;

// The file layer's mode for reading an existing file, shared for reading.
constexpr uint32_t ReadMode = 275;

// An effect file names its includes: keep them inside the effects folder.
bool IsOneComponent(const char* name) {
    if (std::strstr(name, ".."))
        return false;
    for (const char* c = name; *c; ++c) {
        if (*c == '\\' || *c == '/' || *c == ':')
            return false;
    }
    return true;
}

}  // namespace

CIncludeManager::CIncludeManager(const char* folder) {
    if (folder) {
        std::strncpy(m_folder, folder, MaxPath);
        m_folder[MaxPath] = '\0';
    }
}

HRESULT CIncludeManager::Open(D3DXINCLUDE_TYPE, const char* fileName, const void*, const void** data,
                              D3D9::UINT* bytes) {
    if (data)
        *data = nullptr;
    if (bytes)
        *bytes = 0;
    if (!fileName || !*fileName || !data || !bytes)
        return E_INVALIDARG;
    if (!IsOneComponent(fileName))
        return E_INVALIDARG;

    std::string path = std::string(m_folder) + fileName;
    if (path.size() > MaxPath)
        path.resize(MaxPath);

    QN::CFileStreamEx stream;
    stream.Open(path.c_str(), ReadMode);  // a missing file throws the file layer's exception
    const uint32_t size = stream.GetSize();
    if (size == 0)
        return E_FAIL;
    std::unique_ptr<char[]> block(new (std::nothrow) char[size]);
    if (!block)
        return E_FAIL;
    const uint32_t read = stream.Read(block.get(), size);
    stream.Close();
    *data = block.release();
    *bytes = read;
    return S_OK;
}

HRESULT CIncludeManager::Close(const void* data) {
    if (!data)
        return E_INVALIDARG;
    delete[] static_cast<const char*>(data);
    return S_OK;
}

}  // namespace QNRw
