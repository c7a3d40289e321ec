// The default camera behaviour over a handler whose calls are recorded and an
// engine camera of the recording back end with a 1024 x 768 raster.
#include "core/ClassFactory.h"
#include "core/InputEvent.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"
#include "render/ext/Engine.h"
#include "render/ext/tools/CoordTransformer.h"
#include "render/ext/tools/DefCameraBehaviour.h"
#include "render/ext/tools/RwCameraHandler.h"
#include "render/ext/tools/ToolIds.h"
#include "render/ext/tools/ToolRuntimeClass.h"
#include "tests/render/CameraTeardown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using ERwTools::CDefCameraBehaviour;
using QN::CKeyEvent;
using QN::CMouseEvent;

constexpr int32_t Width = 1024;
constexpr int32_t Height = 768;
constexpr uint32_t Middle = QN::MouseButtonMiddle;

// The object the handler's camera link is bound to. GetCamera reads the member at each call, so a
// test can take the camera away and give it back without binding again.
class CCameraOwner : public QN::IObject, public ERwTools::IRwCamera {
public:
    uint32_t GetClassIdentifier() const override { return 0x7E570030; }
    void* CastToIdentifier(uint32_t id) override {
        // The cast matters: with two bases the IRwCamera part has an address of its own, and a
        // void pointer carries no type by which the receiver could correct it.
        return id == ERwTools::RwCameraId ? static_cast<IRwCamera*>(this) : nullptr;
    }
    RwCamera* GetCamera() override { return camera; }
    RwCamera* camera = nullptr;
};

// The real handler with the input calls written down.
class CRecordingHandler : public ERwTools::CRwCameraHandler {
public:
    // Like the other switches, noted first and then passed on, so the tests can check the call as
    // well as the direction it leaves in the state.
    void ScrollLeft(bool on) override { Note("ScrollLeft", on); CRwCameraHandler::ScrollLeft(on); }
    void ScrollRight(bool on) override { Note("ScrollRight", on); CRwCameraHandler::ScrollRight(on); }
    void ScrollUp(bool on) override { Note("ScrollUp", on); CRwCameraHandler::ScrollUp(on); }
    void ScrollDown(bool on) override { Note("ScrollDown", on); CRwCameraHandler::ScrollDown(on); }
    void ScrollZUp(bool on) override { Note("ScrollZUp", on); CRwCameraHandler::ScrollZUp(on); }
    void ScrollZDown(bool on) override { Note("ScrollZDown", on); CRwCameraHandler::ScrollZDown(on); }
    void ZoomIn(bool on) override { Note("ZoomIn", on); CRwCameraHandler::ZoomIn(on); }
    void ZoomOut(bool on) override { Note("ZoomOut", on); CRwCameraHandler::ZoomOut(on); }
    void RotClockwise(bool on) override { Note("RotClockwise", on); CRwCameraHandler::RotClockwise(on); }
    void RotCounterClockwise(bool on) override {
        Note("RotCounterClockwise", on); CRwCameraHandler::RotCounterClockwise(on);
    }
    // Noted but not passed on, so a wheel event leaves the handler's zoom as it was.
    void ZoomWheel(int32_t delta) override { calls.push_back("ZoomWheel " + std::to_string(delta)); }
    void ScrollSetLookAtTime(float seconds) override {
        // The cast drops fractions of a second; the tests compare the text for 0 s.
        calls.push_back("ScrollSetLookAtTime " + std::to_string(static_cast<int>(seconds)));
        CRwCameraHandler::ScrollSetLookAtTime(seconds);
    }
    void ScrollSetLookAt(float x, float y, bool fromInput) override {
        // The coordinates are left out of the note; the tests read the resulting look-at point
        // from the state.
        calls.push_back("ScrollSetLookAt");
        CRwCameraHandler::ScrollSetLookAt(x, y, fromInput);
    }
    // Passed on without a note, so mere queries don't turn up in the compared call lists.
    void ScrollGetLookAt(float& x, float& y) const override { CRwCameraHandler::ScrollGetLookAt(x, y); }

