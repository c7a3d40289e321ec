/*
 * Writes small XML type files, loads them through a complete props manager and checks the
 * resulting logic, display and ID tables. In the fixture tests, files are written with Set first,
 * then Load mounts the folder and builds the managers, because what is written later is not part
 * of that load. The tables are indexed by type ID, so a high ID makes a table grow and fills the
 * gap with default records. Further tests load the sample data as a whole and check that saved
 * databases read back alike.
 */
#include "GlueTestFiles.h"

#include "core/IDManager.h"
#include "logic/behaviours/effects/EffectFire.h"
#include "logic/engine/EffectProps.h"
#include "logic/engine/EntityProps.h"
#include "logic/interfaces/GameLogicInterface.h"
#include "logic/glue/EffectsPropsMgr.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "logic/glue/GluePropsMgr.h"
#include "logic/glue/GoodsPropsMgr.h"
#include "logic/glue/HeadsAnimsPropsMgr.h"
#include "logic/glue/TerrainWaterPropsMgr.h"
#include "logic/interfaces/DisplayServices.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/StaticCategoryIDs.h"

#include <map>
#include <string>

namespace {

using GGlue::CGluePropsMgr;

// Holds the manager as a member, so the references and pointers a test takes from it stay valid
// until the test body has ended.
class TypeDatabases : public GlueTest::ConfigFolder {
protected:
    // Mounts what Set has written so far and only then creates the managers. Call it after the
    // last Set; the tables it does not return directly are reachable through m_props afterwards.
    CGluePropsMgr& Load() {
        Mount();
        m_props.CreateManagers();
        return m_props;
    }

    CGluePropsMgr m_props;
};

// FX1 to FX5 take the IDs 1 to 5 and FXTen asks for 10, so the IDs 6 to 9 exist without a type of
// their own.
TEST_F(TypeDatabases, EffectValueGrowsBothTablesWithDefaultsInTheGap) {
    std::string effects = "<root><Logic/><Display/>";
    for (int i = 1; i <= 5; ++i)
        effects += "<Effect id=\"FX" + std::to_string(i) +
                   "\"><Logic classname=\"EGL::CGLEEffectProps\"><Duration>2.35</Duration></Logic></Effect>";
    // The last element has a value but no id. It adds no entry, so the count stays at eleven: ID 0
    // and the IDs up to 10.
    effects += "<Effect id=\"FXTen\" value=\"10\"/><Effect value=\"3\"/></root>";
    Set("Effects.xml", effects);
    GGlue::CEffectsPropsMgr& db = *Load().GetEffects();
    ASSERT_EQ(db.GetCount(), 11u);
    EXPECT_EQ(db.GetIDManager()->GetIDByName("FXTen"), 10u);
    // Durations are stored in turns, ten to the second, with the fraction cut off: 2.35 s gives
    // 23.5 and is stored as 23.
    EXPECT_EQ(db.GetEntry(1)->durationTurns, 23);
    // Logic and display records must exist for the same IDs, ID 0 and the gap included.
    for (uint32_t id = 0; id <= 10; ++id) {
        ASSERT_NE(db.GetEntry(id), nullptr) << id;
        ASSERT_NE(db.GetDisplayProps()->props[id], nullptr) << id;
    }
    for (uint32_t id = 6; id <= 9; ++id)
        EXPECT_EQ(db.GetEntry(id)->duration, 0.0f) << id;
}

// A fire's "SoundID" is its burning sound, kept apart from the base's sound.
TEST_F(TypeDatabases, AFiresSoundIdIsItsBurningSound) {
    // The deleter takes the table out of the global registry before it releases the manager, so no
    // dangling pointer stays published even when an ASSERT leaves the test early.
    std::unique_ptr<QN::CIDManagerEx, void (*)(QN::CIDManagerEx*)> sounds(QN::CIDManagerEx::Create(),
                                                                         [](QN::CIDManagerEx* ids) {
                                                                             EGL::SetIDTable(EGL::EIDTable::Sounds, nullptr);
                                                                             ids->Release();
                                                                         });
    const uint32_t burning = sounds->AddID("Snd_Burning", 0);
    sounds->AddID("Snd_Other", 0);
    // Has to happen before Load, because the sound name in the file is turned into an ID while the
    // effect is being read.
    EGL::SetIDTable(EGL::EIDTable::Sounds, sounds.get());
    Set("Effects.xml", "<root><Logic/><Display/><Effect id=\"FXFire\"><Logic classname=\"GGL::CGLEffectFireProps\">"
                       "<SoundID>Snd_Burning</SoundID><SpreadTime>120</SpreadTime></Logic></Effect></root>");
    GGlue::CEffectsPropsMgr& db = *Load().GetEffects();
    auto* fire = dynamic_cast<GGL::CGLEffectFireProps*>(db.GetEntry(db.GetIDManager()->GetIDByName("FXFire")));
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->burningSoundId, burning);
    // The base member keeps 0: the same element name must not fill both sounds.
    EXPECT_EQ(fire->soundId, 0u);
    // Stored as written, unlike a Duration, which is scaled to turns.
    EXPECT_EQ(fire->spreadTime, 120);
}

