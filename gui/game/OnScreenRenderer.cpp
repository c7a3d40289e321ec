/*
 * Holds the materials, fonts and elements of the on-screen information and offers the drawing
 * helpers that work on them. Draw passes a request to the element of that kind, and each element
 * keeps a reference back to this renderer. Bars and soldier marks share one atlas material whose
 * colour and texture piece are rewritten before every draw. Resource gains form a separate path:
 * they are queued with a time stamp, then drawn and weeded out in a single pass per call.
 */
#include "gui/game/OnScreenRenderer.h"

#include "gui/game/OnScreenCanvas.h"
#include "gui/game/OnScreenElements.h"
#include "gui/game/OnScreenLogic.h"
#include "gui/game/ViewServices.h"

#include "core/IDManager.h"
#include "gui/engine/FontManager.h"
#include "gui/engine/Material.h"
#include "gui/engine/Rectangle.h"
#include "gui/engine/ResourceNames.h"

#include <algorithm>
#include <cstdio>

namespace GGUI {
namespace {

constexpr const char* OnScreenFolder = "graphics\\textures\\gui\\";
constexpr const char* EmblemPrefix = "data\\graphics\\textures\\gui\\MO_";
constexpr float FeedbackRaise = 100.0f;
constexpr float FeedbackFade = 170.0f;  // alpha a second

// The pieces of the bar and soldier-mark atlas, in texture space (x, y, width, height).
const EGUIX::CRectangle EmptyBarPiece{0.0f, 0.6875f, 0.375f, 0.09375f};
constexpr float BarFillTop = 0.5f;
// One screen pixel covers 1/64 of the texture in both directions: 12 pixels of height times
// 0.015625 give the 0.1875 of MarkHeight.
constexpr float MarkWidth = 0.015625f;
constexpr float MarkHeight = 0.1875f;
constexpr float MarksHigh = 12.0f;

}  // namespace

// The position in this list is the index into m_materials, so names and the material enumeration
// must keep the same order and length.
const char* const COnScreenRenderer::MaterialNames[MaterialCount] = {
    "onScreen_deadHero", "onScreen_NPCmarker", "onScreen_NoWorker", "onScreen_Alarm", "onScreen_Overtime",
    "onScreen_Emotion_happy", "onScreen_Emotion_angry", "onScreen_Emotion_good", "onScreen_Emotion_sad",
    "onScreen_Emotion_leave", "onScreen_Status_eat", "onScreen_Status_rest", "onScreen_Status_leave",
    "onScreen_Status_idle", "onScreen_Status_work", "onScreen_Status_flee", "MO_emblem_sword", "MO_emblem_archer",
    "MO_emblem_spear", "MO_emblem_cavalry", "MO_emblem_cannon", "MO_emblem_thief", "MO_emblem_rifle",
    "MO_emblem_scout", "i_refine_gold", "i_refine_iron", "i_refine_mud", "i_refine_stone", "i_refine_sulphur",
    "i_refine_wood", "i_res_gold", "i_res_iron", "i_res_mud", "i_res_stone", "i_res_sulfur", "onScreen_Worker",
    "onScreen_Sleeper", "onScreen_Chomping", "onScreen_Hearts_bw", "onScreen_Stars_1", "onScreen_Stars_2",
    "onScreen_Stars_3", "onScreen_Stars_4", "onScreen_Stars_5", "MO_empty",
};

// Alpha sits in the top byte, then red, green and blue: 0x80FF4000 becomes red 255, green 64, blue
// 0, alpha 128.
EGUIX::CColor UnpackColor(uint32_t packed) {
    return EGUIX::CColor{static_cast<int32_t>((packed >> 16) & 0xFF), static_cast<int32_t>((packed >> 8) & 0xFF),
                         static_cast<int32_t>(packed & 0xFF), static_cast<int32_t>(packed >> 24)};
}

COnScreenRenderer::COnScreenRenderer(const QN::IIDManager* entityTypes) {
    for (int i = 0; i < MaterialCount; ++i) {
        const std::string file = std::string(OnScreenFolder) + MaterialNames[i];
        m_materials[i] = std::make_unique<EGUIX::CMaterial>(file.c_str(), 0.0f, 0.0f, 1.0f, 1.0f, 255, 255, 255, 255);
    }
    EGUIX::CFontManager* fonts = EGUIX::CFontManager::GetInstance();
    m_numbersFont = EGUIX::GetResourceID(fonts, "Data\\Menu\\Fonts\\onscreennumberssmall.met");
    m_textFont = EGUIX::GetResourceID(fonts, "Data\\Menu\\Fonts\\Onscreen10.met");
    // Starts at 1, leaving out id 0. A null table skips the loop, so there are no emblems and
    // GetEmblem answers null for every name.
    for (uint32_t type = 1; entityTypes && type < entityTypes->GetCount(); ++type) {
        const char* name = entityTypes->GetNameByID(type);
        if (!name)
            continue;
        const std::string file = std::string(EmblemPrefix) + name;
        m_emblems[name] = std::make_unique<EGUIX::CMaterial>(file.c_str(), 0.0f, 0.0f, 1.0f, 1.0f, 255, 255, 255, 255);
    }
    // Made last, when materials and fonts are in place. The elements keep a reference to this
    // object, so it must stay at its address while they live.
    for (int i = 0; i < ElementCount; ++i)
        m_elements[i] = MakeOnScreenElement(static_cast<EElement>(i), *this);
}

COnScreenRenderer::~COnScreenRenderer() = default;

const EGUIX::CMaterial* COnScreenRenderer::GetEmblem(const std::string& typeName) const {
    const auto found = m_emblems.find(typeName);
    return found == m_emblems.end() ? nullptr : found->second.get();
}

void COnScreenRenderer::Draw(EElement which, SOnScreenDraw& draw, const SOnScreenRecord& record, float x, float y) {
    m_elements[which]->Draw(draw, record, x, y);
}

void COnScreenRenderer::DrawIcon(SOnScreenDraw& draw, const EGUIX::CMaterial& material, float left, float top) {
    float width = 0.0f;
    float height = 0.0f;
    draw.canvas.GetIconSize(material, width, height);
    draw.canvas.DrawMaterial(material, EGUIX::CRectangle(left, top, width, height));
}

void COnScreenRenderer::DrawIconCentred(SOnScreenDraw& draw, const EGUIX::CMaterial& material, float x, float y) {
    float width = 0.0f;
    float height = 0.0f;
    draw.canvas.GetIconSize(material, width, height);
    draw.canvas.DrawMaterial(material, EGUIX::CRectangle(x - width / 2.0f, y - height / 2.0f, width, height));
}

void COnScreenRenderer::DrawIconLeftAt(SOnScreenDraw& draw, const EGUIX::CMaterial& material, float x, float y) {
    float width = 0.0f;
    float height = 0.0f;
    draw.canvas.GetIconSize(material, width, height);
    draw.canvas.DrawMaterial(material, EGUIX::CRectangle(x, y - height / 2.0f, width, height));
}

// Fraction is expected between 0 and 1 and is not clamped here. Texture piece and screen width
// shrink together, so the fill is cropped, not squeezed: width 40 at 0.5 draws 20 pixels from a
// piece 0.1875 wide.
void COnScreenRenderer::DrawBar(SOnScreenDraw& draw, float x, float y, float width, float fraction,
                                const EGUIX::CColor& fill) {
    EGUIX::CMaterial& atlas = *m_materials[Hearts];
    atlas.color = EGUIX::CColor{255, 255, 255, 255};
    atlas.textureCoordinates = EmptyBarPiece;
    draw.canvas.DrawMaterial(atlas, EGUIX::CRectangle(x, y, width, BarHeight));
    // The empty bar is already drawn beneath; colour and piece must both change before the fill
    // goes on top.
    atlas.color = fill;
    atlas.textureCoordinates = EGUIX::CRectangle(0.0f, BarFillTop, EmptyBarPiece.w * fraction, EmptyBarPiece.h);
    draw.canvas.DrawMaterial(atlas, EGUIX::CRectangle(x, y, width * fraction, BarHeight));
}

void COnScreenRenderer::DrawSoldierMarks(SOnScreenDraw& draw, float x, float y, int32_t maximum, int32_t count,
                                         const EGUIX::CColor& fill) {
    EGUIX::CMaterial& atlas = *m_materials[Hearts];
    atlas.color = EGUIX::CColor{255, 255, 255, 255};
    // Each soldier takes 3 pixels, so a maximum of 8 gives a strip 24 pixels wide from 0.375 of
    // the texture. The empty marks lie in the second row of the atlas, the filled ones in the
    // first.
    atlas.textureCoordinates = EGUIX::CRectangle(0.0f, MarkHeight, 3.0f * maximum * MarkWidth, MarkHeight);
    draw.canvas.DrawMaterial(atlas, EGUIX::CRectangle(x, y, 3.0f * maximum, MarksHigh));
    atlas.color = fill;
    atlas.textureCoordinates = EGUIX::CRectangle(0.0f, 0.0f, 3.0f * count * MarkWidth, MarkHeight);
    draw.canvas.DrawMaterial(atlas, EGUIX::CRectangle(x, y, 3.0f * count, MarksHigh));
}

void COnScreenRenderer::DrawIconRow(SOnScreenDraw& draw, float x, float y, const std::vector<uint32_t>& ids,
                                    int32_t places) {
    // The row begins 8 pixels left of x.
    float pen = x - 8.0f;
    for (uint32_t id : ids) {
        const char* name = draw.logic.GetEntityTypeName(draw.logic.GetEntityType(id));
        if (const EGUIX::CMaterial* emblem = name ? GetEmblem(name) : nullptr)
            DrawIconLeftAt(draw, *emblem, pen, y);
        // Moves on even when no emblem was found, so a missing one leaves a gap and later icons
        // keep their places.
        pen += IconStep;
    }
    // The cast keeps the difference signed: 5 places with 3 ids draw 2 empty icons, while 2 places
    // with 3 ids give -1 and draw none. Ids beyond the places are still drawn.
    for (int32_t free = places - static_cast<int32_t>(ids.size()); free > 0; --free) {
        DrawIconLeftAt(draw, *m_materials[Empty], pen, y);
        pen += IconStep;
    }
}

void COnScreenRenderer::DrawText(SOnScreenDraw& draw, const char* text, uint32_t font, float x, float y,
                                 const EGUIX::CColor& color) {
    draw.canvas.DrawText(text, font, x, y, color);
}

void COnScreenRenderer::AddResourceFeedback(IViewServices& view, uint32_t entityId, int32_t amount, float now) {
    std::vector<SScreenEntity> onScreen;
    view.GetEntitiesOnScreen(onScreen);
    // A gain for an entity that is off screen at this moment is dropped, not kept for later.
    if (std::any_of(onScreen.begin(), onScreen.end(),
                    [entityId](const SScreenEntity& entity) { return entity.entityId == entityId; }))
        m_feedback.push_back({now, entityId, amount});
}

void COnScreenRenderer::RenderResourceFeedback(IViewServices& view, IOnScreenCanvas& canvas, float now) {
    // The predicate both draws an entry and decides whether it goes: true removes it undrawn,
    // false keeps it after drawing. An entry whose entity leaves the screen is removed for good.
    std::erase_if(m_feedback, [&](const SResourceFeedback& entry) {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        float screenX = 0.0f;
        float screenY = 0.0f;
        const float age = now - entry.time;
        // An entry that has risen and faded is done, even while its entity stays on screen.
        if (!view.GetDisplayedFrame(entry.entityId, x, y, z) ||
            !view.ProjectToScreen(x, y, z + FeedbackRaise, screenX, screenY) || age >= FeedbackLifetime)
            return true;
        // Opaque up to FeedbackFadeStart, then falling by 170 a second: half a second later 255 -
        // 85 = 170 is left. It reaches 0 after 1.5 seconds, so a lifetime longer than that past
        // the fade start would make alpha negative.
        const float alpha = age <= FeedbackFadeStart ? 255.0f : 255.0f - (age - FeedbackFadeStart) * FeedbackFade;
        char text[32];
        std::snprintf(text, sizeof text, "+%d", entry.amount);
        // Screen y grows downwards, so subtracting the rise moves the number up as it ages.
        canvas.DrawText(text, m_numbersFont, screenX, screenY - FeedbackRise * age,
                        EGUIX::CColor{255, 255, 0, static_cast<int32_t>(alpha)});
        return false;
    });
}

}  // namespace GGUI
