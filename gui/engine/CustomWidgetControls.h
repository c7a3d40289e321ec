#pragma once

#include <cstdint>

namespace EGUIX {

// What the script table controls of the engine's own hosted objects (text
// input, scroll bar, video), reached through the hosted object's
// CastToIdentifier with the id of the class that implements it. A custom
// widget whose object answers none of them is left alone by those rows.

// A one-line text input.
class IStringInputControl {
public:
    static constexpr uint32_t InterfaceId = 0xBF22E2D6;
    virtual ~IStringInputControl() = default;
    // The text as UTF-8; with `masked` and password display, one "*" per character.
    virtual const char* GetText(bool masked) = 0;
    virtual void SetText(const char* utf8) = 0;
};

// A scroll-bar slider with a value from 0 to 100.
class IScrollBarControl {
public:
    static constexpr uint32_t InterfaceId = 0xFF947B86;
    virtual ~IScrollBarControl() = default;
    virtual int32_t GetValue() const = 0;
    // Clamped to 0..100; `notify` calls the script callback when it changed.
    virtual void SetValue(int32_t value, bool notify, uint32_t widgetId) = 0;
};

// A video played into the widget's rectangle.
class IVideoPlaybackControl {
public:
    static constexpr uint32_t InterfaceId = 0x687793A6;
    virtual ~IVideoPlaybackControl() = default;
    virtual void Start(const char* file, int32_t flag) = 0;
    virtual void Stop() = 0;
};

}  // namespace EGUIX
