#pragma once

#include <string>

namespace Win32 {

// A shared object loaded from an absolute path and released by the
// destructor. Exports are looked up by their plain names.
class CSharedLibrary {
public:
    // Loads the library; IsLoaded() tells whether it worked. A relative path
    // is refused, so no search path is ever walked.
    explicit CSharedLibrary(const std::string& absolutePath);
    ~CSharedLibrary();
    CSharedLibrary(const CSharedLibrary&) = delete;
    CSharedLibrary& operator=(const CSharedLibrary&) = delete;

    bool IsLoaded() const { return m_handle != nullptr; }
    // The export's address; null when there is none or nothing is loaded.
    void* GetProcAddress(const char* name) const;

private:
    void* m_handle = nullptr;
};

}  // namespace Win32
