#pragma once

#include <cstdint>
#include <cstring>

namespace QN {
class CEvent;
}

namespace EGL {

class CGLETaskArgs;
template <class Result, class Parameter>
struct TDirectCall;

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
    // The call of Handle as a table keeps it beside the handler's id, so that
    // calling reads no handler object. Handlers bound to a member hand out
    // the member itself; others a call of their Handle.
    virtual void GetDirectCall(TDirectCall<Result, Argument*>& call);
};

// A handler's call as plain data: the object, what to call on it and a
// function that joins them. Valid while the handler lives.
template <class Result, class Parameter>
struct TDirectCall {
    using Thunk = Result (*)(const TDirectCall& call, Parameter parameter);
    // Room for a member-function pointer of any class.
    static constexpr size_t MethodSize = 16;

    void* object = nullptr;
    Thunk thunk = nullptr;  // null: no handler
    alignas(void*) unsigned char method[MethodSize] = {};

    Result operator()(Parameter parameter) const { return thunk(*this, parameter); }

    // The call of `method` on `owner`.
    template <class Owner, class Method>
    void Bind(Owner* owner, Method member, Thunk joiner) {
        static_assert(sizeof(Method) <= MethodSize);
        object = const_cast<void*>(static_cast<const void*>(owner));
        thunk = joiner;
        std::memcpy(method, &member, sizeof member);
    }
    // The member Bind stored.
    template <class Method>
    Method GetMethod() const {
        Method member;
        std::memcpy(&member, method, sizeof member);
        return member;
    }
};

template <class Argument, class Result>
void IGLEHandler<Argument, Result>::GetDirectCall(TDirectCall<Result, Argument*>& call) {
    call = {};
    call.object = this;
    call.thunk = [](const TDirectCall<Result, Argument*>& self, Argument* argument) -> Result {
        return static_cast<IGLEHandler*>(self.object)->Handle(argument);
    };
}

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

    void GetDirectCall(TDirectCall<Result, Base*>& call) override { call.Bind(m_owner, m_method, &CallMember); }

private:
    static Result CallMember(const TDirectCall<Result, Base*>& call, Base* argument) {
        return (static_cast<Owner*>(call.object)->*call.template GetMethod<Method>())(static_cast<Payload*>(argument));
    }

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
    // The call of Handle as plain data, as for the event and task handlers.
    virtual void GetDirectCall(TDirectCall<int, int>& call) {
        call = {};
        call.object = this;
        call.thunk = [](const TDirectCall<int, int>& self, int thousandths) {
            return static_cast<IGLEStateHandler*>(self.object)->Handle(thousandths);
        };
    }
};

template <class Owner>
class TStateHandler final : public IGLEStateHandler {
public:
    using Method = int (Owner::*)(int);

    TStateHandler(Owner* owner, Method method) : m_owner(owner), m_method(method) {}

    int Handle(int thousandths) override { return (m_owner->*m_method)(thousandths); }
    void GetDirectCall(TDirectCall<int, int>& call) override { call.Bind(m_owner, m_method, &CallMember); }

private:
    static int CallMember(const TDirectCall<int, int>& call, int thousandths) {
        return (static_cast<Owner*>(call.object)->*call.template GetMethod<Method>())(thousandths);
    }

    Owner* m_owner;
    Method m_method;
};

}  // namespace EGL
