#pragma once

#include <cstdint>

struct RwCamera;
struct RwRaster;

namespace ED {

class CRenderOptions;

class IWaterIceReflections {
public:
    virtual ~IWaterIceReflections() = default;
    virtual void Release() { delete this; }
};

// The square target frozen water draws its reflections into, sized by the
// ice-reflection render option: none at level 0, 512 x 512 at level 1 and
// 1024 x 1024 at level 2 (a 32-bit camera texture), with a camera of its
// own drawing into it. Rebuilt whenever the effective level changes. A
// camera that cannot be made leaves no target at all.
class CWaterIceReflections final : public IWaterIceReflections {
public:
    // Follows `options` (may be null: level 0) until destruction; they outlive the object.
    explicit CWaterIceReflections(CRenderOptions* options);
    ~CWaterIceReflections() override;
    CWaterIceReflections(const CWaterIceReflections&) = delete;
    CWaterIceReflections& operator=(const CWaterIceReflections&) = delete;

    // The side of the target at a level; 0 for none.
    static int32_t SizeOfLevel(int32_t level);

    int32_t GetLevel() const { return m_level; }
    RwRaster* GetRaster() const { return m_raster; }
    // The reflection camera; null without a target.
    RwCamera* GetCamera() const { return m_camera; }

private:
    void OnOptionsChanged();
    void Build();
    void Drop();

    CRenderOptions* m_options;
    int32_t m_level = 0;
    RwRaster* m_raster = nullptr;
    RwCamera* m_camera = nullptr;
};

}  // namespace ED