TEST_F(TypeDatabases, EffectFileWithoutTypesLeavesTablesEmpty) {
    // With no effect type there is not even a record for ID 0; the water and heads tables further
    // down differ in this and keep one default record.
    EXPECT_EQ(Load().GetEffects()->GetCount(), 0u);
    EXPECT_EQ(m_props.GetGoods()->GetLogicProps()->props.size(), 0u);
    EXPECT_EQ(m_props.GetDamageClasses()->GetLogicProps()->props.size(), 0u);
}

TEST_F(TypeDatabases, DamageClassesWithoutValueTakeTheNextIds) {
    // DC_Strike gets 1 and DC_Pierce 2 in file order. DC_Pierce has no Logic part and still gets a
    // record, which makes three with ID 0.
    Set("DamageClasses.xml",
        "<root><Logic/><DamageClass id=\"DC_Strike\"><Logic classname=\"GGL::CDamageClassProps\">"
        "<ArmorClassIronFactor>1.5</ArmorClassIronFactor><SoldierCategory>UC_Sword</SoldierCategory></Logic>"
        "</DamageClass><DamageClass id=\"DC_Pierce\"/></root>");
    const GGlue::CDamageClassLogicTable& table = *Load().GetDamageClasses()->GetLogicProps();
    ASSERT_EQ(table.props.size(), 3u);
    EXPECT_EQ(table.ids->GetIDByName("DC_Pierce"), 2u);
    // Column 4 is the iron factor, the one factor the file sets. Reading the whole row, and the
    // row of ID 0, shows that the value landed in no other place.
    for (uint32_t armor = 0; armor <= 8; ++armor) {
        EXPECT_EQ(table.GetFactor(0, armor), 0.0f) << armor;
        EXPECT_EQ(table.GetFactor(1, armor), armor == 4 ? 1.5f : 0.0f) << armor;
    }
    // Class 3 lies just past the three records and reads as 0.
    EXPECT_EQ(table.GetFactor(3, 4), 0.0f);
    // The category is given by name in the file and stored as a number; 0 would mean that the name
    // was not resolved.
    EXPECT_NE(table.props[1]->soldierCategory, 0u);
}

