#pragma once

namespace GD {

// The game layer's globals: the entities' display view that the type-property
// databases report (start-record word 11), for the game display behaviours.
// While it lives GetGameGlobals answers it.
class CGlobalsBase {
public:
    explicit CGlobalsBase(const void* entitiesDisplayView);
    virtual ~CGlobalsBase();
    CGlobalsBase(const CGlobalsBase&) = delete;
    CGlobalsBase& operator=(const CGlobalsBase&) = delete;

    const void* GetEntitiesDisplayView() const { return m_entitiesDisplayView; }

private:
    const void* m_entitiesDisplayView;
};

// The game globals, or null.
CGlobalsBase* GetGameGlobals();

}  // namespace GD
