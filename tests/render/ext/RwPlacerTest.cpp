// The placer, mover and painter tools with fake clients, a fake ground and a
// recording cursor: what each does with mouse events and what it asks and
// tells its client.
#include "core/ClassFactory.h"
#include "core/InputEvent.h"
#include "render/ext/tools/Renderable.h"
#include "render/ext/tools/RwMover.h"
#include "render/ext/tools/RwPainter.h"
#include "render/ext/tools/RwPlacer.h"
#include "render/ext/tools/ToolIds.h"
#include "render/ext/tools/ToolRuntimeClass.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ERwTools::CRwMover;
using ERwTools::CRwPainter;
using ERwTools::CRwPlacer;

// A made-up address: the fakes here only store and compare it, and nothing may dereference it.
RwCamera* const TheCamera = reinterpret_cast<RwCamera*>(0x1000);

// The ground at pixel (x, y) is (x / 10, y / 10, 0); pixels with x at or
// beyond `edge` are off the ground.
class CFakeGround : public ERwTools::ICoordTransformer {
public:
    // The counter, where one is given, must outlive the ground, because the destructor writes to
    // it.
    explicit CFakeGround(int* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~CFakeGround() override {
        if (m_destroyed)
            ++*m_destroyed;
    }
    // The camera and height are recorded before the edge test, so a query that misses the ground
    // is counted too. On a miss the point is left as it was.
    bool ScreenToWorld(RwCamera* camera, const RwV2d& pixel, RwV3d& point, float height) override {
        cameras.push_back(camera);
        heights.push_back(height);
        if (pixel.x >= edge)
            return false;
        point = {pixel.x / 10, pixel.y / 10, 0};
        return true;
    }
    float edge = 1000;
    std::vector<RwCamera*> cameras;
    std::vector<float> heights;

private:
    int* m_destroyed;
};

// A cursor that records its calls.
class CCursor : public ERwTools::IRenderable {
public:
    void SetMode(uint32_t mode) override {
        this->mode = mode;
        calls.push_back("mode " + std::to_string(mode));
    }
    uint32_t GetMode() const override { return mode; }
    bool Render() override { return false; }
    RwFrame* GetFrame() const override { return nullptr; }
    // Ground units are turned back into pixels for the log, so that a test reads the numbers it
    // sent: pixel 100, 200 becomes ground 10, 20 and is logged as "at 100 200 0".
    void SetPosition(float x, float y, float z) override {
        calls.push_back("at " + std::to_string(int(x * 10)) + " " + std::to_string(int(y * 10)) + " " +
                        std::to_string(int(z)));
    }
    void SetClump(RpClump*, float) override {}
    RpClump* GetClump() const override { return nullptr; }
    void SetWorld(RpWorld*) override {}
    bool RenderAtomic(RpAtomic*) override { return false; }