TEST_F(TypeDatabases, TerrainDefaultsAndColourBytes) {
    // Rock asks for ID 3, which leaves 1 and 2 as default records. The second type has no id and
    // must add nothing.
    Set("Terrain.xml",
        "<root><Display><TransitionTexture>t</TransitionTexture></Display>"
        "<TerrainType id=\"Rock\" value=\"3\"><Logic><Blocked>true</Blocked></Logic>"
        "<Display><BaseTexture>Stone</BaseTexture><Color><R>300</R><G>7</G></Color></Display></TerrainType>"
        "<TerrainType><Logic><Blocked>true</Blocked></Logic></TerrainType></root>");
    const GGlue::CTerrainPropsMgr& db = *Load().GetTerrain();
    const auto& logic = db.GetLogicProps()->records;
    const auto& display = db.GetDisplayProps()->records;
    ASSERT_EQ(logic.size(), 4u);
    ASSERT_EQ(display.size(), 4u);
    EXPECT_TRUE(logic[3].blocked);
    EXPECT_FALSE(logic[3].buildBlocked);
    EXPECT_EQ(logic[3].walkModifier, 1.0f);
    // Record 1 would be blocked if the nameless type had been given the next free ID.
    EXPECT_FALSE(logic[1].blocked);
    // Colour parts are cut to a byte instead of being clamped: 300 - 256 = 44.
    EXPECT_EQ(display[3].color[0], 44);
    EXPECT_EQ(display[3].color[1], 7);
    // The file names no alpha, so the default of 255 stays.
    EXPECT_EQ(display[3].color[3], 255);
    // Texture names are kept as IDs of the database's own texture manager, so the record is
    // compared with a lookup there.
    EXPECT_EQ(display[3].baseTexture, db.GetTextureIDManager()->GetIDByName("Stone"));
    EXPECT_EQ(db.GetDisplayProps()->transitionTexture, "t");
    // The engine's byte form is filled from the same Blocked flag as the logic record; both have
    // to agree.
    EXPECT_EQ(db.GetLogicProps()->engineBytes[3].blocksWalking, 1);
}

TEST_F(TypeDatabases, WaterDerivedBytesAndSharedIceTextures) {
    Set("Terrain.xml",
        "<root><TerrainType id=\"Ice\"><Display><BaseTexture>IceTex</BaseTexture></Display></TerrainType></root>");
    Set("Water.xml",
        "<root><Display><WaterFlowSpeed>2</WaterFlowSpeed><ShoreWave id=\"Wave\"><ShoreWaveTexName>w</ShoreWaveTexName>"
        "</ShoreWave></Display>"
        "<WaterType id=\"Sea\"><Logic><Freezes>false</Freezes></Logic><Display><TransparencyMin>1.2</TransparencyMin>"
        "<TransparencyMax>-0.1</TransparencyMax><TransparencyFactor>0.5</TransparencyFactor>"
        "<IceBaseTexture>IceTex</IceBaseTexture></Display></WaterType>"
        "<WaterType id=\"Pond\"><Display><IceBaseTexture>IceTex</IceBaseTexture></Display></WaterType></root>");
    const GGlue::CGlueWaterPropsMgr& db = *Load().GetWater();
    const auto& records = db.GetDisplayProps()->records;
    // Record 0 is the default, Sea is 1 and Pond is 2.
    ASSERT_EQ(records.size(), 3u);
    // Transparencies are clamped before they become bytes, unlike the terrain colours: 1.2 ends at
    // 255 and -0.1 at 0.
    EXPECT_EQ(records[1].minimumByte, 255);
    EXPECT_EQ(records[1].maximumByte, 0);
    // The factor is scaled in the same way but stays a float: 0.5 * 255 = 127.5.
    EXPECT_EQ(records[1].factorByteScale, 127.5f);
    EXPECT_EQ(records[1].color[3], 0);
    EXPECT_EQ(records[0].color[0], 255);
    EXPECT_EQ(records[0].minimumByte, 63);
    // Water looks its ice textures up in the terrain's texture manager. The same name therefore
    // gives one ID across terrain, Sea and Pond.
    const uint32_t ice = m_props.GetTerrain()->GetTextureIDManager()->GetIDByName("IceTex");
    EXPECT_EQ(records[1].iceBaseTexture, ice);
    EXPECT_EQ(records[2].iceBaseTexture, ice);
    // Freezing is the default: Sea switches it off, while Pond has no Logic part and freezes.
    EXPECT_FALSE(db.GetLogicProps()->freezes[1]);
    EXPECT_TRUE(db.GetLogicProps()->freezes[2]);
    EXPECT_EQ(db.GetDisplayProps()->waterFlowSpeed, 2.0f);
    // Shore waves also start at index 1, with a default entry in front.
    ASSERT_EQ(db.GetDisplayProps()->shoreWaves.size(), 2u);
    EXPECT_EQ(db.GetDisplayProps()->shoreWaves[1].texName, "w");
}

