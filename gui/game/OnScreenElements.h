#pragma once

#include "gui/game/OnScreenRenderer.h"

#include <memory>

namespace GGUI {

// One kind of on-screen information, drawn at a screen position for one
// entity's record. Texts are formatted into the element's buffer of 256
// characters, cut to fit.
class COnScreenElement {
public:
    static constexpr size_t TextSize = 256;

    explicit COnScreenElement(COnScreenRenderer& renderer) : m_renderer(renderer) {}
    virtual ~COnScreenElement() = default;
    COnScreenElement(const COnScreenElement&) = delete;
    COnScreenElement& operator=(const COnScreenElement&) = delete;

    virtual void Draw(SOnScreenDraw& draw, const SOnScreenRecord& record, float x, float y) = 0;
    const char* GetText() const { return m_text; }

protected:
    // Whether the entity (for a building the building) belongs to the controlled player.
    static bool IsLocal(const SOnScreenDraw& draw, const SOnScreenRecord& record);
    // Formats into the buffer, cut to fit; answers the buffer.
    const char* Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Copies into the buffer, cut to fit; answers the buffer.
    const char* Copy(const std::string& text);

    COnScreenRenderer& m_renderer;
    char m_text[TextSize] = {};
};

// The amount of a resource entity or of the deposit under a building; tells
// whether it showed one in its last draw.
class COnScreenElementResources final : public COnScreenElement {
public:
    using COnScreenElement::COnScreenElement;
    void Draw(SOnScreenDraw& draw, const SOnScreenRecord& record, float x, float y) override;
    bool IsAmountShown() const { return m_amountShown; }

private:
    bool m_amountShown = false;
};

// The element of a kind, drawing through the renderer.
std::unique_ptr<COnScreenElement> MakeOnScreenElement(COnScreenRenderer::EElement which, COnScreenRenderer& renderer);

}  // namespace GGUI
