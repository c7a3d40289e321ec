// The tools manager: runtime classes with the class factory, tool links, the
// input handler, the accelerators manager and the start and end of the tools.
#include "core/ClassFactory.h"
#include "core/Event.h"
#include "core/InputEvent.h"
#include "render/ext/tools/AcceleratorsManager.h"
#include "render/ext/tools/CameraTools.h"
#include "render/ext/tools/InputHandler.h"
#include "render/ext/tools/RwCameraHandler.h"
#include "render/ext/tools/SimpleTool.h"
#include "render/ext/tools/ToolRuntimeClass.h"
#include "render/ext/tools/ToolsManager.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using EToolsManager::CToolRuntimeClass;

// An input-driven object that writes what it saw into a shared log.
class CListener : public QN::IObject, public EToolsManager::IInputDriven {
public:
    static constexpr uint32_t ClassId = 0x7E570001;
    CListener(std::string name, std::string& log, bool consumes = false)
        : m_name(std::move(name)), m_log(log), m_consumes(consumes) {}

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t id) override {
        return id == EToolsManager::InputDrivenId ? static_cast<IInputDriven*>(this) : nullptr;
    }
    // Writes the name, followed in brackets by the listener that has consumed the event, if any:
    // "first(second);". The dynamic_cast gives null for a null handledBy, so an unhandled event
    // logs the name alone.
    bool HandleInput(const QN::CEvent&, QN::IObject* handledBy) override {
        m_log += m_name;
        if (auto* by = dynamic_cast<CListener*>(handledBy))
            m_log += "(" + by->m_name + ")";
        m_log += ";";
        return m_consumes;
    }

private:
    std::string m_name;
    std::string& m_log;
    bool m_consumes;
};

// Offers none of the interfaces that Register and the link's Bind ask for, so both have an object
// to refuse.
class CPlainObject : public QN::IObject {
public:
    uint32_t GetClassIdentifier() const override { return 0x7E570002; }
};

TEST(InputHandler, EveryObjectSeesTheEventLatestFirstWithTheConsumerAsHandledBy) {
    std::string log;
    CListener first("first", log), second("second", log, true), third("third", log);
    EToolsManager::CInputHandler handler;
    CPlainObject plain;
    EXPECT_FALSE(handler.Register(nullptr));
    EXPECT_FALSE(handler.Register(&plain));
    ASSERT_TRUE(handler.Register(&first));
    ASSERT_TRUE(handler.Register(&second));
    ASSERT_TRUE(handler.Register(&third));
    // That `second` consumes the event does not stop the walk: `first` still runs and is handed
    // `second`. The handler itself answers false even so, and its caller cannot learn from it that
    // the event was consumed.
    EXPECT_FALSE(handler.HandleInput(QN::CKeyEvent(QN::EventKeyDown, 0x41), nullptr));
    EXPECT_EQ(log, "third;second;first(second);");
}

TEST(InputHandler, ATwiceRegisteredObjectSeesEventsTwiceAndUnregisterTakesTheEarlierOne) {
    std::string log;
    CListener a("a", log), b("b", log);
    EToolsManager::CInputHandler handler;
    handler.Register(&a);
    handler.Register(&b);
    handler.Register(&a);
    handler.HandleInput(QN::CEvent(1), nullptr);
    EXPECT_EQ(log, "a;b;a;");
    // The list holds a, b, a and is walked from the end. Removing the earlier a leaves b, a, which
    // logs "a;b;"; removing the later one would have logged "b;a;".
    ASSERT_TRUE(handler.Unregister(&a));
    log.clear();
    handler.HandleInput(QN::CEvent(1), nullptr);
    EXPECT_EQ(log, "a;b;");  // the later registration, after b, is the one left
    ASSERT_TRUE(handler.Unregister(&b));
    log.clear();
    handler.HandleInput(QN::CEvent(1), nullptr);
    EXPECT_EQ(log, "a;");
    EXPECT_FALSE(handler.Unregister(&b));
    EXPECT_FALSE(handler.Unregister(nullptr));
    EXPECT_EQ(handler.CastToIdentifier(EToolsManager::InputHandlerId),
              static_cast<EToolsManager::IInputHandler*>(&handler));
}

