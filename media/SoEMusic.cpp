/*
 * Plays music in two stream slots, so that a new piece can fade in while the old one fades out.
 * Start and Stop register fades, and Update moves them along and closes streams that have reached
 * silence. A stream's level is its own 0..127 volume over 127, times the main factor and the music
 * factor. User data 1 holds the volume a stream is heading for, from which SetMusicVolume works
 * out the level when no fade is running.
 */
#include "media/SoEMusic.h"

#include "core/FileSystem.h"
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "media/SoESound.h"
#include "platform/os/files/File.h"

#include <algorithm>
#include <cstring>

namespace ESnd {

bool IsDataPath(const char* path) {
    // A leading slash or a colon would make the path absolute or name a drive.
    if (path == nullptr || path[0] == '\0' || path[0] == '\\' || path[0] == '/' || std::strchr(path, ':') != nullptr) {
        return false;
    }
    const std::string text(path);
    size_t begin = 0;
    while (begin <= text.size()) {
        // The last segment has no separator after it, so min ends it at the text's end. "a\..\b"
        // is refused at its second segment, while "a\..b" passes, since only a segment of exactly
        // two dots counts.
        const size_t end = std::min(text.find_first_of("\\/", begin), text.size());
        if (text.compare(begin, end - begin, "..") == 0 && end - begin == 2) {
            return false;
        }
        begin = end + 1;
    }
    return true;
}

CSoEMusic::~CSoEMusic() {
    CloseAll();
}

void CSoEMusic::CloseAll() {
    for (Mss::HStream& slot : m_slots) {
        if (slot != nullptr) {
            Mss::CloseStream(slot);
            slot = nullptr;
        }
    }
    // The fades hold handles of the streams just closed, so they have to go as well.
    m_fades = {};
}

void CSoEMusic::Start(const char* path, int32_t volume, bool looped) {
    const Mss::HDigitalDriver driver = m_sound.GetDigitalDriver();
    if (driver == nullptr) {
        return;
    }
    if (!IsDataPath(path)) {
        QN::Log("The music \"%s\" lies outside the data and is not played.\n", path != nullptr ? path : "");
        return;
    }
    const auto playing = [](Mss::HStream stream) {
        return stream != nullptr && Mss::StreamStatus(stream) == Mss::StatusPlaying;
    };
    const bool aPlays = playing(m_slots[0]);
    const bool bPlays = playing(m_slots[1]);
    if (aPlays && bPlays) {
        // The request is dropped, not queued: both slots are taken until one piece ends.
        return;  // a cross-fade is under way
    }
    // If slot 1 plays, old is 1 and free is 0; if neither plays, old is -1 and slot 0 is used.
    const int old = aPlays ? 0 : (bPlays ? 1 : -1);
    const int free = aPlays ? 1 : 0;
    if (old >= 0) {
        FadeOut(m_slots[old], StartFadeMs);
    }
    if (m_slots[free] != nullptr) {
        // Finished or paused: it makes room for the new piece.
        Close(m_slots[free]);
    }
    char realPath[QN::RealPathSize] = {};
    QN::CFileSystemMgr* files = QN::CFileSystemMgr::Instance();
    if (files == nullptr || !files->GetRealPath(realPath, path)) {
        return;
    }
    const Mss::HStream stream = Mss::OpenStream(driver, Files::ResolvePath(realPath).c_str());
    if (stream == nullptr) {
        return;
    }
    if (looped) {
        m_loopedPath = path;
        m_loopedVolume = static_cast<uint32_t>(volume);
        Mss::SetStreamLoopCount(stream, 0);
    } else {
        m_loopedPath.clear();
        m_loopedVolume = 0;
        Mss::SetStreamLoopCount(stream, 1);
    }
    // Silenced before it starts, so nothing is heard at full level before the first Update runs
    // the fade.
    Mss::SetStreamVolumeLevels(stream, 0.0f, 0.0f);
    Mss::StartStream(stream);
    if (CStreamFade* fade = FreeFade()) {
        *fade = CStreamFade{stream, false, 0, StartFadeMs, 0, volume};
    }
    Mss::SetStreamUserData(stream, 1, static_cast<uint32_t>(volume));
    m_slots[free] = stream;
}

void CSoEMusic::Stop() {
    m_loopedPath.clear();
    m_loopedVolume = 0;
    for (Mss::HStream stream : m_slots) {
        if (stream != nullptr) {
            FadeOut(stream, StopFadeMs);
        }
    }
}

void CSoEMusic::FadeOut(Mss::HStream stream, uint32_t durationMs) {
    float left = 0.0f;
    float right = 0.0f;
    Mss::StreamVolumeLevels(stream, left, right);
    const float main = m_sound.GetVolumeFactor(FactorMain);
    // Takes both factors out again to get back to the stream's own volume: level 0.2 with music
    // factor 0.5 and main factor 0.8 gives 0.5, so the fade starts from 63. A factor of 0 is
    // skipped to avoid dividing by it.
    if (m_factor > 0.0f) {
        left /= m_factor;
    }
    if (main > 0.0f) {
        left /= main;
    }
    // A fade already running on this stream is replaced, so a fade-in turns round at its current
    // volume and no stream has two fades.
    CStreamFade* fade = FadeOf(stream);
    if (fade == nullptr) {
        fade = FreeFade();
    }
    if (fade != nullptr) {
        *fade = CStreamFade{stream, false, 0, durationMs, static_cast<int32_t>(left * 127.0f), 0};
    }
    Mss::SetStreamUserData(stream, 1, 0);
}

CStreamFade* CSoEMusic::FadeOf(Mss::HStream stream) {
    for (CStreamFade& fade : m_fades) {
        if (fade.stream == stream) {
            return &fade;
        }
    }
    return nullptr;
}

CStreamFade* CSoEMusic::FreeFade() {
    // An unused entry is one whose stream is null.
    return FadeOf(nullptr);
}

void CSoEMusic::Close(Mss::HStream stream) {
    // Fade and slot let go of the handle before the stream is closed, so a later Update cannot
    // touch it. The parameter is a copy, so clearing the slot it came from does not change it.
    if (CStreamFade* fade = FadeOf(stream)) {
        *fade = CStreamFade{};
    }
    for (Mss::HStream& slot : m_slots) {
        if (slot == stream) {
            slot = nullptr;
        }
    }
    Mss::CloseStream(stream);
}

void CSoEMusic::SetMusicVolume(float value) {
    m_factor = value;
    const float main = m_sound.GetVolumeFactor(FactorMain);
    for (Mss::HStream stream : m_slots) {
        // Fading streams are left out because RunFade applies the new factor at its next step. For
        // the others, volume 100 with main 0.5 and factor 0.8 gives 40 / 127, about 0.31.
        if (stream != nullptr && FadeOf(stream) == nullptr) {
            const float level = static_cast<float>(Mss::StreamUserData(stream, 1)) * main * m_factor / 127.0f;
            Mss::SetStreamVolumeLevels(stream, level, level);
        }
    }
}

void CSoEMusic::SetMusicPaused(bool paused) {
    if (paused == m_paused) {
        return;
    }
    m_paused = paused;
    for (Mss::HStream stream : m_slots) {
        if (stream == nullptr) {
            continue;
        }
        const Mss::Status status = Mss::StreamStatus(stream);
        if (paused && status == Mss::StatusPlaying) {
            Mss::PauseStream(stream, 1);
        } else if (!paused && status == Mss::StatusStopped) {
            Mss::PauseStream(stream, 0);
        }
    }
}

void CSoEMusic::Update(float realTime) {
    for (Mss::HStream stream : m_slots) {
        if (stream != nullptr) {
            Mss::StreamStatus(stream);  // keeps its buffers filled
        }
    }
    // Paused streams have still been serviced above; only the fades wait.
    if (m_paused) {
        return;
    }
    const float now = realTime * 1000.0f;
    for (CStreamFade& fade : m_fades) {
        if (fade.stream != nullptr) {
            RunFade(fade, now);
        }
    }
}

void CSoEMusic::RunFade(CStreamFade& fade, float now) {
    if (!fade.started) {
        fade.started = true;
        fade.start = static_cast<uint32_t>(now);
        // Until the first step `end` holds the duration, as Start and FadeOut have no clock: 2000
        // with a start of 5000 becomes 7000.
        fade.end += fade.start;
    }
    const float span = static_cast<float>(fade.end) - static_cast<float>(fade.start);
    // A fade without length counts as complete, which also avoids a division by zero.
    const float progress = span > 0.0f ? (now - static_cast<float>(fade.start)) / span : 1.0f;
    int32_t volume = 0;
    bool done = false;
    // A quarter of the way from 100 to 0 gives 100 - 25 = 75. A late frame can push progress past
    // 1; `done` then brings the volume back to the target.
    if (fade.from > fade.to) {
        volume = fade.from - static_cast<int32_t>(static_cast<float>(fade.from - fade.to) * progress);
        done = volume <= fade.to;
    } else {
        volume = static_cast<int32_t>(static_cast<float>(fade.to - fade.from) * progress) + fade.from;
        done = volume >= fade.to;
    }
    if (done) {
        volume = fade.to;
    }
    const float level = m_sound.GetVolumeFactor(FactorMain) * m_factor *
                        std::clamp(static_cast<float>(volume) / 127.0f, 0.0f, 1.0f);
    Mss::SetStreamVolumeLevels(fade.stream, level, level);
    if (done) {
        // Copied out first, because resetting the entry wipes the handle that Close needs.
        const Mss::HStream stream = fade.stream;
        fade = CStreamFade{};
        if (level == 0.0f) {
            Close(stream);
        }
    }
}

}  // namespace ESnd