// The entry for ID 0 exists even when the file declares no type, so it can be read without a size
// check.
TEST_F(TypeDatabases, WaterFileWithoutTypesHasOneDefaultEntry) {
    Set("Water.xml", "<root/>");
    EXPECT_EQ(Load().GetWater()->GetDisplayProps()->records.size(), 1u);
    EXPECT_EQ(m_props.GetWater()->GetLogicProps()->freezes.size(), 1u);
}

// HeadM stands between the Villager heads, so a head's place in its set differs from its place in
// the file: HeadC is the fourth head but the third Villager. HeadX names a set that is not
// declared, and each declared set has one hat.
const char* const HeadsFile =
    "<root><HeadSet>Villager</HeadSet><HeadSet>Miner</HeadSet>"
    "<Head id=\"HeadA\"><Logic><HeadSet>Villager</HeadSet></Logic></Head>"
    "<Head id=\"HeadB\"><Logic><HeadSet>Villager</HeadSet></Logic></Head>"
    "<Head id=\"HeadM\"><Logic><HeadSet>Miner</HeadSet></Logic></Head>"
    "<Head id=\"HeadC\"><Logic><HeadSet>Villager</HeadSet></Logic></Head>"
    "<Head id=\"HeadX\"><Logic><HeadSet>Nobody</HeadSet></Logic></Head>"
    "<Hat id=\"Cap\"><Logic><HeadSet>Villager</HeadSet></Logic></Hat>"
    "<Hat id=\"Helmet\"><Logic><HeadSet>Miner</HeadSet></Logic></Hat></root>";

// The arguments of GetHeadModel are the head set, the 1-based place in that set, the hat (0 for
// none) and whether a place past the end wraps round.
TEST_F(TypeDatabases, HeadModelsWrapAndIgnoreHatsOfOtherSets) {
    Set("Heads.xml", HeadsFile);
    const GGL::CHeadsProps& heads = *Load().GetHeads()->GetHeadsProps();
    QN::IIDManager& models = *m_props.GetEntities()->GetModelIDManager();
    const uint32_t villager = heads.headSetIds->GetIDByName("Villager");
    const uint32_t cap = heads.hatIds->GetIDByName("Cap");
    const uint32_t helmet = heads.hatIds->GetIDByName("Helmet");
    // Three heads plus the unused column 0.
    ASSERT_EQ(heads.GetHeadSet(villager).heads.size(), 4u);
    // Index 5 of three heads wraps to column 2: HeadB.
    EXPECT_EQ(heads.GetHeadModel(villager, 5, 0, true), static_cast<int32_t>(models.GetIDByName("Heads/HeadB")));
    // Without wrapping, the same index past the end yields no model.
    EXPECT_EQ(heads.GetHeadModel(villager, 5, 0, false), 0);
    // Index 0 means no head and stays so even with wrapping on.
    EXPECT_EQ(heads.GetHeadModel(villager, 0, 0, true), 0);
    // A head with a hat is a model of its own, named by joining both ids: HeadC and Cap give
    // Heads/HeadCCap.
    EXPECT_EQ(heads.GetHeadModel(villager, 3, cap, false),
              static_cast<int32_t>(models.GetIDByName("Heads/HeadCCap")));
    // The helmet belongs to the Miner set, so the Villager gets the bare head and not an empty
    // result.
    EXPECT_EQ(heads.GetHeadModel(villager, 1, helmet, false),
              static_cast<int32_t>(models.GetIDByName("Heads/HeadA")));
    // The matching pair of the Miner set does have its joined model.
    EXPECT_NE(models.GetIDByName("Heads/HeadMHelmet"), 0u);
    // An undeclared set name leaves the head in set 0.
    EXPECT_EQ(heads.GetHead(heads.headIds->GetIDByName("HeadX")).headSet, 0u);
    // A set number past the table gives 0 as well.
    EXPECT_EQ(heads.GetHeadModel(99, 1, 0, true), 0);
}

