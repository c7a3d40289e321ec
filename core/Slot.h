#pragma once

namespace QN {

// A callable bound to an object: Invoke calls it with the arguments given.
template <class... Args>
class TSlotBase {
public:
    virtual ~TSlotBase() = default;
    virtual void Invoke(Args... args) = 0;
    // The object the slot calls, for disconnecting by owner; null when none.
    virtual const void* GetTargetAddress() const { return nullptr; }
};

using CSlotBase = TSlotBase<>;

// A member function of T bound to a target that the slot does not own.
template <class T, class... Args>
class TSlotEx : public TSlotBase<Args...> {
public:
    using Method = void (T::*)(Args...);

    TSlotEx(T* target, Method method) : m_target(target), m_method(method) {}

    void Invoke(Args... args) override { (m_target->*m_method)(args...); }
    T* GetTarget() const { return m_target; }
    const void* GetTargetAddress() const override { return m_target; }

private:
    T* m_target;
    Method m_method;
};

template <class T>
using TSlotEx0 = TSlotEx<T>;
template <class T, class A>
using TSlotEx1 = TSlotEx<T, A>;
template <class T, class A, class B>
using TSlotEx2 = TSlotEx<T, A, B>;

}  // namespace QN
