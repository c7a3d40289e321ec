#pragma once

#include <cstdint>
#include <functional>

struct RwCamera;
struct RwRaster;
struct RwTexture;

// The video player: full-screen playback for the scripts and video
// collections for the GUI. Video files are untrusted: a file that cannot be
// read or opened gives null or 0, never an exception.
namespace EVid {

class ISubTitleDrawer;

// Asked between frames of a full-screen video; false asks it to stop.
using MessagePump = std::function<bool()>;

class IVideoPlayback {
public:
    // Closes the video, its raster and its file.
    virtual void Release() = 0;

protected:
    virtual ~IVideoPlayback() = default;
};

class IVideoPlaybackRW : public IVideoPlayback {
public:
    // Plays the whole video over the camera's frame buffer, shown in `window`,
    // with its subtitles drawn by `subtitles` (none drawn when null), and
    // returns when it is over or the pump answers false. Nothing happens
    // without a camera.
    virtual void Play(void* window, RwCamera* camera, const MessagePump& pump, ISubTitleDrawer* subtitles) = 0;
};

// Named videos held in memory, one of them current and decoded into a texture.
class IVideoCollection {
public:
    virtual void Release() = 0;
    // Loads a video of the data once and answers its id; 0 for an empty name
    // or a file that cannot be read or opened.
    virtual uint32_t AddVideo(const char* name) = 0;
    // Makes a loaded video current and shows its first frame; an unknown
    // name leaves none current and the texture black.
    virtual void Play(const char* name, bool looped) = 0;
    // No current video; the texture is cleared.
    virtual void Stop() = 0;
    // Shows the current video's next frame when it is due; a video not looped
    // stays on its last frame and then none is current.
    virtual void Update() = 0;
    // 0 x 0 without texture.
    virtual void GetTextureSize(uint32_t& width, uint32_t& height) = 0;
    // 0 x 0 without a current video.
    virtual void GetVideoSize(uint32_t& width, uint32_t& height) = 0;

protected:
    virtual ~IVideoCollection() = default;
};

class IVideoCollectionRW : public IVideoCollection {
public:
    // Replaces the texture: at least 16 x 16, the exact size below 257, else
    // (or when refused) the next powers of two; none for a size below 1.
    virtual void CreateTexture(uint32_t width, uint32_t height) = 0;
    // The texture to draw, or null.
    virtual RwTexture* GetTexture() = 0;
};

class IVideo {
public:
    virtual void Release() = 0;
    // A full-screen playback of a video file of the data with the sound track
    // of `language` ("de"); null on any failure.
    virtual IVideoPlaybackRW* CreatePlayback(const char* language, const char* path) = 0;
    virtual IVideoCollectionRW* CreateCollection() = 0;

protected:
    virtual ~IVideo() = default;
};

// A raster with an engine texture on it, of one size and Direct3D format.
class IVideoRaster {
public:
    virtual ~IVideoRaster() = default;
    // Makes the raster; false (and empty) when that exact size is refused.
    virtual bool Create(uint32_t width, uint32_t height, uint32_t format) = 0;
    virtual RwRaster* Raster() = 0;
    virtual RwTexture* Texture() = 0;
    // The size made; 0 x 0 when empty.
    virtual uint32_t Width() const = 0;
    virtual uint32_t Height() const = 0;
    // The pixels for writing and the bytes of a row; null when already locked or empty.
    virtual uint8_t* Lock(uint32_t& pitch) = 0;
    virtual void Unlock() = 0;
};

// Makes empty rasters: the rendering extension's dynamic textures in the game.
class IVideoRasterFactory {
public:
    virtual ~IVideoRasterFactory() = default;
    // Null when there is no engine to make them on.
    virtual IVideoRaster* CreateRaster() = 0;
};

}  // namespace EVid