    // Starts at a value no test expects, so a 0, 1 or 2 seen later must have come through SetMode.
    uint32_t mode = 7;
    std::vector<std::string> calls;
};

// One client for all three tools; valid positions have x (in pixels) below `validBelow`.
class CClient : public QN::IObject,
                public ERwTools::IPlacerClient,
                public ERwTools::IMoverClient,
                public ERwTools::IPainterClient {
public:
    uint32_t GetClassIdentifier() const override { return 0x7E570150; }
    // The casts to each interface matter because the bases lie at different addresses inside the
    // object. Returning a plain this as void* would hand the tool a pointer to the wrong base.
    void* CastToIdentifier(uint32_t id) override {
        switch (id) {
        case ERwTools::PlacerClientId:
            return static_cast<IPlacerClient*>(this);
        case ERwTools::MoverClientId:
            return static_cast<IMoverClient*>(this);
        case ERwTools::PainterClientId:
            return static_cast<IPainterClient*>(this);
        default:
            return nullptr;
        }
    }
    RwCamera* GetCamera() override { return camera; }
    // The ground position is scaled back to pixels first: pixel 600 arrives as 60, becomes 600
    // again and is refused at the default limit of 500.
    bool IsValidPosition(const RwV3d* point) override { return point->x * 10 < validBelow; }
    void Place(const RwV3d* point, uint32_t modifiers) override {
        calls.push_back("place " + std::to_string(int(point->x * 10)) + " " + std::to_string(modifiers));
    }
    void BeginMove() override { calls.push_back("begin"); }
    void EndMove() override { calls.push_back("end"); }
    // The question is logged before the answer is given, so a refused grab leaves its trace as
    // well.
    bool CanGrab(RpAtomic* atomic) override {
        calls.push_back(atomic ? "can grab atomic" : "can grab nothing");
        return canGrab;
    }
    // The conversion to int cuts off fractions, so the drags below use pixels that give whole
    // ground units.
    void Move(float dx, float dy) override {
        calls.push_back("move " + std::to_string(int(dx * 10)) + " " + std::to_string(int(dy * 10)));
    }
    void Rotate(float delta) override { calls.push_back("rotate " + std::to_string(int(delta))); }
    bool PaintMove(float x, float /*y*/, uint32_t buttons) override {
        calls.push_back("paint move " + std::to_string(int(x * 10)) + " " + std::to_string(buttons));
        return true;
    }
    bool PaintClick(float x, float /*y*/, uint32_t buttons) override {
        calls.push_back("paint click " + std::to_string(int(x * 10)) + " " + std::to_string(buttons));
        return true;
    }

    RwCamera* camera = TheCamera;  // the mover's picker needs a real one or none
    float validBelow = 500;
    bool canGrab = true;
    std::vector<std::string> calls;
};

QN::CMouseEvent Mouse(uint32_t eventId, uint32_t keys, int32_t x, int32_t y) {
    return QN::CMouseEvent(eventId, keys, eventId == QN::EventMouseMove ? 0 : 1, x, y, 0);
}

constexpr uint32_t Left = QN::MouseButtonLeft;
constexpr uint32_t Right = QN::MouseButtonRight;

// Members are destroyed in reverse order, so the placer goes first, while the client and cursor it
// was given still exist. Keep it declared last.
class Placer : public testing::Test {
protected:
    Placer() {
        // Passing true hands the ground to the placer, which deletes it. The raw pointer is kept
        // so that tests can change the edge, and is valid only while the placer holds that ground.
        placer.SetCoordTransformer(ground, true);
        EXPECT_TRUE(placer.GetClientLink().Bind(&client));
    }
    bool Send(uint32_t eventId, uint32_t keys, int32_t x, int32_t y) {
        return placer.HandleInput(Mouse(eventId, keys, x, y), nullptr);
    }

