#pragma once

#include "core/Event.h"

#include <cstdint>
#include <map>
#include <memory>

namespace QN {
class IStream;
class IBinarySerializer;
}

namespace ECore {

class CReplayHandler;

// Writes and reads the header in front of a replay stream's events.
class IReplayStreamExtension {
public:
    virtual ~IReplayStreamExtension() = default;
    // Throws QN::CFileException when the stream cannot be written.
    virtual void WriteHeader(QN::IStream* stream, QN::IBinarySerializer* serializer) = 0;
    // False when the header is damaged (the replay is refused).
    virtual bool ReadHeader(QN::IStream* stream, QN::IBinarySerializer* serializer) = 0;
};

// One kind of replay (game or GUI): records what passes its handler and plays
// a loaded replay back. Stream failures throw QN::CFileException.
class IReplayMgr {
public:
    virtual ~IReplayMgr() = default;
    // Reads the whole file and its header into the extension; the handler
    // reads it from turn 0, in the form the file is in (Main/Replay/ReplayForm.h). False (logged) when the file is too large or its
    // header is damaged; an unreadable file throws QN::CFileException.
    virtual bool LoadReplay(const char* path, IReplayStreamExtension* extension) = 0;
    // The handler plays the loaded replay back, when there is one.
    virtual void StartPlayback() = 0;
    // Writes the recording so far, whole, into a new file.
    virtual void SaveReplay(const char* path) = 0;
    // Starts a new recording (and replay file, when named) at `turn`; answers the handler.
    virtual QN::IPostEvent* CreateHandler(QN::IPostEvent* next, IReplayStreamExtension* extension,
                                          const char* fileName, int32_t turn) = 0;
    // A logic turn begins: plays back its events and records its marker.
    virtual void BeginTurn() = 0;
    virtual QN::IPostEvent* GetHandler() = 0;
    // True while the loaded replay has events left to play.
    virtual bool IsPlayingBack() = 0;
    // The turn whose events the playback posts next, at the BeginTurn that
    // ends it (no later than it); -1 when none are left.
    virtual int32_t GetNextPlaybackTurn() = 0;
};

class CReplayMgr : public IReplayMgr {
public:
    // Largest replay file that is read.
    static constexpr uint32_t MaxReplaySize = 256u << 20;

    CReplayMgr();
    ~CReplayMgr() override;

    bool LoadReplay(const char* path, IReplayStreamExtension* extension) override;
    void StartPlayback() override;
    void SaveReplay(const char* path) override;
    QN::IPostEvent* CreateHandler(QN::IPostEvent* next, IReplayStreamExtension* extension, const char* fileName,
                                  int32_t turn) override;
    void BeginTurn() override;
    QN::IPostEvent* GetHandler() override;
    bool IsPlayingBack() override;
    int32_t GetNextPlaybackTurn() override;
    CReplayHandler& GetReplayHandler() { return *m_handler; }

private:
    std::unique_ptr<CReplayHandler> m_handler;
};

// The replay managers by index: 0 game replays ("rpl"), 1 GUI replays ("grp").
class IReplaySystem {
public:
    virtual ~IReplaySystem() = default;
    // A new manager for the index, replacing the one held; its flag becomes true.
    virtual IReplayMgr* CreateReplayManager(int32_t index, int32_t value) = 0;
    virtual void SetManagerFlag(int32_t index, bool flag) = 0;
    virtual bool GetManagerFlag(int32_t index) = 0;
    // Null when the index has none.
    virtual IReplayMgr* GetReplayManager(int32_t index) = 0;
};

class CReplaySystem : public IReplaySystem {
public:
    CReplaySystem();
    ~CReplaySystem() override;

    IReplayMgr* CreateReplayManager(int32_t index, int32_t value) override;
    void SetManagerFlag(int32_t index, bool flag) override;
    bool GetManagerFlag(int32_t index) override;
    IReplayMgr* GetReplayManager(int32_t index) override;

private:
    struct CRecord {
        std::unique_ptr<IReplayMgr> manager;
        bool flag = false;
    };
    std::map<int32_t, CRecord> m_managers;
};

// The one replay system while it exists (CreateReplaySystem), else null.
IReplaySystem* GetReplaySystem();

}  // namespace ECore