// Records the modifiers of each call and then answers `runs`, so a refusal still leaves a trace of
// having been tried.
class CAccelerator : public EToolsManager::IAccelerator {
public:
    CAccelerator(uint32_t key, uint32_t mask, bool runs = true) : m_key(key), m_mask(mask), m_runs(runs) {}
    uint32_t GetKey() const override { return m_key; }
    uint32_t GetModifierMask() const override { return m_mask; }
    bool Execute(uint32_t modifiers) override {
        executed.push_back(modifiers);
        return m_runs;
    }
    std::vector<uint32_t> executed;

private:
    uint32_t m_key;
    uint32_t m_mask;
    bool m_runs;
};

// The key data holds the key code in its low bits and the modifiers above it: 0x20053 is Control
// (0x20000) with key 0x53.
TEST(AcceleratorsManager, CtrlSRunsTheAcceleratorAndPlainSDoesNot) {
    EToolsManager::CAcceleratorsManager manager;
    CAccelerator save(0x53, QN::ModifierControl);
    // The mask names Control and Shift, yet Control alone is enough to have it tried: one shared
    // bit will do.
    CAccelerator refuses(0x53, QN::ModifierControl | QN::ModifierShift, false);
    ASSERT_TRUE(manager.AddAccelerator(&refuses));
    ASSERT_TRUE(manager.AddAccelerator(&save));
    // Unlike the input handler, the manager refuses a second registration of the same object.
    EXPECT_FALSE(manager.AddAccelerator(&save));

    EXPECT_FALSE(manager.HandleInput(QN::CKeyEvent(QN::EventKeyDown, 0x53), nullptr));
    EXPECT_TRUE(save.executed.empty());
    EXPECT_TRUE(manager.HandleInput(QN::CKeyEvent(QN::EventKeyDown, 0x20053), nullptr));
    EXPECT_EQ(save.executed, std::vector<uint32_t>{0x20000});
    EXPECT_EQ(refuses.executed, std::vector<uint32_t>{0x20000});  // tried first, did not run
    // Another key, or an event that is no key event, runs nothing.
    EXPECT_FALSE(manager.HandleInput(QN::CKeyEvent(QN::EventKeyDown, 0x20054), nullptr));
    EXPECT_FALSE(manager.HandleInput(QN::CMouseEvent(QN::EventButtonDown, 0x20053, 1, 0, 0, 0), nullptr));
    EXPECT_TRUE(manager.RemoveAccelerator(&save));
    EXPECT_FALSE(manager.RemoveAccelerator(&save));
    EXPECT_FALSE(manager.HandleInput(QN::CKeyEvent(QN::EventKeyUp, 0x20053), nullptr));
    EXPECT_EQ(save.executed.size(), 1u);
}

// A host that is told of links to it.
class CHost : public QN::IObject, public EToolsManager::IToolHost {
public:
    uint32_t GetClassIdentifier() const override { return 0x7E570003; }
    // Answers 0x1234 with the object's own address, so that GetInterface can be compared with
    // &host below; IToolHost, a second base, needs its cast before the pointer turns into void*.
    void* CastToIdentifier(uint32_t id) override {
        if (id == EToolsManager::ToolHostId)
            return static_cast<IToolHost*>(this);
        return id == 0x1234 ? this : nullptr;
    }
    void OnBound(EToolsManager::ITool*) override { log += "bound;"; }
    void OnUnbound(EToolsManager::ITool*) override { log += "unbound;"; }
    std::string log;
};

TEST(SimpleTool, BindsOnlyObjectsWithTheRequiredInterfaceAndTellsTheHost) {
    CHost host;
    CPlainObject plain;
    {
        // The inner scope ends the link while the host lives on, so the log can be read after the
        // unbinding.
        EToolsManager::CSimpleTool link(0x1234);
        EXPECT_FALSE(link.Bind(nullptr));
        EXPECT_FALSE(link.Bind(&plain));
        EXPECT_EQ(link.GetBound(), nullptr);
        ASSERT_TRUE(link.Bind(&host));
        EXPECT_EQ(link.GetBound(), &host);
        EXPECT_EQ(link.GetInterface(), &host);
    }
    EXPECT_EQ(host.log, "bound;unbound;");  // the destructor unbinds
    // An interface id of 0 asks for no interface, so an object that offers none can be bound.
    EToolsManager::CSimpleTool any(0);
    EXPECT_TRUE(any.Bind(&plain));
}

