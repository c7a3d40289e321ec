#pragma once

#include "core/Event.h"
#include "core/IDManager.h"
#include "core/InputEvent.h"
#include "gui/engine/BaseWidget.h"
#include "gui/engine/ContainerWidget.h"
#include "gui/engine/WidgetGroupManager.h"
#include "gui/engine/WidgetManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace GuiTest {

// What the test widgets saw, in order: "<name> <event id in hex>" and "draw <name>".
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// A widget that draws, records its events under its label and can
// capture the mouse; it handles mouse presses and releases, or every event
// when told to. Made by the class factory with the label of its name.
class CTestWidget : public EGUIX::CBaseWidget, public EGUIX::IRender {
public:
    static constexpr uint32_t ClassId = 0x7E570001;

    CTestWidget() = default;
    explicit CTestWidget(std::string label, bool captures = false) : m_captures(captures), m_label(std::move(label)) {}

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override {
        if (interfaceId == EGUIX::IRender::InterfaceId)
            return static_cast<EGUIX::IRender*>(this);
        return CBaseWidget::CastToIdentifier(interfaceId);
    }
    bool CapturesMouseButtons() const override { return m_captures; }
    uint32_t OnEvent(const QN::CEvent& event, const QN::CEvent&) override {
        char line[96];
        std::snprintf(line, sizeof line, "%s %x", Label().c_str(), event.GetEventType());
        Journal().push_back(line);
        if (event.GetClassIdentifier() == QN::CMouseEvent::ClassId) {
            const auto& mouse = static_cast<const QN::CMouseEvent&>(event);
            lastX = mouse.GetX();
            lastY = mouse.GetY();
        }
        const uint32_t type = event.GetEventType();
        if (handlesEverything || type == QN::EventButtonDown || type == QN::EventButtonUp)
            return GetID();
        return 0;
    }
    bool Render(const EGUIX::CRectangle& r) override {
        Journal().push_back("draw " + Label());
        lastDrawn = r;
        return true;
    }
    static const QN::CFieldInfo* GetFieldTable() {
        static const QN::CFieldInfo table[] = {
            QN::CFieldInfo::BaseClass(sizeof(CBaseWidget), CBaseWidget::GetFieldTable()),
            QN::CFieldInfo::End(),
        };
        return table;
    }

    bool handlesEverything = false;
    int32_t lastX = -1;
    int32_t lastY = -1;
    EGUIX::CRectangle lastDrawn;

protected:
    bool m_captures = false;

private:
    std::string Label() const {
        if (!m_label.empty())
            return m_label;
        const EGUIX::CWidgetManager* manager = EGUIX::CWidgetManager::GetInstance();
        const char* name = manager ? manager->GetWidgetName(GetID()) : nullptr;
        return name ? name : "?";
    }

    std::string m_label;
};

// The same, capturing the mouse on a press.
class CCapturingTestWidget final : public CTestWidget {
public:
    static constexpr uint32_t ClassId = 0x7E570002;
    CCapturingTestWidget() { m_captures = true; }
    uint32_t GetClassIdentifier() const override { return ClassId; }
};

// The widget and group managers for one test, and helpers to build trees.
class WidgetTreeFixture : public testing::Test {
protected:
    WidgetTreeFixture() {
        EGUIX::CWidgetManager::Create();
        EGUIX::CWidgetGroupManager::Create();
        Journal().clear();
    }
    ~WidgetTreeFixture() override {
        EGUIX::CWidgetGroupManager::Destroy();
        EGUIX::CWidgetManager::Destroy();
    }

    static EGUIX::CWidgetManager& Manager() { return *EGUIX::CWidgetManager::GetInstance(); }

    // A widget named `name` at the rectangle (not yet registered).
    template <class T, class... Args>
    static T* Make(const char* name, const EGUIX::CRectangle& r, Args&&... args) {
        T* widget = new T(std::forward<Args>(args)...);
        widget->SetID(Manager().GetNameTable().AddID(name, 0));
        widget->SetRectangle(r);
        return widget;
    }
    static CTestWidget* Leaf(const char* name, const EGUIX::CRectangle& r, bool captures = false) {
        return Make<CTestWidget>(name, r, name, captures);
    }
};

}  // namespace GuiTest
