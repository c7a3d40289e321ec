#pragma once

#include <memory>

namespace QN {

// The deleter of objects that end themselves through Release (serializers,
// formatters, ID managers and groups); a null pointer is never released.
struct CReleaseDeleter {
    template <class T>
    void operator()(T* object) const {
        object->Release();
    }
};

// Owns an object that ends through Release.
template <class T>
using TReleasePtr = std::unique_ptr<T, CReleaseDeleter>;

}  // namespace QN
