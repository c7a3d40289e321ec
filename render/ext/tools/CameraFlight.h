#pragma once

#include <cstdint>
#include <map>

namespace QN {
struct CFieldInfo;
}

namespace ERwTools {

// One saved flight key: the value a list reaches at a time.
struct SFlightKey {
    float Time = 0.0f;
    float Data = 0.0f;
};

// A scripted camera path: for each of five camera values a list of keys in
// game time (seconds), one key per time. Scripts add segments; the camera
// handler samples the lists once per logic turn while a flight runs. Keys
// with a time or value that is not a finite number are never stored.
class CCameraFlight {
public:
    enum EList : int { LookAtX, LookAtY, ZoomAngle, ZoomDistance, Angle, ListCount };
    using CKeyList = std::map<float, float>;

    // The value is reached at tEnd, starting from where the list stands at
    // tStart; keys before tStart are dropped. An empty list only takes (tEnd, value).
    void AddKey(int list, float value, float tStart, float tEnd);
    // Linear between keys, resting on the last key; before the first key its
    // value; `whenEmpty` for a list without keys.
    float Sample(int list, float time, float whenEmpty) const;
    bool IsEmpty() const;
    void Clear();
    const CKeyList& Keys(int list) const { return m_handler.Lists[list]; }

    // The flight's member table: one embedded row "Handler" with the five lists.
    static const QN::CFieldInfo* GetFieldTable();

private:
    struct SLists {
        CKeyList Lists[ListCount];
    };
    static const QN::CFieldInfo* ListsTable();

    SLists m_handler;
};

// Elements read from a file are filled in scratch keys taken from a pool of
// eight in stack order; a key that is not a finite number raises
// QN::CMessageException, failing the read. A reader that stops in the middle
// of an element leaves one taken: a scope restores the pool's depth when it ends.
class CFlightKeyScratchScope {
public:
    CFlightKeyScratchScope();
    ~CFlightKeyScratchScope();
    CFlightKeyScratchScope(const CFlightKeyScratchScope&) = delete;
    CFlightKeyScratchScope& operator=(const CFlightKeyScratchScope&) = delete;

private:
    uint32_t m_depth;
};

}  // namespace ERwTools