// A tool of this test's own, single instance or not.
template <bool Single>
class CTestTool : public QN::IObject {
public:
    // One class id per instantiation makes them two separate classes to the factory, each with its
    // own runtime class.
    static constexpr uint32_t ClassId = Single ? 0x7E570010 : 0x7E570011;
    // Tells the runtime class that the tool is gone, so that it does not go on handing out, or
    // later delete, a destroyed instance.
    ~CTestTool() override { CToolRuntimeClass<CTestTool>::Forget(this); }
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t id) override {
        // Answering the marker is what makes a runtime class keep one instance.
        return Single && id == EToolsManager::SingleInstanceMarkerId ? this : nullptr;
    }
};

TEST(ToolRuntimeClass, KeepsASingleInstanceAndHandsOutNewOtherTools) {
    // Pairs ended by 0, with the interface id first in each: SupportsInterface finds 0x2222, but
    // not 7, the second value of the first pair.
    const uint32_t table[] = {0x1111, 7, 0x2222, 8, 0};
    {
        CToolRuntimeClass<CTestTool<true>> singles(table, nullptr);
        CToolRuntimeClass<CTestTool<false>> others(nullptr, nullptr);
        QN::IClassFactory* factory = QN::GetClassFactory();
        QN::IObject* one = factory->CreateObject(0x7E570010);
        EXPECT_NE(one, nullptr);
        // The kept tool belongs to the runtime class, so the test holds a plain pointer; tools of
        // the other kind belong to the caller, hence the unique_ptr. Those are declared after
        // `others` and so are destroyed before it.
        EXPECT_EQ(factory->CreateObject(0x7E570010), one);
        std::unique_ptr<QN::IObject> a(factory->CreateObject(0x7E570011));
        std::unique_ptr<QN::IObject> b(factory->CreateObject(0x7E570011));
        EXPECT_NE(a.get(), b.get());
        EXPECT_STREQ(factory->GetClassName(0x7E570011), "(anonymous namespace)::CTestTool<false>");

        QN::IObject* runtime = CToolRuntimeClass<CTestTool<true>>::Get();
        ASSERT_NE(runtime, nullptr);
        EXPECT_EQ(runtime->GetClassIdentifier(), 0x42543653u);
        auto* info = static_cast<EToolsManager::IClassInfo*>(runtime->CastToIdentifier(0x425513F0));
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->SupportsInterface(0x2222));
        EXPECT_FALSE(info->SupportsInterface(7));
        auto* creator = static_cast<QN::IObjectCreator*>(runtime->CastToIdentifier(0x456C66DD));
        ASSERT_NE(creator, nullptr);
        // The creator reports the id of the class it makes, while the runtime object itself
        // reports 0x42543653 above.
        EXPECT_EQ(creator->GetClassIdentifier(), 0x7E570010u);

        // Destroying the kept tool first: a new request makes a new one.
        delete one;
        QN::IObject* again = factory->CreateObject(0x7E570010);
        // Only null is tested, since the new tool may well be given the address of the one just
        // deleted.
        EXPECT_NE(again, nullptr);
    }
    // The runtime classes took the kept tool with them and left the factory.
    EXPECT_EQ(QN::GetClassFactory()->CreateObject(0x7E570010), nullptr);
    EXPECT_EQ(CToolRuntimeClass<CTestTool<true>>::Get(), nullptr);
}

