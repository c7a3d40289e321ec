/*
 * Draws the single pieces of information shown at an entity on screen: faces, bars, icons and
 * texts. MakeOnScreenElement turns an element number into an object, whose Draw gets the entity's
 * record and a pixel position. Draw reads what the record holds, asks draw.logic for the rest and
 * hands the result to the COnScreenRenderer. Formatted texts pass through the element's one m_text
 * buffer, so a text must be drawn before the next is made. Elements meant for the controlled
 * player alone test IsLocal before they draw.
 */
#include "gui/game/OnScreenElements.h"

#include "gui/game/NameLookup.h"
#include "gui/game/OnScreenCanvas.h"
#include "gui/game/OnScreenLogic.h"
#include "gui/game/OnScreenRenderer.h"

#include "core/StringTable.h"
#include "core/TextFormat.h"
#include "gui/engine/Material.h"
#include "logic/interfaces/StaticCategoryIDs.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace GGUI {

using EMaterial = COnScreenRenderer::EMaterial;

bool COnScreenElement::IsLocal(const SOnScreenDraw& draw, const SOnScreenRecord& record) {
    return record.Owner() == draw.controlledPlayer;
}

// Returns m_text itself: the pointer's text holds until the next Format or Copy on this element,
// and longer output is cut to fit with its terminating zero.
const char* COnScreenElement::Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(m_text, sizeof m_text, format, arguments);
    va_end(arguments);
    return m_text;
}

// For text that must not be read as a format: a % is copied like any other byte. At most sizeof
// m_text - 1 bytes are taken, which leaves room for the terminating zero.
const char* COnScreenElement::Copy(const std::string& text) {
    const size_t length = std::min(text.size(), sizeof m_text - 1);
    std::memcpy(m_text, text.data(), length);
    m_text[length] = '\0';
    return m_text;
}

