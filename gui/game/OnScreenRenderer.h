#pragma once

#include "gui/engine/Color.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace QN {
class IIDManager;
}

namespace EGUIX {
class CMaterial;
}

namespace GGUI {

class COnScreenElement;
class IOnScreenCanvas;
class IOnScreenLogic;
class IViewServices;
struct SOnScreenRecord;

// What the elements of one frame draw with.
struct SOnScreenDraw {
    IOnScreenCanvas& canvas;
    IOnScreenLogic& logic;
    int32_t controlledPlayer = 0;
    // The owner's colour, 0xAARRGGBB.
    uint32_t ownerColor = 0xFFFFFFFF;
    // The caller asks the Type element for centred text.
    bool centred = false;
};

// The textures, fonts and drawing elements of the on-screen information, and
// the rising "+N" numbers of gained resources. Materials are the GUI's
// "graphics\textures\gui\" textures (untextured when one cannot be had);
// the type emblems are "data\graphics\textures\gui\MO_<type name>", one per
// entity type of the table given at construction. Positions are screen pixels.
class COnScreenRenderer {
public:
    enum EMaterial {
        DeadHero, NpcMarker, NoWorker, Alarm, Overtime,
        EmotionHappy, EmotionAngry, EmotionGood, EmotionSad, EmotionLeave,
        StatusEat, StatusRest, StatusLeave, StatusIdle, StatusWork, StatusFlee,
        EmblemSword, EmblemArcher, EmblemSpear, EmblemCavalry, EmblemCannon, EmblemThief, EmblemRifle, EmblemScout,
        RefineGold, RefineIron, RefineMud, RefineStone, RefineSulphur, RefineWood,
        DepositGold, DepositIron, DepositMud, DepositStone, DepositSulfur,
        IconWorker, IconSleeper, IconChomping, Hearts,
        Stars1, Stars2, Stars3, Stars4, Stars5,
        Empty,
        MaterialCount
    };
    enum EElement {
        Motivation, Building, Task, Experience, Healthbar, Workers, ConstructionSite, Resources, Sleepers, Chomping,
        Type, Worktime, Refiner, Soldiers, Npc, Hero, MerchantBuilding, Bridge, Thief, BombTick, Plunder,
        ElementCount
    };

    // A "+N" of a gained resource.
    struct SResourceFeedback {
        float time;
        uint32_t entityId;
        int32_t amount;
    };

    static constexpr float BarWidth = 40.0f;
    static constexpr float BuildingBarWidth = 80.0f;
    static constexpr float BarHeight = 6.0f;
    static constexpr float IconStep = 15.0f;
    static constexpr float FeedbackRise = 40.0f;        // pixels a second
    static constexpr float FeedbackFadeStart = 1.5f;    // seconds
    static constexpr float FeedbackLifetime = 3.0f;     // seconds

    static const char* const MaterialNames[MaterialCount];

    // Loads the materials and fonts, and an emblem for every type id from 1 on of `entityTypes` (none for null).
    explicit COnScreenRenderer(const QN::IIDManager* entityTypes);
    ~COnScreenRenderer();
    COnScreenRenderer(const COnScreenRenderer&) = delete;
    COnScreenRenderer& operator=(const COnScreenRenderer&) = delete;

    EGUIX::CMaterial& GetMaterial(EMaterial which) { return *m_materials[which]; }
    // The emblem of a type by name; null for none.
    const EGUIX::CMaterial* GetEmblem(const std::string& typeName) const;
    size_t GetEmblemCount() const { return m_emblems.size(); }
    uint32_t GetNumbersFont() const { return m_numbersFont; }
    uint32_t GetTextFont() const { return m_textFont; }
    COnScreenElement& GetElement(EElement which) { return *m_elements[which]; }
    void Draw(EElement which, SOnScreenDraw& draw, const SOnScreenRecord& record, float x, float y);

    // Drawing helpers of the elements.
    void DrawIcon(SOnScreenDraw& draw, const EGUIX::CMaterial& material, float left, float top);
    void DrawIconCentred(SOnScreenDraw& draw, const EGUIX::CMaterial& material, float x, float y);
    // An icon whose left edge is at x, centred on y.
    void DrawIconLeftAt(SOnScreenDraw& draw, const EGUIX::CMaterial& material, float x, float y);
    // An empty bar, then its fill to `fraction` (0 to 1) in the colour.
    void DrawBar(SOnScreenDraw& draw, float x, float y, float width, float fraction, const EGUIX::CColor& fill);
    // `maximum` empty soldier marks, then `count` filled ones in the colour.
    void DrawSoldierMarks(SOnScreenDraw& draw, float x, float y, int32_t maximum, int32_t count,
                          const EGUIX::CColor& fill);
    // The emblems of the entities' types from x - 8 on, then "MO_empty" for each free place.
    void DrawIconRow(SOnScreenDraw& draw, float x, float y, const std::vector<uint32_t>& ids, int32_t places);
    void DrawText(SOnScreenDraw& draw, const char* text, uint32_t font, float x, float y, const EGUIX::CColor& color);

    // Appends a "+N" when the entity is among those on screen.
    void AddResourceFeedback(IViewServices& view, uint32_t entityId, int32_t amount, float now);
    // Draws the "+N" numbers; drops those whose entity left the screen or that are 3 s old.
    void RenderResourceFeedback(IViewServices& view, IOnScreenCanvas& canvas, float now);
    const std::vector<SResourceFeedback>& GetResourceFeedback() const { return m_feedback; }

private:
    std::unique_ptr<EGUIX::CMaterial> m_materials[MaterialCount];
    uint32_t m_numbersFont = 0;
    uint32_t m_textFont = 0;
    std::map<std::string, std::unique_ptr<EGUIX::CMaterial>> m_emblems;
    std::unique_ptr<COnScreenElement> m_elements[ElementCount];
    std::vector<SResourceFeedback> m_feedback;
};

// 0xAARRGGBB as a colour.
EGUIX::CColor UnpackColor(uint32_t packed);

}  // namespace GGUI