// The tools start once per process, so one test walks their whole life.
TEST(ToolsLifecycle, StartupMakesTheToolsAndShutdownEndsThemForGood) {
    QN::IClassFactory* factory = QN::GetClassFactory();
    EXPECT_EQ(ERwTools::GetCameraHandle(), nullptr);
    // Both shutdowns answer false when there is nothing started to end.
    EXPECT_FALSE(EToolsManager::Shutdown());
    EXPECT_FALSE(ERwTools::Shutdown());
    QNTest::TempDir saveFolder;
    const std::string savePath = saveFolder.Path().string();
    EXPECT_FALSE(ERwTools::SaveCamera(savePath.c_str()));  // no handler yet

    ASSERT_TRUE(EToolsManager::Startup());
    ERwTools::ICameraHandle* handle0 = ERwTools::GetCameraHandle();
    ASSERT_NE(handle0, nullptr);
    // The later look-at, (1, 2), replaces the saved one in the handler, so reading 3000 afterwards
    // shows that the value came from the file.
    handle0->ScrollSetLookAt(3000.0f, 4000.0f, false);
    EXPECT_TRUE(ERwTools::SaveCamera(savePath.c_str()));
    handle0->ScrollSetLookAt(1.0f, 2.0f, false);
    EXPECT_TRUE(ERwTools::LoadCamera(savePath.c_str()));
    EXPECT_EQ(handle0->GetCameraInfo()->LookAtX, 3000.0f);
    EXPECT_FALSE(EToolsManager::Startup());
    ERwTools::ICameraHandle* handle = ERwTools::GetCameraHandle();
    ASSERT_NE(handle, nullptr);
    // The camera handler is kept by its runtime class, so two requests give one object and the
    // test must not delete it; its camera interface is what GetCameraHandle returns.
    QN::IObject* handler = factory->CreateObject(0x45CAFEB1);
    EXPECT_EQ(handler, factory->CreateObject(0x45CAFEB1));
    EXPECT_EQ(handler->CastToIdentifier(0x0CB15D84), handle);
    EXPECT_STREQ(factory->GetClassName(0x45CAFEB1), "ERwTools::CRwCameraHandler");
    EXPECT_EQ(handler->CastToIdentifier(0x3A74B6ED), CToolRuntimeClass<ERwTools::CRwCameraHandler>::Get());

    // The input tools: a new input handler per request, one accelerators manager.
    std::unique_ptr<QN::IObject> input1(factory->CreateObject(0x84FCE32A));
    std::unique_ptr<QN::IObject> input2(factory->CreateObject(0x84FCE32A));
    ASSERT_NE(input1, nullptr);
    EXPECT_NE(input1.get(), input2.get());
    QN::IObject* accelerators = factory->CreateObject(0xE7E49DA9);
    EXPECT_EQ(accelerators, factory->CreateObject(0xE7E49DA9));
    // The placer is kept; placers without the marker, movers and painters are new each time.
    QN::IObject* placer = factory->CreateObject(0x41ACE4D1);
    ASSERT_NE(placer, nullptr);
    EXPECT_EQ(placer, factory->CreateObject(0x41ACE4D1));
    for (uint32_t id : {0x1775E2D7u, 0xBFDE541Au, 0x1D04748Eu}) {
        std::unique_ptr<QN::IObject> first(factory->CreateObject(id));
        std::unique_ptr<QN::IObject> second(factory->CreateObject(id));
        ASSERT_NE(first, nullptr) << std::hex << id;
        EXPECT_NE(first.get(), second.get());
        EXPECT_EQ(first->GetClassIdentifier(), id);
    }

    // The update leaves the handler not dirty, so the mark found after the reset is the reset's
    // own doing.
    ERwTools::UpdateCameraHandler(1, 0.1f, 1.0);  // no camera bound: the state goes on
    EXPECT_FALSE(handle->IsDirty());
    ERwTools::ResetCameraHandler();
    EXPECT_TRUE(handle->IsDirty());

    EXPECT_TRUE(EToolsManager::Shutdown());
    EXPECT_FALSE(EToolsManager::Shutdown());
    EXPECT_TRUE(EToolsManager::Startup());  // only the mark changes
    // EToolsManager::Shutdown leaves the tools alive, so the same handle is there after the new
    // start.
    EXPECT_EQ(ERwTools::GetCameraHandle(), handle);

    // This is the end that takes the handler away: its class leaves the factory, and asking for
    // the handler again does not make a new one.
    EXPECT_TRUE(ERwTools::Shutdown());
    EXPECT_FALSE(ERwTools::Shutdown());
    EXPECT_EQ(ERwTools::GetCameraHandle(), nullptr);
    EXPECT_EQ(factory->CreateObject(0x45CAFEB1), nullptr);
    EXPECT_FALSE(ERwTools::GetCameraHandler());
    EXPECT_EQ(ERwTools::GetCameraHandle(), nullptr);
    ERwTools::UpdateCameraHandler(2, 0.2f, 2.0);  // nothing to update
    EXPECT_FALSE(ERwTools::LoadCamera(savePath.c_str()));
    // Still true: the Startup after the first Shutdown set the mark again, and ERwTools::Shutdown
    // did not clear it.
    EXPECT_TRUE(EToolsManager::Shutdown());
}

}  // namespace