    void Note(const char* name, bool on) { calls.push_back(std::string(name) + (on ? " on" : " off")); }
    std::vector<std::string> calls;
};

// Collects the requested cursor positions instead of moving the real cursor. After a warp, the
// test sends the next move from the new place itself.
class CCursorBehaviour : public CDefCameraBehaviour {
public:
    std::vector<std::pair<int32_t, int32_t>> cursor;

protected:
    void PlaceCursor(int32_t x, int32_t y) override { cursor.emplace_back(x, y); }
};

// Answers a fixed point and counts its calls; tells when it is destroyed.
class CFixedTransformer : public ERwTools::ICoordTransformer {
public:
    // The flag belongs to the caller and is written in the destructor, so it has to outlive the
    // transformer.
    explicit CFixedTransformer(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~CFixedTransformer() override {
        if (m_destroyed)
            *m_destroyed = true;
    }
    // Takes no notice of the camera, the screen point or the height. The call counter tells how
    // often the behaviour asked for a ground point.
    bool ScreenToWorld(RwCamera*, const RwV2d&, RwV3d& out, float) override {
        ++calls;
        out = point;
        return true;
    }
    RwV3d point = {0, 0, 0};
    int calls = 0;

private:
    bool* m_destroyed;
};

// Builds the chain behaviour, handler, owner, camera anew for each test. The tests send events in
// at the behaviour and read the handler's calls and state at the other end.
class DefCameraBehaviour : public testing::Test {
protected:
    DefCameraBehaviour() {
        // The constructor runs for every test, but a static local is initialised once per process,
        // so the window class is registered a single time.
        static const bool registered = [] {
            Win32::WNDCLASS windowClass;
            windowClass.wndProc = Win32::DefWindowProc;
            windowClass.className = "DefCameraBehaviourTest";
            return Win32::RegisterClass(windowClass) != 0;
        }();
        (void)registered;
        // Chosen in the constructor and so before SetUp creates the engine.
        D3D9::SetDefaultBackEnd(D3D9::BackEnd::Recording);
        window = Win32::CreateWindow("DefCameraBehaviourTest", "Camera", 0, 0, 0, Width, Height);
    }
    ~DefCameraBehaviour() override {
        // Taken down from the user to the used: the behaviour is linked to the handler, the
        // handler to the camera, and the engine and window go last. Left to the members' own
        // destruction, behaviour and handler would still be linked when the camera and engine were
        // already gone.
        behaviour.reset();
        handler.reset();
        QNTest::DestroyCameraAndBuffers(camera);
        // There is no engine when creating it failed in SetUp.
        if (QNRw::GetEngine())
            QNRw::GetEngine()->Release();
        Win32::DestroyWindow(window);
    }

    void SetUp() override {
        QNRw::SEngineSettings settings;
        settings.window = window;
        settings.width = Width;
        settings.height = Height;
        settings.depth = 32;
        ASSERT_NE(QNRw::CreateEngine(settings), nullptr);
        camera = RwCameraCreate();
        ASSERT_NE(camera, nullptr);
        RwCameraSetFrame(camera, RwFrameCreate());
        camera->frameBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPECAMERA);
        ASSERT_NE(camera->frameBuffer, nullptr);
        RwCameraSetNearClipPlane(camera, 10.0f);
        RwCameraSetFarClipPlane(camera, 100000.0f);
        owner.camera = camera;
        handler = std::make_unique<CRecordingHandler>();
        // The handler gets its camera through the owner and needs it for the update below, so the
        // link comes first.
        ASSERT_TRUE(handler->GetCameraLink().Bind(&owner));
        // A camera looking down at the origin from its angle, with its matrices synchronised.
        handler->ScrollSetLookAt(0.0f, 0.0f, false);
        // Places the camera from the handler's values; the drag tests need a real view of the
        // ground to work with.
        handler->Update(0, 0.0f, 1.0);
        RwFrameSyncDirty();
        behaviour = std::make_unique<CCursorBehaviour>();
        ASSERT_TRUE(behaviour->GetToolLink().Bind(handler.get()));
        // The setup's own ScrollSetLookAt was noted too and would spoil the first comparison of a
        // test.
        handler->calls.clear();
    }