namespace {

const EGUIX::CColor OnScreenWhite{255, 255, 255, 255};
constexpr int32_t OnScreenRawWood = 14;

EGUIX::CColor OwnerColor(const SOnScreenDraw& draw) {
    return UnpackColor(draw.ownerColor);
}

// Any amount that is neither 0 nor 1.
bool IsUnderWay(float value) {
    return value != 0.0f && value != 1.0f;
}

class COnScreenMotivation final : public COnScreenElement {
public:
    using COnScreenElement::COnScreenElement;
    void Draw(SOnScreenDraw& draw, const SOnScreenRecord& record, float x, float y) override {
        if (!IsLocal(draw, record))
            return;
        GGL::SGUIMotivationInfo thresholds;
        // The id goes in before the call, since it tells the logic which entity's thresholds to
        // fill in.
        thresholds.entityId = record.info.entityId;
        draw.logic.GetMotivationInfo(thresholds);
        const float m = record.info.workValue;
        EMaterial face;
        // Tested from the top down, so the thresholds must fall from happy to leave. With leave
        // 0.2, angry 0.5, sad 0.8 and happy 1.2, a value of 1.0 gives Good, 0.6 Sad, 0.3 Angry and
        // 0.1 Leave. Exactly 1.2 is still Good, as only the happy test is strict; exactly 0.8 is
        // Good too.
        if (m >= thresholds.thresholdSad)
            face = m > thresholds.thresholdHappy ? COnScreenRenderer::EmotionHappy : COnScreenRenderer::EmotionGood;
        else if (m >= thresholds.thresholdAngry)
            face = COnScreenRenderer::EmotionSad;
        else if (m >= thresholds.thresholdLeave)
            face = COnScreenRenderer::EmotionAngry;
        else
            face = COnScreenRenderer::EmotionLeave;
        m_renderer.DrawIcon(draw, m_renderer.GetMaterial(face), x, y);
    }
};

// Icons and progress of the controlled player's building. The icons share one spot, so with
// several conditions true the later one is drawn over the earlier; overtime comes last.
class COnScreenBuildingState final : public COnScreenElement {
public:
    using COnScreenElement::COnScreenElement;
    void Draw(SOnScreenDraw& draw, const SOnScreenRecord& record, float x, float y) override {
        if (!record.hasBuilding || !IsLocal(draw, record))
            return;
        const GGL::SGUIEntityInfo& info = record.info;
        if (!info.taskState19) {
            std::vector<uint32_t> workers;
            if (info.maxWorkers > 0 && !record.hasConstructionSite) {
                draw.logic.GetWorkers(record.buildingId, workers);
                if (workers.empty())
                    Icon(draw, COnScreenRenderer::NoWorker, x, y);
            }
        } else {
            Icon(draw, COnScreenRenderer::Alarm, x, y);
        }
        if (info.villageCenterLocked)
            Icon(draw, COnScreenRenderer::Alarm, x, y);
        if (info.overtime)
            Icon(draw, COnScreenRenderer::Overtime, x, y);
        // The %% prints a percent sign and %3.0f pads to three places: 0.5 gives "% 50" and 1.0
        // gives "%100". At 0 there is no text.
        if (info.progress > 0.0f)
            m_renderer.DrawText(draw, Format("%%%3.0f", static_cast<double>(info.progress) * 100.0),
                                m_renderer.GetNumbersFont(), x, y + 42.0f, EGUIX::CColor{200, 200, 255, 255});
    }

private:
    void Icon(SOnScreenDraw& draw, EMaterial which, float x, float y) {
        m_renderer.DrawIconCentred(draw, m_renderer.GetMaterial(which), x, y + 40.0f);
    }
};

class COnScreenTask final : public COnScreenElement {
public:
    using COnScreenElement::COnScreenElement;
    void Draw(SOnScreenDraw& draw, const SOnScreenRecord& record, float x, float y) override {
        if (!record.hasUnit || !IsLocal(draw, record) || record.info.taskListName.empty())
            return;
        EMaterial icon = COnScreenRenderer::StatusWork;
        // Fleeing wins over the task list. A list without a principal task, or with one not named
        // below, keeps the work icon.
        if (record.info.workerFleeing) {
            icon = COnScreenRenderer::StatusFlee;
        } else if (const char* task = draw.logic.GetPrincipalTask(record.info.taskListName)) {
            // Made a string so that == compares the characters, not two pointers.
            const std::string name = task;
            icon = name == "Eat"     ? COnScreenRenderer::StatusEat
                   : name == "Rest"  ? COnScreenRenderer::StatusRest
                   : name == "Leave" ? COnScreenRenderer::StatusLeave
                   : name == "Idle"  ? COnScreenRenderer::StatusIdle
                                     : COnScreenRenderer::StatusWork;
        }
        m_renderer.DrawIconCentred(draw, m_renderer.GetMaterial(icon), x, y);
    }
};

// Emblem of the unit's kind with its stars, for any owner; heroes and entities in none of the
// categories get nothing.
class COnScreenExperience final : public COnScreenElement {
public:
    using COnScreenElement::COnScreenElement;
    void Draw(SOnScreenDraw& draw, const SOnScreenRecord& record, float x, float y) override {
        if (record.info.isHero)
            return;
        const struct {
            const GGL::CStaticCategoryID& category;
            EMaterial emblem;
        } kinds[] = {
            {GGL::CategoryBow, COnScreenRenderer::EmblemArcher},
            {GGL::CategoryRifle, COnScreenRenderer::EmblemRifle},
            {GGL::CategoryThief, COnScreenRenderer::EmblemThief},
            {GGL::CategoryScout, COnScreenRenderer::EmblemScout},
            {GGL::CategorySword, COnScreenRenderer::EmblemSword},
            {GGL::CategorySpear, COnScreenRenderer::EmblemSpear},
            {GGL::CategoryCavalryLight, COnScreenRenderer::EmblemCavalry},
            {GGL::CategoryCavalryHeavy, COnScreenRenderer::EmblemCavalry},
            {GGL::CategoryCannon, COnScreenRenderer::EmblemCannon},
        };
        // The first matching row wins and ends the search, so the order of the table decides for
        // an entity in two categories.
        for (const auto& kind : kinds) {
            if (!draw.logic.IsInCategory(record.info.entityId, kind.category.GetID()))
                continue;
            m_renderer.DrawIconLeftAt(draw, m_renderer.GetMaterial(kind.emblem), x - 8.0f, y);
            const int32_t level = record.info.experienceLevel;
            // Stars1 and the four materials after it must stay consecutive: level 0 takes Stars1,
            // level 4 the fifth. Other levels and cannons show the emblem alone. The stars go to
            // the same position as the emblem, so they are drawn after it.
            if (level >= 0 && level <= 4 && kind.emblem != COnScreenRenderer::EmblemCannon)
                m_renderer.DrawIconLeftAt(
                    draw, m_renderer.GetMaterial(static_cast<EMaterial>(COnScreenRenderer::Stars1 + level)), x - 8.0f, y);
            return;
        }
    }
};

// Health in the owner's colour and, six pixels lower, the white lifespan bar; shown for any owner.
class COnScreenHealthbar final : public COnScreenElement {
public:
    using COnScreenElement::COnScreenElement;
    void Draw(SOnScreenDraw& draw, const SOnScreenRecord& record, float x, float y) override {
        const GGL::SGUIEntityInfo& info = record.info;
        if (info.lifespanFraction > 0.0f)
            m_renderer.DrawBar(draw, x + 3.0f, y + 2.0f, COnScreenRenderer::BarWidth, info.lifespanFraction, OnScreenWhite);
        // At zero health only the lifespan bar, drawn already, can remain; COnScreenHero draws its
        // own mark for a dead hero.
        if (info.healthFraction == 0.0f)
            return;
        const float width = record.hasBuilding ? COnScreenRenderer::BuildingBarWidth : COnScreenRenderer::BarWidth;
        // Serfs and heroes get the bar centred on x: with a width of 30 and x = 100 it starts at
        // 85, for others at 103.
        const bool centred = record.hasUnit && (info.isSerf || info.isHero);
        m_renderer.DrawBar(draw, centred ? x - width / 2.0f : x + 3.0f, y - 4.0f, width,
                           std::min(info.healthFraction, 1.0f), OwnerColor(draw));
    }
};

// One class for three lists of people in a building: an icon at the left, then a row made from the
// ids and the number of places.
class COnScreenPeople final : public COnScreenElement {
public:
    // The values index Icons in Draw, so both must keep the same order.
    enum EKind { Workers, Sleepers, Eaters };
    COnScreenPeople(COnScreenRenderer& renderer, EKind kind) : COnScreenElement(renderer), m_kind(kind) {}
    void Draw(SOnScreenDraw& draw, const SOnScreenRecord& record, float x, float y) override {
        const GGL::SGUIEntityInfo& info = record.info;
        // Only the worker list is dropped when the building has no places for it; sleepers and
        // eaters still show their icon.
        if (!record.hasBuilding || !IsLocal(draw, record) || (m_kind == Workers && info.maxWorkers == 0))
            return;
        static constexpr EMaterial Icons[] = {COnScreenRenderer::IconWorker, COnScreenRenderer::IconSleeper,
                                              COnScreenRenderer::IconChomping};
        const EGUIX::CMaterial& icon = m_renderer.GetMaterial(Icons[m_kind]);
        float width = 0.0f;
        float height = 0.0f;
        draw.canvas.GetIconSize(icon, width, height);
        // Moved left by its own width: a 16 pixel icon at x = 100 is drawn at 89, which leaves the
        // row to start at x.
        m_renderer.DrawIconLeftAt(draw, icon, x + 5.0f - width, y);
        std::vector<uint32_t> ids;
        int32_t places = 0;
        switch (m_kind) {
        case Workers:
            draw.logic.GetWorkers(record.buildingId, ids);
            places = info.maxWorkers;
            break;
        case Sleepers:
            draw.logic.GetSleepers(record.buildingId, ids);
            places = info.residentLimit;
            break;
        case Eaters:
            draw.logic.GetEaters(record.buildingId, ids);
            places = info.farmLimit;
            break;
        }
        m_renderer.DrawIconRow(draw, x, y, ids, places);
    }

private:
    EKind m_kind;
};

// Made with the others but draws nothing.
class COnScreenConstructionSite final : public COnScreenElement {
public:
    using COnScreenElement::COnScreenElement;
    void Draw(SOnScreenDraw&, const SOnScreenRecord&, float, float) override {}
};

class COnScreenType final : public COnScreenElement {
public:
    using COnScreenElement::COnScreenElement;
    void Draw(SOnScreenDraw& draw, const SOnScreenRecord& record, float x, float y) override {
        const CNameLookup* names = CNameLookup::GetInstance();
        const uint32_t type = record.hasBuilding ? record.buildingType : record.type;
        const std::optional<std::string> name = names ? names->GetEntityTypeName(type) : std::nullopt;
        if (!name)
            return;
        const GGL::SGUIEntityInfo& info = record.info;
        // Plain text needs a draw that is not centred and a building or an entity with an owner;
        // heroes, serfs and ownerless units get the @center markup. So an owner-0 building stays
        // plain, an owner-0 unit does not. The name is an argument, so a % in it is printed as it
        // is.
        const bool plain = !draw.centred && !(record.hasUnit && (info.isHero || info.isSerf)) &&
                           (record.Owner() != 0 || record.hasBuilding);
        m_renderer.DrawText(draw, Format(plain ? "%s" : "@center %s", name->c_str()), m_renderer.GetTextFont(), x, y,
                            OnScreenWhite);
    }
};

// The controlled player's work time as a bar, capped at full: a fraction of 1.3 is drawn as 1.0.
class COnScreenWorktime final : public COnScreenElement {
public:
    using COnScreenElement::COnScreenElement;
    void Draw(SOnScreenDraw& draw, const SOnScreenRecord& record, float x, float y) override {
        if (IsLocal(draw, record))
            m_renderer.DrawBar(draw, x, y, COnScreenRenderer::BarWidth, std::min(record.info.workTimeFraction, 1.0f),
                               EGUIX::CColor{0, 200, 255, 255});
    }
};

// Listed goods come in pairs that share an icon; numbers not listed, such as 3 or 14, fall to
// wood.
EMaterial RefineIcon(int32_t good) {
    switch (good) {
    case 1: case 2: return COnScreenRenderer::RefineGold;
    case 5: case 6: return COnScreenRenderer::RefineStone;
    case 7: case 8: return COnScreenRenderer::RefineIron;
    case 9: case 10: return COnScreenRenderer::RefineSulphur;
    case 11: case 12: return COnScreenRenderer::RefineMud;
    default: return COnScreenRenderer::RefineWood;
    }
}

// Same pairs as RefineIcon but another default: 9 and 10 are not listed, since they reach sulfur
// through it, as does any other number.
EMaterial DepositIcon(int32_t good) {
    switch (good) {
    case 1: case 2: return COnScreenRenderer::DepositGold;
    case 5: case 6: return COnScreenRenderer::DepositStone;
    case 7: case 8: return COnScreenRenderer::DepositIron;
    case 11: case 12: return COnScreenRenderer::DepositMud;
    default: return COnScreenRenderer::DepositSulfur;
    }
}

class COnScreenRefiner final : public COnScreenElement {
public:
    using COnScreenElement::COnScreenElement;
    void Draw(SOnScreenDraw& draw, const SOnScreenRecord& record, float x, float y) override {
        if (!IsLocal(draw, record))
            return;
        GGL::SGUIRefinerInfo refiner;
        refiner.entityId = record.info.entityId;
        draw.logic.GetRefinerInfo(refiner);
        m_renderer.DrawIconLeftAt(draw, m_renderer.GetMaterial(RefineIcon(refiner.good)), x - 4.0f, y + 12.0f);
        m_renderer.DrawText(draw, Format("%d", refiner.amount), m_renderer.GetNumbersFont(), x + 22.0f, y + 1.0f,
                            OnScreenWhite);
    }
};

// Has no owner test: the marks show for any player, in the owner's colour.
class COnScreenSoldiers final : public COnScreenElement {
public:
    using COnScreenElement::COnScreenElement;
    void Draw(SOnScreenDraw& draw, const SOnScreenRecord& record, float x, float y) override {
        m_renderer.DrawSoldierMarks(draw, x + 3.0f, y, record.info.leaderValue, record.info.soldierCount, OwnerColor(draw));
    }
};

class COnScreenNpc final : public COnScreenElement {
public:
    using COnScreenElement::COnScreenElement;
    void Draw(SOnScreenDraw& draw, const SOnScreenRecord& record, float x, float y) override {
        if (record.info.scriptInformation != 0)
            m_renderer.DrawIconCentred(draw, m_renderer.GetMaterial(COnScreenRenderer::NpcMarker), x, y - 20.0f);
    }
};

class COnScreenHero final : public COnScreenElement {
public:
    using COnScreenElement::COnScreenElement;
    void Draw(SOnScreenDraw& draw, const SOnScreenRecord& record, float x, float y) override {
        const GGL::SGUIEntityInfo& info = record.info;
        if (!info.isHero || !IsLocal(draw, record))
            return;
        // Zero health means dead here, the case in which COnScreenHealthbar draws no health bar.
        // The bar shows the resurrection instead: 15 of 60 gives 0.25, and the test for a zero
        // time avoids dividing by zero. The camouflage bar is left to a living hero.
        if (info.healthFraction == 0.0f) {
            m_renderer.DrawIconCentred(draw, m_renderer.GetMaterial(COnScreenRenderer::DeadHero), x + 2.0f, y + 3.0f);
            const float fraction = info.heroResurrectionTime != 0.0f
                                       ? info.heroResurrectionElapsed / info.heroResurrectionTime
                                       : 0.0f;
            m_renderer.DrawBar(draw, x + 16.0f, y + 2.0f, COnScreenRenderer::BarWidth, fraction,
                               EGUIX::CColor{0, 255, 0, 255});
        } else if (info.camouflageFraction > 0.0f) {
            m_renderer.DrawBar(draw, x - 20.0f, y, COnScreenRenderer::BarWidth, info.camouflageFraction,
                               EGUIX::CColor{0, 0, 0, 255});
        }
    }
};

class COnScreenMerchant final : public COnScreenElement {
public:
    using COnScreenElement::COnScreenElement;
    void Draw(SOnScreenDraw& draw, const SOnScreenRecord& record, float x, float y) override {
        GGL::SGUIMerchantInfo merchant;
        merchant.buildingId = record.info.entityId;
        draw.logic.GetMerchantInfo(merchant);
        // Stays null while the merchant has offers and is free or used by the controlled player;
        // then nothing is drawn. A merchant without offers is reported before one in use.
        const char* text = nullptr;
        if (!merchant.offersLeft) {
            // Text returns a temporary string, so Copy puts the characters into m_text, where they
            // outlive this statement and last until DrawText.
            text = Copy(Text(merchant.emptyKey));
        } else if (merchant.currentPlayer != 0 && merchant.currentPlayer != draw.controlledPlayer) {
            const CNameLookup* names = CNameLookup::GetInstance();
            const std::string player = names ? names->GetPlayerName(merchant.currentPlayer).value_or("") : "";
            // The text comes from the data: checked against its one name, never trusted as a format.
            text = Copy(QN::CTextFormat::Format(Text(merchant.underUseKey), {QN::CFormatArgument(player)},
                                                TextSize - 1));
        }
        if (text)
            m_renderer.DrawText(draw, text, m_renderer.GetTextFont(), x, y, OnScreenWhite);
    }

private:
    // Turns a null key or a missing table text into an empty string, because a std::string must
    // not be built from a null pointer.
    static std::string Text(const std::string* key) {
        const char* text = key ? EGUIX::GetStringTableText(key->c_str()) : nullptr;
        return text ? text : "";
    }
};

// A white bar while a value is under way: bridge building, keg placing, plunder.
class COnScreenProgressBar final : public COnScreenElement {
public:
    // The member pointer selects which value of the info the bar follows, and dy shifts it down,
    // so that one class serves three elements.
    COnScreenProgressBar(COnScreenRenderer& renderer, float GGL::SGUIEntityInfo::*value, float dy)
        : COnScreenElement(renderer), m_value(value), m_dy(dy) {}
    void Draw(SOnScreenDraw& draw, const SOnScreenRecord& record, float x, float y) override {
        const float value = record.info.*m_value;
        // Construction progress counts at 1 too: 1.0 still draws a full bridge bar, while the keg
        // and plunder bars vanish at 1.0. All of them vanish at 0.
        if (m_value == &GGL::SGUIEntityInfo::constructionProgress ? value != 0.0f : IsUnderWay(value))
            m_renderer.DrawBar(draw, x + 3.0f, y + m_dy, COnScreenRenderer::BarWidth, value, OnScreenWhite);
    }

private:
    float GGL::SGUIEntityInfo::*m_value;
    float m_dy;
};

class COnScreenBombTick final : public COnScreenElement {
public:
    using COnScreenElement::COnScreenElement;
    void Draw(SOnScreenDraw& draw, const SOnScreenRecord& record, float x, float y) override {
        if (record.info.kegValue > 0)
            m_renderer.DrawText(draw, Format("%d", record.info.kegValue), m_renderer.GetNumbersFont(), x, y + 1.0f,
                                OnScreenWhite);
    }
};

}  // namespace