    CFakeGround* ground = new CFakeGround();
    CClient client;
    CCursor cursor;
    CRwPlacer placer;
};

TEST_F(Placer, WithoutACursorItIgnoresEverything) {
    EXPECT_FALSE(Send(QN::EventMouseMove, 0, 100, 100));
    EXPECT_FALSE(Send(QN::EventButtonDown, Left, 100, 100));
    EXPECT_FALSE(Send(QN::EventButtonUp, Left, 100, 100));
    // The ground was not even asked: without a cursor the event stops before any position is
    // worked out.
    EXPECT_TRUE(ground->cameras.empty());
    EXPECT_TRUE(client.calls.empty());
}

TEST_F(Placer, TheCursorFollowsTheMouseAndShowsWhetherThePlaceIsAccepted) {
    ASSERT_TRUE(placer.SetRenderable(&cursor));
    // Attaching a cursor hides it at once with mode 0, as no position is known yet.
    EXPECT_EQ(cursor.calls, std::vector<std::string>{"mode 0"});
    EXPECT_FALSE(Send(QN::EventMouseMove, 0, 100, 200));
    // Pixel 600 is on the ground but beyond validBelow, so the mode becomes 2 while the cursor
    // still follows the mouse.
    EXPECT_FALSE(Send(QN::EventMouseMove, 0, 600, 200));
    ground->edge = 300;
    // Pixel 400 is past the edge of 300, so the lookup fails: the cursor gets mode 0 and no new
    // position.
    EXPECT_FALSE(Send(QN::EventMouseMove, 0, 400, 200));
    EXPECT_EQ(cursor.calls,
              (std::vector<std::string>{"mode 0", "mode 1", "at 100 200 0", "mode 2", "at 600 200 0", "mode 0"}));
    EXPECT_EQ(ground->cameras, std::vector<RwCamera*>(3, TheCamera));
    // One lookup for each of the three moves, with the client's camera and a height of -1, the
    // failed one included.
    EXPECT_EQ(ground->heights, std::vector<float>(3, -1.0f));
}

TEST_F(Placer, ALeftClickPlacesOnlyWhileTheCursorIsShown) {
    ASSERT_TRUE(placer.SetRenderable(&cursor));
    Send(QN::EventButtonDown, Left, 100, 100);
    // The release comes at 120 but the client is told 100: the place is the one found at the
    // press. The modifiers come from the release, with the button's own bit taken out, so only
    // shift is left.
    Send(QN::EventButtonUp, Left | QN::ModifierShift, 120, 100);
    EXPECT_EQ(client.calls, std::vector<std::string>{"place 100 " + std::to_string(QN::ModifierShift)});
    client.calls.clear();
    // With the edge at 50 the press at 100 misses the ground and hides the cursor, and the release
    // that follows then places nothing.
    ground->edge = 50;
    Send(QN::EventButtonDown, Left, 100, 100);
    EXPECT_EQ(cursor.mode, 0u);
    Send(QN::EventButtonUp, Left, 100, 100);
    EXPECT_TRUE(client.calls.empty());
    // A refused place is still placed: the client decides.
    ground->edge = 1000;
    Send(QN::EventButtonDown, Left, 700, 100);
    EXPECT_EQ(cursor.mode, 2u);
    Send(QN::EventButtonUp, Left, 700, 100);
    EXPECT_EQ(client.calls, std::vector<std::string>{"place 700 0"});
}

TEST_F(Placer, TheRightButtonRefreshesTheCursorButNeverPlaces) {
    ASSERT_TRUE(placer.SetRenderable(&cursor));
    Send(QN::EventMouseMove, 0, 100, 100);
    cursor.calls.clear();
    // With the limit at 0 no position is valid any more, which makes a fresh validity check
    // visible as a change from mode 1 to mode 2.
    client.validBelow = 0;
    Send(QN::EventButtonDown, Right, 300, 300);
    // The press was at 300, yet the cursor is set at 100: a right press checks the last known
    // position again and does not look up the new pixel.
    EXPECT_EQ(cursor.calls, (std::vector<std::string>{"mode 2", "at 100 100 0"}));
    Send(QN::EventButtonUp, Right, 300, 300);
    // Down right, up left: the press was not the left button's.
    Send(QN::EventButtonDown, Right, 300, 300);
    Send(QN::EventButtonUp, Left, 300, 300);
    EXPECT_TRUE(client.calls.empty());
}

TEST_F(Placer, ANullCursorIsRefusedAndTheOldOneKept) {
    ASSERT_TRUE(placer.SetRenderable(&cursor));
    EXPECT_FALSE(placer.SetRenderable(nullptr));
    Send(QN::EventMouseMove, 0, 100, 100);
    // Mode 1 on the first cursor shows that the refused call left it attached and still driven by
    // the moves.
    EXPECT_EQ(cursor.mode, 1u);
}

// The counter is declared before everything that writes to it, including the borrowed ground,
// whose own destructor adds one more after the last check.
TEST(PlacerTransformer, AnOwnedTransformerIsDestroyedWhenReplacedAndWithTheTool) {
    int destroyed = 0;
    CFakeGround borrowed(&destroyed);
    {
        CRwPlacer placer;
        EXPECT_NE(placer.GetCoordTransformer(), nullptr);  // the default one, owned
        placer.SetCoordTransformer(new CFakeGround(&destroyed), true);
        placer.SetCoordTransformer(&borrowed, false);
        // Only the first owned ground has gone, pushed out by the borrowed one. Replacing the
        // borrowed one on the next line must not add to the count.
        EXPECT_EQ(destroyed, 1);
        placer.SetCoordTransformer(new CFakeGround(&destroyed), true);
    }
    // The end of the scope took the placer and the ground it owned at that moment; the borrowed
    // ground is still alive.
    EXPECT_EQ(destroyed, 2);
    CRwMover mover;
    mover.SetCoordTransformer(new CFakeGround(&destroyed), true);
    // Null is accepted as a replacement and still frees the owned ground before it.
    mover.SetCoordTransformer(nullptr, false);
    EXPECT_EQ(destroyed, 3);
}

// As with the placer, the tool is declared last so that it is destroyed before the client it is
// bound to.
class Mover : public testing::Test {
protected:
    Mover() {
        // Without a camera nothing can be picked, so CanGrab receives a null atomic and the log
        // reads "can grab nothing". The client may still agree to the grab.
        client.camera = nullptr;
        mover.SetCoordTransformer(ground, true);
        EXPECT_TRUE(mover.GetClientLink().Bind(&client));
    }
    bool Send(uint32_t eventId, uint32_t keys, int32_t x, int32_t y) {
        return mover.HandleInput(Mouse(eventId, keys, x, y), nullptr);
    }

