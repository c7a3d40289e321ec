#pragma once

namespace ECore {

// The data check of the engine's type properties: CheckData reports every
// problem through the data-check manager (core/DataCheck.h), each line led by
// `prefix` (usually the type's name), and answers true.
class ICheckData {
public:
    virtual bool CheckData(const char* prefix) = 0;

protected:
    ~ICheckData() = default;
};

}  // namespace ECore
