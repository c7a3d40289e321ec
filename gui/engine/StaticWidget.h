#pragma once

#include "gui/engine/BaseWidget.h"
#include "gui/engine/Material.h"

namespace EGUIX {

// A widget that draws its background material ("BackgroundMaterial") in its
// rectangle. Its one material answers every index.
class CStaticWidget : public CBaseWidget, public IRender, public IMaterialAccess {
public:
    static constexpr uint32_t ClassId = 0x213A8776;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // IRender and IMaterialAccess besides the base's.
    void* CastToIdentifier(uint32_t interfaceId) override;
    CBaseWidget* Clone() const override;
    bool Render(const CRectangle& absolute) override;

    void SetMaterialTexture(int32_t index, const char* textureFile) override;
    void SetMaterialColor(int32_t index, int32_t red, int32_t green, int32_t blue, int32_t alpha) override;
    CMaterial* GetMaterial(int32_t index) override;

    CMaterial& Background() { return m_background; }

    static const QN::CFieldInfo* GetFieldTable();

protected:
    void CopyStaticFields(const CStaticWidget& other);

private:
    CMaterial m_background;
};

}  // namespace EGUIX