// Heads and hats keep their default record for ID 0, and the props still count as ready.
TEST_F(TypeDatabases, HeadsFileWithoutHeadsHasOneDefaultRecord) {
    const GGL::CHeadsProps& heads = *Load().GetHeads()->GetHeadsProps();
    EXPECT_EQ(heads.headRecords.size(), 1u);
    EXPECT_EQ(heads.hatRecords.size(), 1u);
    EXPECT_TRUE(heads.ready);
}

// Stands in for the display, which is where animation lengths come from. Both values have a
// fraction of a turn, so cutting off can be told from rounding up.
class LengthsDisplay final : public GD::IDisplay {
public:
    float GetAnimationLength(uint32_t id) const override { return id == 1 ? 2.35f : 0.55f; }
};

TEST_F(TypeDatabases, AnimationPropsFromTheDisplay) {
    Set("Entities/XD_Plain.xml",
        "<root><Display classname=\"ED::CDisplayEntityProps\"><Anim>PU_Serf_Walk</Anim><Anim>Walker_Idle</Anim>"
        "<Anim>pu_serf_RUN2</Anim><Anim>Serfwalk</Anim></Display></root>");
    Load();
    const GGlue::CAnimPropsVector& anims = *m_props.GetAnims()->GetAnimProps();
    // CreateManagers registers only the animation names. The table is filled by InitAnimProps,
    // which needs a display to ask for the lengths.
    EXPECT_TRUE(anims.table.empty());
    LengthsDisplay display;
    m_props.InitAnimProps(&display);
    // Four animations plus ID 0, which has no record and reads as null.
    ASSERT_EQ(anims.table.size(), 5u);
    EXPECT_EQ(anims.Get(0), nullptr);
    EXPECT_EQ(anims.Get(1)->length, 23);
    // 0.55 s is 5.5 turns and is stored as 5.
    EXPECT_EQ(anims.Get(2)->length, 5);
    // PU_Serf_Walk and pu_serf_RUN2 count as movement, so letter case does not matter and a suffix
    // is allowed. Walker_Idle and Serfwalk do not, although both contain "walk": in neither does
    // it follow an underscore.
    const bool movement[] = {true, false, true, false};
    for (uint32_t id = 1; id <= 4; ++id)
        EXPECT_EQ(anims.Get(id)->movement, movement[id - 1]) << id;
}

TEST_F(TypeDatabases, InitRecordsPointIntoTheDatabases) {
    Load();
    GGL::SGameLogicInitData logic;
    // An arbitrary non-null value that is only compared, to show that filling the record sets the
    // pointer to null.
    logic.callbackScriptState = reinterpret_cast<EScr::CLuaState*>(8);
    m_props.FillGameLogicInitData(logic);
    EXPECT_EQ(logic.callbackScriptState, nullptr);
    // The init records hold pointers into the managers instead of copies, so the manager has to
    // outlive whoever uses the record.
    EXPECT_EQ(logic.entitiesProps, m_props.GetEntities()->GetLogicProps());
    // The table is handed over as an untyped pointer, and its readers take the first word as the
    // ID manager. That pointer must therefore stay the table's first member.
    EXPECT_EQ(*static_cast<QN::IIDManager* const*>(logic.goodsTable), m_props.GetGoods()->GetIDManager());
    EXPECT_EQ(*static_cast<QN::IIDManager* const*>(logic.damageClassTable),
              m_props.GetDamageClasses()->GetIDManager());
    EXPECT_EQ(logic.waterTypeProps[1], 1);
    GD::SDisplayInitData display;
    m_props.FillDisplayInitData(display);
    EXPECT_EQ(display.modelIds, m_props.GetEntities()->GetModelIDManager());
    EXPECT_EQ(display.terrainDisplayTable, m_props.GetTerrain()->GetDisplayProps());
}