    // Answers whether the behaviour consumed the event, as Mouse does below.
    bool Key(uint32_t id, uint32_t key) { return behaviour->HandleInput(CKeyEvent(id, key), nullptr); }
    bool Mouse(uint32_t id, uint32_t keys, int32_t x, int32_t y, int32_t delta = 0) {
        return behaviour->HandleInput(CMouseEvent(id, keys, 0, x, y, delta), nullptr);
    }
    float LookAtX() const { return handler->GetState().CameraInfo.LookAtX; }
    float LookAtY() const { return handler->GetState().CameraInfo.LookAtY; }
    const std::vector<std::string>& Calls() const { return handler->calls; }

    Win32::HWND window = nullptr;
    RwCamera* camera = nullptr;
    CCameraOwner owner;
    std::unique_ptr<CRecordingHandler> handler;
    std::unique_ptr<CCursorBehaviour> behaviour;
};

TEST_F(DefCameraBehaviour, KeysDriveTheAxesAndOneReleaseStopsAnAxis) {
    // The key numbers are Windows virtual key codes: 0x25 is the left arrow and 0x27 the right
    // one.
    EXPECT_TRUE(Key(QN::EventKeyDown, 0x25));
    EXPECT_TRUE(Key(QN::EventKeyDown, 0x27));
    // The key pressed last decides the direction, even with the opposite one still down.
    EXPECT_EQ(handler->GetState().ScrollXDir, 1.0f);
    EXPECT_TRUE(Key(QN::EventKeyUp, 0x27));
    // Left is still held, but the axis stopped.
    EXPECT_EQ(handler->GetState().ScrollXDir, 0.0f);

    // Page Up and Page Down zoom, End and Home move the height, Up and Down scroll, Insert and
    // Delete rotate.
    const std::vector<std::pair<uint32_t, std::string>> downs = {
        {0x21, "ZoomIn on"},     {0x22, "ZoomOut on"},    {0x23, "ScrollZDown on"},
        {0x24, "ScrollZUp on"},  {0x26, "ScrollUp on"},   {0x28, "ScrollDown on"},
        {0x2D, "RotCounterClockwise on"}, {0x2E, "RotClockwise on"}};
    // Both keys of an axis share one release call, because switching off either direction stops
    // the axis. Page Up, for example, starts with "ZoomIn on" and ends with "ZoomOut off".
    const std::vector<std::pair<uint32_t, std::string>> ups = {
        {0x21, "ZoomOut off"},   {0x22, "ZoomOut off"},   {0x23, "ScrollZUp off"},
        {0x24, "ScrollZUp off"}, {0x26, "ScrollUp off"},  {0x28, "ScrollUp off"},
        {0x2D, "RotClockwise off"}, {0x2E, "RotClockwise off"}};
    for (const auto& [key, call] : downs) {
        handler->calls.clear();
        // The modifier travels in the same number as the key and must not keep the key from being
        // recognised.
        EXPECT_TRUE(Key(QN::EventKeyDown, key | QN::ModifierShift)) << key;
        EXPECT_EQ(Calls(), std::vector<std::string>{call}) << key;
    }
    for (const auto& [key, call] : ups) {
        handler->calls.clear();
        EXPECT_TRUE(Key(QN::EventKeyUp, key)) << key;
        EXPECT_EQ(Calls(), std::vector<std::string>{call}) << key;
    }
    handler->calls.clear();
    // The letter A and the space bar are not camera keys. The events are refused, so that others
    // can use them, and the handler hears nothing.
    EXPECT_FALSE(Key(QN::EventKeyDown, 0x41));
    EXPECT_FALSE(Key(QN::EventKeyUp, 0x20));
    EXPECT_FALSE(behaviour->HandleInput(QN::CKeyPressEvent('a', 0), nullptr));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(DefCameraBehaviour, TheWheelZoomsOnlyWithoutModifiers) {
    // The delta reaches the handler with its sign and size unchanged.
    EXPECT_TRUE(Mouse(QN::EventMouseWheel, 0, 5, 5, -120));
    EXPECT_EQ(Calls(), std::vector<std::string>{"ZoomWheel -120"});
    for (uint32_t modifier : {QN::ModifierShift, QN::ModifierControl, QN::ModifierAlt}) {
        handler->calls.clear();
        // With a modifier the event is left unconsumed for somebody else.
        EXPECT_FALSE(Mouse(QN::EventMouseWheel, modifier, 5, 5, 120)) << modifier;
        EXPECT_TRUE(Calls().empty());
    }
}

TEST_F(DefCameraBehaviour, WithoutLinkOrCameraNothingIsConsumedOrCalled) {
    // The || stops at the first consumed event, so an answer of false means that all seven were
    // sent and each was refused.
    const auto everything = [this] {
        bool consumed = Key(QN::EventKeyDown, 0x25) || Key(QN::EventKeyUp, 0x25) ||
                        Mouse(QN::EventMouseWheel, 0, 5, 5, 120) || Mouse(QN::EventButtonDown, Middle, 5, 5) ||
                        Mouse(QN::EventMouseMove, Middle, 0, 0) || Mouse(QN::EventButtonUp, 1, 5, 5) ||
                        Mouse(QN::EventMouseMove, 0, 0, 0);
        return consumed;
    };
    // The first half keeps the link and takes away the camera; the second gives the camera back
    // and takes away the link, so each lack is tested by itself.
    owner.camera = nullptr;
    EXPECT_FALSE(everything());
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(behaviour->IsDragging());

    owner.camera = camera;
    behaviour->GetToolLink().Unbind();
    EXPECT_FALSE(everything());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(DefCameraBehaviour, BorderScrollingFollowsTheFlagAndTheFirstMoveOnlyRecords) {
    handler->ScrollSetBorderFlag(false);
    EXPECT_FALSE(Mouse(QN::EventMouseMove, 0, 500, 300));
    EXPECT_FALSE(Mouse(QN::EventMouseMove, 0, Width - 1, 300));
    // With the flag off, even the move to the border makes no scroll call. What remains is the end
    // of a timed look-at, once per move.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ScrollSetLookAtTime 0", "ScrollSetLookAtTime 0"}));

    handler->ScrollSetBorderFlag(true);
    // Forgets the last cursor position, so that the next move counts as a first one again.
    behaviour->ResetMouse();
    handler->calls.clear();
    // The cursor starts on the border: the first move only records it.
    EXPECT_FALSE(Mouse(QN::EventMouseMove, 0, Width - 1, 0));
    EXPECT_EQ(handler->GetState().ScrollXDir, 0.0f);
    EXPECT_EQ(handler->GetState().ScrollYDir, 0.0f);
    EXPECT_FALSE(Mouse(QN::EventMouseMove, 0, 500, 300));
    EXPECT_FALSE(Mouse(QN::EventMouseMove, 0, Width - 1, 300));
    EXPECT_EQ(handler->GetState().ScrollXDir, 1.0f);
    // Moving along the border keeps scrolling.
    EXPECT_FALSE(Mouse(QN::EventMouseMove, 0, Width - 1, 310));
    EXPECT_EQ(handler->GetState().ScrollXDir, 1.0f);
    // Straight from the right border to the lower left corner: both axes take their new direction
    // in one move. x 1 still counts as the left border.
    EXPECT_FALSE(Mouse(QN::EventMouseMove, 0, 1, Height - 1));
    EXPECT_EQ(handler->GetState().ScrollXDir, -1.0f);
    EXPECT_EQ(handler->GetState().ScrollYDir, -1.0f);
    // The top of the screen gives +1 and the bottom -1, against the direction of screen y.
    EXPECT_FALSE(Mouse(QN::EventMouseMove, 0, 0, 0));
    EXPECT_EQ(handler->GetState().ScrollYDir, 1.0f);
    // Leaving the border has to stop both axes, as no key release will do it.
    EXPECT_FALSE(Mouse(QN::EventMouseMove, 0, 400, 400));
    EXPECT_EQ(handler->GetState().ScrollXDir, 0.0f);
    EXPECT_EQ(handler->GetState().ScrollYDir, 0.0f);
}

TEST_F(DefCameraBehaviour, AMoveWithoutDragEndsATimedLookAt) {
    handler->ScrollSetLookAtTime(2.0f);
    handler->ScrollSetBorderFlag(false);
    EXPECT_FALSE(Mouse(QN::EventMouseMove, 0, 10, 10));
    EXPECT_EQ(handler->GetState().ScrollLookAtTime, 0.0f);
    handler->ScrollSetLookAtTime(2.0f);
    // The release of a button that isn't dragging ends the timed look-at as well, and isn't
    // consumed.
    EXPECT_FALSE(Mouse(QN::EventButtonUp, QN::MouseButtonLeft, 10, 10));
    EXPECT_EQ(handler->GetState().ScrollLookAtTime, 0.0f);
}

TEST_F(DefCameraBehaviour, OnlyTheMiddleButtonDragsAndAMoveWithoutItEndsTheDrag) {
    EXPECT_FALSE(Mouse(QN::EventButtonDown, QN::MouseButtonLeft, 10, 10));
    EXPECT_FALSE(behaviour->IsDragging());
    EXPECT_TRUE(Mouse(QN::EventButtonDown, Middle, 10, 10));
    EXPECT_TRUE(behaviour->IsDragging());
    EXPECT_TRUE(Mouse(QN::EventButtonUp, Middle, 10, 10));
    EXPECT_FALSE(behaviour->IsDragging());

    EXPECT_TRUE(Mouse(QN::EventButtonDown, Middle, 10, 10));
    // No release was sent; the move itself carries no middle button, and that is enough to end the
    // drag. Such a move is treated as a plain one and not consumed.
    EXPECT_FALSE(Mouse(QN::EventMouseMove, 0, 20, 10));
    EXPECT_FALSE(behaviour->IsDragging());
}

TEST_F(DefCameraBehaviour, ADragWaitsWhileTheCameraFrameIsNotSynchronised) {
    handler->ScrollMouseSetMode(0);
    ASSERT_TRUE(Mouse(QN::EventButtonDown, Middle, 500, 300));
    // A dirty frame has matrices that don't yet match its position. The drag consumes the move but
    // leaves the look-at alone until they do.
    RwFrameMarkDirty(RwCameraGetFrame(camera));
    EXPECT_TRUE(Mouse(QN::EventMouseMove, Middle, 600, 300));
    EXPECT_EQ(LookAtX(), 0.0f);
    EXPECT_EQ(LookAtY(), 0.0f);
    RwFrameSyncDirty();
    // The same cursor position again: the look-at moves now, so the waiting move was not taken as
    // the new reference and its 100 pixels still count.
    EXPECT_TRUE(Mouse(QN::EventMouseMove, Middle, 600, 300));
    EXPECT_NE(LookAtX() * LookAtX() + LookAtY() * LookAtY(), 0.0f);
}

// Both drag modes: leaving on the right puts the cursor at x 2 and the look-at
// goes on moving the same way.
class DragAcrossTheBorder : public DefCameraBehaviour, public testing::WithParamInterface<int32_t> {};

TEST_P(DragAcrossTheBorder, WarpsToTheLeftAndKeepsMoving) {
    handler->ScrollMouseSetMode(GetParam());
    ASSERT_TRUE(Mouse(QN::EventButtonDown, Middle, 1000, 384));
    // Starts a scroll as the border or a key would; the drag move has to stop it, or both would
    // move the look-at together.
    handler->ScrollRight(true);
    ASSERT_TRUE(Mouse(QN::EventMouseMove, Middle, Width - 1, 384));
    EXPECT_EQ(handler->GetState().ScrollXDir, 0.0f);
    ASSERT_EQ(behaviour->cursor.size(), 1u);
    // x 2 and not 0, because x 1 still counts as border and the cursor would be sent straight
    // back.
    EXPECT_EQ(behaviour->cursor[0], std::make_pair(2, 384));
    const float x1 = LookAtX();
    const float y1 = LookAtY();
    const float step1 = std::hypot(x1, y1);
    EXPECT_GT(step1, 0.0f);

    // Ten pixels right of the warped position. If the jump from 1023 to 2 were taken as a
    // movement, the look-at would run far back to the other side.
    ASSERT_TRUE(Mouse(QN::EventMouseMove, Middle, 12, 384));
    EXPECT_EQ(behaviour->cursor.size(), 1u);
    const float x2 = LookAtX();
    const float y2 = LookAtY();
    // Further along the same direction.
    EXPECT_GT(std::hypot(x2, y2), step1);
    // The cosine of the angle between the two look-at points seen from the origin, where the drag
    // began. Near 1 means the same line and the same sense, whatever the camera's angle.
    EXPECT_NEAR((x2 * x1 + y2 * y1) / (std::hypot(x2, y2) * step1), 1.0f, 1e-3f);
}

// 0 is the camera-relative drag and 1 the ground grab.
INSTANTIATE_TEST_SUITE_P(MouseModes, DragAcrossTheBorder, testing::Values(0, 1));

TEST_F(DefCameraBehaviour, TheCameraRelativeDragRegrabsAtTheWarpedPressPoint) {
    handler->ScrollMouseSetMode(0);
    // Handed over with ownership, so the test doesn't delete it. The pointer stays good for
    // reading the counter as long as the behaviour keeps the transformer.
    auto* transformer = new CFixedTransformer();
    behaviour->SetCoordTransformer(transformer, true);
    ASSERT_TRUE(Mouse(QN::EventButtonDown, Middle, 500, 5));
    // Pressing the button grabs a first ground point.
    EXPECT_EQ(transformer->calls, 1);
    ASSERT_TRUE(Mouse(QN::EventMouseMove, Middle, 500, 1));
    ASSERT_EQ(behaviour->cursor.size(), 1u);
    // y 1 is the top border, so the cursor goes to the last row inside the bottom one while x
    // stays at 500.
    EXPECT_EQ(behaviour->cursor[0], std::make_pair(500, Height - 2));
    // The second request is the new grab after the warp.
    EXPECT_EQ(transformer->calls, 2);
    // k * (dx * right + dy * at) with the total offset since the press.
    const RwMatrix& m = RwCameraGetFrame(camera)->modelling;
    const float k = handler->GetZoomFactor() * 5.0f + 3.0f;
    // From y 5 to y 1 the offset is -4 and dx is 0, so the right vector drops out and just the at
    // vector is left. The look-at started at 0, so its position is the whole movement.
    EXPECT_NEAR(LookAtX(), k * (-4.0f * m.at.x), 1e-3f);
    EXPECT_NEAR(LookAtY(), k * (-4.0f * m.at.y), 1e-3f);
}

TEST_F(DefCameraBehaviour, AGroundGrabDragOfOnePixelMovesByTheGroundOffsetOfAPixel) {
    handler->ScrollMouseSetMode(1);
    ASSERT_TRUE(Mouse(QN::EventButtonDown, Middle, 500, 300));
    ASSERT_TRUE(Mouse(QN::EventMouseMove, Middle, 501, 300));
    // The default transformer grabbed the ground at height -1; the look-at
    // moves by the ground under the centre minus the ground one pixel right.
    ERwTools::CDefCoordTransformer ground;
    RwV3d centre;
    RwV3d right;
    // The pixel is measured at the middle of the screen, 512 by 384, and not at the press point;
    // with a tilted view the ground covered by a pixel differs from place to place.
    ASSERT_TRUE(ground.ScreenToWorld(camera, {Width * 0.5f, Height * 0.5f}, centre, -1.0f));
    ASSERT_TRUE(ground.ScreenToWorld(camera, {Width * 0.5f + 1.0f, Height * 0.5f}, right, -1.0f));
    // Makes sure that a pixel is worth well more than the tolerance of 0.01 below; otherwise a
    // look-at that hadn't moved would pass.
    EXPECT_GT(std::hypot(centre.x - right.x, centre.y - right.y), 0.1f);
    // Centre minus right, so the look-at goes against the cursor and the grabbed ground appears to
    // follow it.
    EXPECT_NEAR(LookAtX(), centre.x - right.x, 1e-2f);
    EXPECT_NEAR(LookAtY(), centre.y - right.y, 1e-2f);
    EXPECT_TRUE(behaviour->cursor.empty());
}

TEST_F(DefCameraBehaviour, AnOwnedTransformerIsDestroyedWhenReplacedOrWithTheBehaviour) {
    bool first = false;
    bool second = false;
    bool kept = false;
    // Lives on the stack, so the behaviour must not delete it. The flags are declared before it
    // because its destructor still writes to one at the end of the test.
    CFixedTransformer unowned(&kept);
    behaviour->SetCoordTransformer(new CFixedTransformer(&first), true);
    behaviour->SetCoordTransformer(&unowned, false);
    // The owned transformer goes as soon as another takes its place, not with the behaviour.
    EXPECT_TRUE(first);
    EXPECT_EQ(behaviour->GetCoordTransformer(), &unowned);
    behaviour->SetCoordTransformer(new CFixedTransformer(&second), true);
    EXPECT_FALSE(kept);
    // Destroyed early to see the effect; the fixture's own reset then finds an empty pointer.
    behaviour.reset();
    EXPECT_TRUE(second);
}

// A suite name of its own, since googletest doesn't allow TEST and TEST_F to share one. No window
// or engine is needed here.
TEST(DefCameraBehaviourClass, IsASingleInstanceOfTheFactoryWithItsInterfaces) {
    // Registers the class with the factory, so it comes before CreateObject and is kept to the end
    // of the test.
    auto runtimeClass = std::make_unique<EToolsManager::CToolRuntimeClass<CDefCameraBehaviour>>(nullptr, nullptr);
    QN::IObject* made = QN::GetClassFactory()->CreateObject(CDefCameraBehaviour::ClassId);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(QN::GetClassFactory()->CreateObject(CDefCameraBehaviour::ClassId), made);
    auto* behaviour = static_cast<CDefCameraBehaviour*>(made);
    // Each interface is a separate base with its own address, so the answer is compared with the
    // matching static_cast and not with the object's pointer.
    EXPECT_EQ(made->CastToIdentifier(ERwTools::CameraBehaviourId), static_cast<ERwTools::ICameraBehaviour*>(behaviour));
    EXPECT_EQ(made->CastToIdentifier(EToolsManager::InputDrivenId),
              static_cast<EToolsManager::IInputDriven*>(behaviour));
    // The link is a member and not a base, so this id leads to another object than the behaviour
    // itself.
    EXPECT_EQ(made->CastToIdentifier(EToolsManager::ToolLinkId),
              static_cast<EToolsManager::ITool*>(&behaviour->GetToolLink()));
    EXPECT_EQ(behaviour->GetToolLink().GetInterfaceId(), ERwTools::CameraMovementId);
    EXPECT_NE(made->CastToIdentifier(EToolsManager::SingleInstanceMarkerId), nullptr);
    EXPECT_EQ(made->CastToIdentifier(EToolsManager::RuntimeClassId),
              EToolsManager::CToolRuntimeClass<CDefCameraBehaviour>::Get());
    EXPECT_EQ(made->CastToIdentifier(0x12345678), nullptr);
    EXPECT_FALSE(behaviour->IsDragging());
}

}  // namespace
