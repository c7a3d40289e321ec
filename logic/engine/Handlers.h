#pragma once

#include <cstdint>

namespace QN {
class CEvent;
}

namespace EGL {

class CGLETaskArgs;

// A handler binds an owner object and one of its member functions behind one
// `Handle` operation. Event handlers return nothing; task handlers return 0
// (the task is done, the list goes on), 1 (the task put the entity into a
// state that carries it on) or 2 (the task changed the task list). The table
// that holds a handler owns it.
template <class Argument, class Result>
class IGLEHandler {
public:
    virtual ~IGLEHandler() = default;
    virtual Result Handle(Argument* argument) = 0;
};

using IEventHandler = IGLEHandler<QN::CEvent, void>;
using ITaskHandler = IGLEHandler<CGLETaskArgs, int>;

// The one implementation of both handler kinds. `Id` is the event or task id
// the handler is made for (part of the type only; the table key is given at
// registration). The argument is handed on cast down to `Payload`: the event
// id decides the payload class.
template <uint32_t Id, class Base, class Payload, class Owner, class Result>
class THandler final : public IGLEHandler<Base, Result> {
public:
    using Method = Result (Owner::*)(Payload*);

    THandler(Owner* owner, Method method) : m_owner(owner), m_method(method) {}

    Result Handle(Base* argument) override { return (m_owner->*m_method)(static_cast<Payload*>(argument)); }

private:
    Owner* m_owner;
    Method m_method;
};

// Shorthands: an event handler with payload class P, a task handler with
// argument class A, both bound to a member of Owner.
template <uint32_t Id, class P, class Owner>
using TEventHandler = THandler<Id, QN::CEvent, P, Owner, void>;
template <uint32_t Id, class A, class Owner>
using TTaskHandler = THandler<Id, CGLETaskArgs, A, Owner, int>;

// A state handler: takes the budget left in the turn in thousandths (1000 at
// its start) and answers the part it used; 0 or less means the rest of the
// turn, -1 that it changed the task list itself.
class IGLEStateHandler {
public:
    virtual ~IGLEStateHandler() = default;
    virtual int Handle(int thousandths) = 0;
};

template <class Owner>
class TStateHandler final : public IGLEStateHandler {
public:
    using Method = int (Owner::*)(int);

    TStateHandler(Owner* owner, Method method) : m_owner(owner), m_method(method) {}

    int Handle(int thousandths) override { return (m_owner->*m_method)(thousandths); }

private:
    Owner* m_owner;
    Method m_method;
};

}  // namespace EGL