TEST_F(TypeDatabases, PublishedIDManagersEndWithTheOwner) {
    {
        // A local manager instead of the fixture's, so that its destructor runs before the checks
        // below.
        CGluePropsMgr props;
        Mount();
        props.CreateManagers();
        EXPECT_NE(EGL::GetIDTable(EGL::EIDTable::EntityTypes), nullptr);
        EXPECT_NE(GGlue::GetGlueIDTable(GGlue::EGlueIDTable::GoodNames), nullptr);
        // The name table knows Faith as 17 although this test writes no goods file.
        EXPECT_EQ(GGlue::GetGlueIDTable(GGlue::EGlueIDTable::GoodNames)->GetIDByName("Faith"), 17u);
    }
    // Walks through the complete registries, so a table that is published but not withdrawn shows
    // up by its number.
    for (int table = 0; table < static_cast<int>(EGL::EIDTable::Count); ++table)
        EXPECT_EQ(EGL::GetIDTable(static_cast<EGL::EIDTable>(table)), nullptr) << table;
    for (int table = 0; table < static_cast<int>(GGlue::EGlueIDTable::Count); ++table)
        EXPECT_EQ(GGlue::GetGlueIDTable(static_cast<GGlue::EGlueIDTable>(table)), nullptr) << table;
}

// A "value" past the bound or held by another name skips the element.
TEST_F(TypeDatabases, TypeValuesOutOfBoundOrTakenAreSkipped) {
    // A takes ID 2 first, so B comes too late for the same value; C is past the bound and D is
    // negative.
    Set("Goods.xml",
        "<root><Good id=\"A\" value=\"2\"/><Good id=\"B\" value=\"2\"/><Good id=\"C\" value=\"99999999\"/>"
        "<Good id=\"D\" value=\"-3\"/></root>");
    const GGlue::CGoodsLogicTable& goods = *Load().GetGoods()->GetLogicProps();
    // IDs 0 to 2. The huge value of C must not have made the table grow.
    EXPECT_EQ(goods.props.size(), 3u);
    // A skipped element must not leave its name behind either; 0 is the answer for an unknown
    // name.
    EXPECT_EQ(goods.ids->GetIDByName("B"), 0u);
    EXPECT_EQ(goods.ids->GetIDByName("C"), 0u);
    EXPECT_EQ(goods.ids->GetIDByName("D"), 0u);
    // Logic and display tables have to skip the same elements, or their indices would no longer
    // match.
    EXPECT_EQ(m_props.GetGoods()->GetDisplayProps()->props.size(), 3u);
}

}  // namespace

namespace {

// The game's own sample data, as the game tree carries it.
TEST(SampleData, LoadsWithTheTypesOfItsLists) {
    QNTest::TempDir logs;
    QN::InitLog((logs.Path() / "test.log").c_str(), 0);
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(QN_SOURCE_DIR, false, {});
    {
        // The scope ends the manager before the file system and the log are taken down.
        GGlue::CGluePropsMgr props;
        props.CreateManagers();
        const GGlue::CEntitiesPropsMgr& entities = *props.GetEntities();
        // Pins two IDs of the sample list, so an edit that shifts the numbering is noticed here.
        EXPECT_EQ(entities.GetTypeIDManager()->GetIDByName("XD_Tree"), 1u);
        EXPECT_EQ(entities.GetTypeIDManager()->GetIDByName("PU_Serf"), 7u);
        const uint32_t count = entities.GetTypeIDManager()->GetCount();
        // A lower bound, so the sample list may grow without a change to this test.
        EXPECT_GE(count, 20u);
        // Starts at 1 because ID 0 stands for no type.
        for (uint32_t type = 1; type < count; ++type)
            EXPECT_NE(entities.GetEntityProps(type), nullptr) << type;
        const uint32_t hq = entities.GetTypeIDManager()->GetIDByName("PB_Headquarters");
        EXPECT_TRUE(entities.GetEntityProps(hq)->IsInCategory(GGL::CategoryHeadquarters));
        EXPECT_TRUE(entities.GetEntityProps(hq)->IsInCategory(GGL::CategoryVillageCenter));
        EXPECT_TRUE(entities.GetEntityProps(hq)->IsInCategory(GGL::CategorySerfConversionBuilding));
        EXPECT_EQ(entities.GetLogicProps()->defaultWalkSpeed, 320.0f);
        EXPECT_EQ(GGL::EntityTypeGenericMine.GetID(), 0u);  // resolved with a world, not here
        // The IDs 0 to 17; the highest good sets the size of the table.
        EXPECT_EQ(props.GetGoods()->GetLogicProps()->props.size(), 18u);
        EXPECT_NE(props.GetEffects()->GetIDManager()->GetIDByName("FXCrushBuilding"), 0u);
        EXPECT_NE(props.GetEffects()->GetIDManager()->GetIDByName("FXSnow"), 0u);
        // Wrapping is on, so index 7 gives a model even if the set has fewer heads.
        EXPECT_GT(props.GetHeads()->GetHeadsProps()->GetHeadModel(1, 7, 0, true), 0);
        EXPECT_EQ(props.GetWater()->GetLogicProps()->engineBytes[1], 1);
    }
    QN::CFileSystemMgr::DestroyInstance();
    QN::CloseLogFile();
    // Every file read whole, every class made.
    const std::string log = QNTest::ReadFile(logs.Path() / "test.log");
    // The whole log is printed on failure, because the file at fault is found there.
    EXPECT_EQ(log.find("not read whole"), std::string::npos) << log;
    EXPECT_EQ(log.find("cannot be made"), std::string::npos) << log;
}

}  // namespace

