#pragma once

#include "online/ExtAlloc.h"

#include <cstdint>
#include <utility>

// An object shared by handles: it carries its own 64-bit use count and is
// destroyed through its virtual destructor when the last handle lets go.
class clSharedObject : public virtual ExtAlloc::OverrideAllocOperators {
public:
    clSharedObject() = default;
    clSharedObject(const clSharedObject&) = delete;
    clSharedObject& operator=(const clSharedObject&) = delete;
    virtual ~clSharedObject() = default;

    uint64_t UseCount() const { return m_uses; }

private:
    template <typename T>
    friend class clSharedHandle;
    uint64_t m_uses = 0;
};

// A counted handle to a clSharedObject. Copying adds a use; Release (and the
// destructor) drops one, destroying the object at 0 and clearing the handle.
template <typename T>
class clSharedHandle {
public:
    clSharedHandle() = default;
    // Takes a use of `object` (which may be null).
    explicit clSharedHandle(T* object) : m_object(object) { AddUse(); }
    clSharedHandle(const clSharedHandle& other) : m_object(other.m_object) { AddUse(); }
    clSharedHandle(clSharedHandle&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    clSharedHandle& operator=(clSharedHandle other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~clSharedHandle() { Release(); }

    void Release() {
        T* object = std::exchange(m_object, nullptr);
        if (object && --Base(object)->m_uses == 0)
            delete Base(object);
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    static clSharedObject* Base(T* object) { return object; }
    void AddUse() {
        if (m_object)
            ++Base(m_object)->m_uses;
    }

    T* m_object = nullptr;
};