    CFakeGround* ground = new CFakeGround();
    CClient client;
    CRwMover mover;
};

TEST_F(Mover, ADragMovesByTheGroundOffsetAndEndsTheMove) {
    EXPECT_FALSE(Send(QN::EventMouseMove, Left, 100, 100));  // nothing grabbed
    EXPECT_TRUE(Send(QN::EventButtonDown, Left, 100, 100));
    // Each offset is measured from the previous event, not from the press: 100 to 130 gives 30,
    // then 130 to 150 gives 20. Vertically, 100 to 90 gives -10, then 0.
    EXPECT_TRUE(Send(QN::EventMouseMove, Left, 130, 90));
    EXPECT_TRUE(Send(QN::EventMouseMove, Left, 150, 90));
    // The release ends the move and tells the client, but is not consumed, unlike the press and
    // the drags.
    EXPECT_FALSE(Send(QN::EventButtonUp, Left, 150, 90));
    EXPECT_FALSE(mover.IsGrabbed());
    EXPECT_EQ(client.calls,
              (std::vector<std::string>{"can grab nothing", "begin", "move 30 -10", "move 20 0", "end"}));
}

TEST_F(Mover, ADragLeavingTheGroundLosesTheGrabAndPicksAgain) {
    ASSERT_TRUE(Send(QN::EventButtonDown, Left, 100, 100));
    client.calls.clear();
    client.canGrab = false;
    ground->edge = 200;
    // Pixel 250 is past the edge of 200, so the grab is dropped and the client is asked for a new
    // one, which it refuses. The event still counts as taken, and no "end" is sent.
    EXPECT_TRUE(Send(QN::EventMouseMove, Left, 250, 100));
    EXPECT_FALSE(mover.IsGrabbed());
    EXPECT_EQ(client.calls, std::vector<std::string>{"can grab nothing"});
    // Nothing held now: moves pass through.
    EXPECT_FALSE(Send(QN::EventMouseMove, Left, 150, 100));
}

TEST_F(Mover, TheRightButtonTurnsByTheVerticalMovement) {
    ASSERT_TRUE(Send(QN::EventButtonDown, Right, 100, 100));
    // Turning uses pixels, not ground units: y from 100 to 112 gives 12, then 112 to 105 gives -7.
    // The 40 pixels moved sideways play no part.
    EXPECT_TRUE(Send(QN::EventMouseMove, Right, 140, 112));
    EXPECT_TRUE(Send(QN::EventMouseMove, Right, 140, 105));
    EXPECT_EQ(client.calls, (std::vector<std::string>{"can grab nothing", "begin", "rotate 12", "rotate -7"}));
}

TEST_F(Mover, ARefusedGrabOrAMoveWithoutButtonsLetsEventsThrough) {
    client.canGrab = false;
    EXPECT_FALSE(Send(QN::EventButtonDown, Left, 100, 100));
    // The middle button never reaches CanGrab, which is why three presses leave only two questions
    // in the log below.
    EXPECT_FALSE(Send(QN::EventButtonDown, QN::MouseButtonMiddle, 100, 100));
    client.canGrab = true;
    ASSERT_TRUE(Send(QN::EventButtonDown, Left, 100, 100));
    // A move that reports no button means the release was missed, so the mover lets go of its grab
    // and passes the event on.
    EXPECT_FALSE(Send(QN::EventMouseMove, 0, 120, 100));
    EXPECT_FALSE(mover.IsGrabbed());
    // No move while held: no EndMove.
    EXPECT_FALSE(Send(QN::EventButtonUp, Left, 120, 100));
    EXPECT_EQ(client.calls, (std::vector<std::string>{"can grab nothing", "can grab nothing", "begin"}));
}

class Painter : public testing::Test {
protected:
    // The client is left unbound here, as the first test needs a painter without one; the others
    // bind it themselves.
    Painter() {
        painter.SetCoordTransformer(ground, true);
        painter.SetCursor(&cursor);
    }
    bool Send(uint32_t eventId, uint32_t keys, int32_t x, int32_t y) {
        return painter.HandleInput(Mouse(eventId, keys, x, y), nullptr);
    }