namespace {

class TypeDatabasesSave : public GlueTest::ConfigFolder {};

// What Save writes, Load reads back alike, names with markup characters included.
TEST_F(TypeDatabasesSave, DamageClassesAndGoodsRoundTrip) {
    // ID 2 is given explicitly and leaves 1 as a gap, so the saved file has to carry the value and
    // not just the order. The name holds characters that must be escaped in XML.
    Set("DamageClasses.xml",
        "<root><DamageClass id=\"DC_&lt;Odd&quot;\" value=\"2\"><Logic classname=\"GGL::CDamageClassProps\">"
        "<ArmorClassIronFactor>1.5</ArmorClassIronFactor><ArmorClassFurFactor>0.25</ArmorClassFurFactor>"
        "<LeaderCategory>UC_Leader</LeaderCategory></Logic></DamageClass></root>");
    Set("Goods.xml", "<root><Good id=\"Gold\" value=\"1\"/><Good id=\"Faith\" value=\"17\"/></root>");
    Mount();
    GGlue::CGluePropsMgr props;
    props.CreateManagers();
    // Saved to a real path inside the mounted folder, so that the new managers can read the file
    // under its game path.
    const std::string damagePath = (m_dir.Path() / "Data" / "Config" / "Saved.xml").string();
    const std::string goodsPath = (m_dir.Path() / "Data" / "Config" / "SavedGoods.xml").string();
    props.GetDamageClasses()->Save(damagePath.c_str());
    props.GetGoods()->Save(goodsPath.c_str());

    // A fresh manager, so the values checked below can only have come from the saved file.
    GGlue::CDamageClassesPropsMgr damage;
    damage.Load("Data\\Config\\Saved.xml");
    const GGlue::CDamageClassLogicTable& table = *damage.GetLogicProps();
    ASSERT_EQ(table.props.size(), 3u);
    EXPECT_EQ(table.ids->GetIDByName("DC_<Odd\""), 2u);
    // Columns 4 and 7 are the iron and fur factors from the file; column 1 was not set and has to
    // come back as 0.
    EXPECT_EQ(table.GetFactor(2, 4), 1.5f);
    EXPECT_EQ(table.GetFactor(2, 7), 0.25f);
    EXPECT_EQ(table.GetFactor(2, 1), 0.0f);
    EXPECT_NE(table.props[2]->leaderCategory, 0u);
    GGlue::CGoodsPropsMgr goods;
    goods.Load("Data\\Config\\SavedGoods.xml");
    // Two goods are declared, yet Faith at 17 still makes the table eighteen long after the round
    // trip.
    EXPECT_EQ(goods.GetLogicProps()->props.size(), 18u);
    EXPECT_EQ(goods.GetIDManager()->GetIDByName("Faith"), 17u);
    EXPECT_EQ(LogText().find("not read whole"), std::string::npos);
}

}  // namespace