void COnScreenElementResources::Draw(SOnScreenDraw& draw, const SOnScreenRecord& record, float x, float y) {
    GGL::SGUIResourceInfo resource;
    resource.entityId = record.info.entityId;
    draw.logic.GetResourceInfo(resource);
    // Set before the early return, so it is true for the hidden good too: 5 of OnScreenRawWood
    // draws nothing but leaves m_amountShown true. An amount of 0 makes it false.
    m_amountShown = resource.amount >= 1;
    if (!m_amountShown || resource.good == OnScreenRawWood)
        return;
    if (record.hasBuilding) {
        m_renderer.DrawIconCentred(draw, m_renderer.GetMaterial(DepositIcon(resource.good)), x, y + 10.0f);
        m_renderer.DrawText(draw, Format("%d", resource.amount), m_renderer.GetNumbersFont(), x + 10.0f, y, OnScreenWhite);
    } else {
        m_renderer.DrawText(draw, Format("@center %d", resource.amount), m_renderer.GetNumbersFont(), x, y, OnScreenWhite);
    }
}

// The caller owns the new element. Having no default lets compilers that check enum switches
// report an element without a case; ElementCount and numbers outside the enum end in null.
std::unique_ptr<COnScreenElement> MakeOnScreenElement(COnScreenRenderer::EElement which, COnScreenRenderer& renderer) {
    using R = COnScreenRenderer;
    switch (which) {
    case R::Motivation: return std::make_unique<COnScreenMotivation>(renderer);
    case R::Building: return std::make_unique<COnScreenBuildingState>(renderer);
    case R::Task: return std::make_unique<COnScreenTask>(renderer);
    case R::Experience: return std::make_unique<COnScreenExperience>(renderer);
    case R::Healthbar: return std::make_unique<COnScreenHealthbar>(renderer);
    case R::Workers: return std::make_unique<COnScreenPeople>(renderer, COnScreenPeople::Workers);
    case R::ConstructionSite: return std::make_unique<COnScreenConstructionSite>(renderer);
    case R::Resources: return std::make_unique<COnScreenElementResources>(renderer);
    case R::Sleepers: return std::make_unique<COnScreenPeople>(renderer, COnScreenPeople::Sleepers);
    case R::Chomping: return std::make_unique<COnScreenPeople>(renderer, COnScreenPeople::Eaters);
    case R::Type: return std::make_unique<COnScreenType>(renderer);
    case R::Worktime: return std::make_unique<COnScreenWorktime>(renderer);
    case R::Refiner: return std::make_unique<COnScreenRefiner>(renderer);
    case R::Soldiers: return std::make_unique<COnScreenSoldiers>(renderer);
    case R::Npc: return std::make_unique<COnScreenNpc>(renderer);
    case R::Hero: return std::make_unique<COnScreenHero>(renderer);
    case R::MerchantBuilding: return std::make_unique<COnScreenMerchant>(renderer);
    case R::Bridge: return std::make_unique<COnScreenProgressBar>(renderer, &GGL::SGUIEntityInfo::constructionProgress, 2.0f);
    case R::Thief: return std::make_unique<COnScreenProgressBar>(renderer, &GGL::SGUIEntityInfo::kegPlacerProgress, 2.0f);
    case R::BombTick: return std::make_unique<COnScreenBombTick>(renderer);
    case R::Plunder: return std::make_unique<COnScreenProgressBar>(renderer, &GGL::SGUIEntityInfo::thiefProgress, 4.0f);
    case R::ElementCount: break;
    }
    return nullptr;
}

}  // namespace GGUI