    CFakeGround* ground = new CFakeGround();
    CClient client;
    CCursor cursor;
    CRwPainter painter;
};

TEST_F(Painter, UnboundItTakesNothing) {
    // With no client the painter neither takes the event nor touches the cursor, and a direct
    // Paint call fails as well.
    EXPECT_FALSE(Send(QN::EventButtonDown, Left, 100, 100));
    EXPECT_FALSE(painter.Paint(1, 2, Left));
    EXPECT_TRUE(cursor.calls.empty());
}

TEST_F(Painter, AMoveWithoutButtonsOnlyMovesTheCursor) {
    ASSERT_TRUE(painter.GetClientLink().Bind(&client));
    // The cursor follows the mouse, but the event is passed on and the client is not asked to
    // paint.
    EXPECT_FALSE(Send(QN::EventMouseMove, 0, 100, 200));
    EXPECT_EQ(cursor.calls, (std::vector<std::string>{"mode 1", "at 100 200 0"}));
    EXPECT_TRUE(client.calls.empty());
}

TEST_F(Painter, ButtonsPaintOnValidGroundAndElsewhereHideTheCursor) {
    ASSERT_TRUE(painter.GetClientLink().Bind(&client));
    // The client receives the button bits unchanged, 2 for the right button and 1 for the left, so
    // it can tell the two apart. A drag arrives as PaintMove and a press as PaintClick.
    EXPECT_TRUE(Send(QN::EventMouseMove, Right, 100, 200));
    EXPECT_TRUE(Send(QN::EventButtonDown, Left, 110, 200));
    EXPECT_FALSE(Send(QN::EventButtonDown, QN::MouseButtonMiddle, 120, 200));
    EXPECT_FALSE(Send(QN::EventButtonDown, Left, 600, 200));  // refused by the client
    ground->edge = 50;
    EXPECT_FALSE(Send(QN::EventMouseMove, Left, 100, 200));  // off the ground
    EXPECT_EQ(client.calls, (std::vector<std::string>{"paint move 100 2", "paint click 110 1"}));
    EXPECT_EQ(cursor.calls.back(), "mode 0");
    // The last two calls are one hide for the refused place at 600 and one for the miss at 100.
    // The painter hides its cursor on a refused place, where the placer shows mode 2.
    EXPECT_EQ(cursor.calls[cursor.calls.size() - 2], "mode 0");
    EXPECT_TRUE(painter.Paint(3, 4, Left));
}

TEST(ToolInterfaces, EachToolAnswersItsIdsAndTheSingleInstanceMarkerOnlyForThePlacer) {
    CRwPlacer placer;
    ERwTools::CRwPlacer_NoSingelton free;
    CRwMover mover;
    CRwPainter painter;
    // The marker is what tells the two placers apart: both are placers, but only the plain one
    // declares itself a single instance.
    EXPECT_NE(placer.CastToIdentifier(EToolsManager::SingleInstanceMarkerId), nullptr);
    EXPECT_EQ(free.CastToIdentifier(EToolsManager::SingleInstanceMarkerId), nullptr);
    // The returned void* must be the address of the interface, not of the whole object, or a
    // caller casting it back would use the wrong base.
    EXPECT_EQ(free.CastToIdentifier(ERwTools::PlacerId), static_cast<ERwTools::IPlacer*>(&free));
    EXPECT_EQ(free.GetClassIdentifier(), 0x1775E2D7u);
    EXPECT_EQ(mover.CastToIdentifier(ERwTools::MoverId), static_cast<ERwTools::IMover*>(&mover));
    EXPECT_EQ(painter.CastToIdentifier(ERwTools::PainterId), static_cast<ERwTools::IPainter*>(&painter));
    for (QN::IObject* tool : std::initializer_list<QN::IObject*>{&placer, &free, &mover, &painter}) {
        EXPECT_NE(tool->CastToIdentifier(EToolsManager::ToolLinkId), nullptr);
        EXPECT_NE(tool->CastToIdentifier(EToolsManager::InputDrivenId), nullptr);
        // An id that no tool knows must give null, as callers take any other answer for a usable
        // interface.
        EXPECT_EQ(tool->CastToIdentifier(0x12345678), nullptr);
    }
}

TEST(ToolInterfaces, ThePlacerIsKeptByItsRuntimeClassAndTheOthersAreNot) {
    QN::IClassFactory* factory = QN::GetClassFactory();
    {
        // A runtime class answers the factory for its tool only while it lives, so both must stay
        // in scope as long as objects are created.
        EToolsManager::CToolRuntimeClass<CRwPlacer> placerClass(nullptr, nullptr);
        EToolsManager::CToolRuntimeClass<ERwTools::CRwPlacer_NoSingelton> freeClass(nullptr, nullptr);
        QN::IObject* placer = factory->CreateObject(CRwPlacer::ClassId);
        ASSERT_NE(placer, nullptr);
        // The second request returns the same placer. It belongs to its runtime class, so it is
        // held by a raw pointer here and must not be deleted.
        EXPECT_EQ(factory->CreateObject(CRwPlacer::ClassId), placer);
        EXPECT_EQ(placer->CastToIdentifier(EToolsManager::RuntimeClassId),
                  static_cast<QN::IObject*>(static_cast<EToolsManager::CRuntimeClassObjectPart*>(&placerClass)));
        // Each request makes a new object that the caller owns. Being declared after the runtime
        // classes, the two pointers are freed before freeClass goes.
        std::unique_ptr<QN::IObject> first(factory->CreateObject(ERwTools::CRwPlacer_NoSingelton::ClassId));
        std::unique_ptr<QN::IObject> second(factory->CreateObject(ERwTools::CRwPlacer_NoSingelton::ClassId));
        ASSERT_NE(first, nullptr);
        EXPECT_NE(first.get(), second.get());
        EXPECT_EQ(first->CastToIdentifier(EToolsManager::RuntimeClassId),
                  static_cast<QN::IObject*>(static_cast<EToolsManager::CRuntimeClassObjectPart*>(&freeClass)));
    }
    // The kept placer went with its runtime class.
    EXPECT_EQ(factory->CreateObject(CRwPlacer::ClassId), nullptr);
}

}  // namespace
