#pragma once

#include "core/Object.h"

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>

namespace QN {

// Hands out the keys under which the binary object stream names objects it
// writes (and ID managers it numbers), and queues the objects still to be
// written. Keys start at 1; 0 stands for null.
template <class T, class Key>
class ITQNSerializeMgr {
public:
    virtual ~ITQNSerializeMgr() = default;
    // The oldest queued object, removed from the queue, with its key; null when none is queued.
    virtual T* PopNext(Key* key) = 0;
    // The object's key; queues the object as the manager's rule says.
    virtual Key GetKey(T* object) = 0;
    // Empties the queue and starts the keys at 1 again.
    virtual void Reset() = 0;
};

// The queue of objects still to be written, oldest first, shared by the managers below.
template <class T, class Key>
class TQNQueuedSerializeMgr : public ITQNSerializeMgr<T, Key> {
public:
    T* PopNext(Key* key) override {
        if (m_queue.empty()) {
            return nullptr;
        }
        auto [object, objectKey] = m_queue.front();
        m_queue.pop_front();
        if (key) {
            *key = objectKey;
        }
        return object;
    }

protected:
    // Gives the object the next key and queues it.
    Key QueueWithNewKey(T* object) {
        const Key key = m_nextKey++;
        m_queue.emplace_back(object, key);
        return key;
    }
    void ResetQueue() {
        m_queue.clear();
        m_nextKey = 1;
    }

private:
    std::deque<std::pair<T*, Key>> m_queue;
    Key m_nextKey = 1;
};

// Reference mode 0: every request is a new copy of the object with a new key,
// so an object reached by two pointers is written twice. Keys are a counter,
// never addresses, so they fit 32 bits on every machine.
class CQNSerializeHardwareMgr : public TQNQueuedSerializeMgr<IObject, uint32_t> {
public:
    uint32_t GetKey(IObject* object) override { return QueueWithNewKey(object); }
    void Reset() override { ResetQueue(); }
};

// Reference mode 1 and the ID-manager numbering: one key per object, given at
// its first request, which alone queues it. The map is only looked up, never
// walked, so its order does not matter.
template <class T, class Key>
class TQNVirtualSerializeMgr : public TQNQueuedSerializeMgr<T, Key> {
public:
    Key GetKey(T* object) override {
        auto it = m_keys.find(object);
        if (it == m_keys.end()) {
            it = m_keys.emplace(object, this->QueueWithNewKey(object)).first;
        }
        return it->second;
    }
    void Reset() override {
        this->ResetQueue();
        m_keys.clear();
    }

private:
    std::unordered_map<T*, Key> m_keys;
};

}  // namespace QN
