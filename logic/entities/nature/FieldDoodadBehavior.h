#pragma once

#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>
#include <vector>

namespace QN {
class CEvent;
}

namespace GGL {

// "Crop", "Good", "SoilType", "NumCropsInRow", "NumberOfRows", "CropSpacing",
// "RowSpacing" (world units), "NumFlowers" and the "Flower" types.
class CGLBehaviorFieldDoodadProps : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x9819CF67;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t crop = 0;
    uint32_t good = 0;
    uint32_t soilType = 0;
    uint32_t numCropsInRow = 0;
    uint32_t numberOfRows = 0;
    float cropSpacing = 0.0f;
    float rowSpacing = 0.0f;
    uint32_t numFlowers = 0;
    std::vector<uint32_t> flower;
};

// A field: on its first turn it paints and levels its ground and plants a
// grid of crops around its centre, row by row; then it rests in task state 0
// and coordinates its crops by rows (lock, unlock, sow), replants a crop that
// went while still planted, and swaps the whole planting for flowers and back.
// Saved: the planted list, the flower and set-up flags and the centre, so a
// loaded field keeps its grid and never sets up a second time.
class CBehaviorFieldDoodad : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x31E2EBD7;
    // Most crops or flowers one field plants; more is cut off (logged).
    static constexpr uint32_t MaxPlanted = 1024;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // Copies the props again: the copies are not saved.
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override { SetProps(props); }
    static const QN::CFieldInfo* GetFieldTable();

    const std::vector<uint32_t>& GetPlanted() const { return planted; }
    bool IsFlowerMode() const { return flowerMode; }
    const EGL::C2DVector& GetCenter() const { return center; }

    bool flowerMode = false;
    bool isSetUp = false;
    EGL::C2DVector center;
    std::vector<uint32_t> planted;  // crops by row (row x NumCropsInRow + place), or flowers

private:
    int OnRestState(int thousandths);
    int OnSetUpState(int thousandths);
    void OnFirstSowableCrop(QN::CEvent* event);
    void OnFirstResource(QN::CEvent* event);
    void OnCropLinkEnded(QN::CEvent* event);
    void OnLockRow(QN::CEvent* event);
    void OnUnlockRow(QN::CEvent* event);
    void OnSowRow(QN::CEvent* event);
    void OnToFlowers(QN::CEvent* event);
    void OnToCrops(QN::CEvent* event);
    void OnGetGood(QN::CEvent* event);

    void PrepareGround();
    void PlantCrops();
    void PlantFlowers();
    void RemoveAndSwap(bool toFlowers);
    uint32_t CreateCrop(const EGL::C2DVector& position, float orientation, uint32_t row, uint32_t column);
    // The crop of the row and place; 0 outside the planted list.
    uint32_t CropAt(uint32_t row, uint32_t column) const;
    // Sends the event to every existing crop of the row; rows outside the field are ignored.
    void SendToRow(int32_t row, uint32_t eventId);
    float GridWidth() const;
    float GridHeight() const;

    uint32_t m_crop = 0;
    uint32_t m_good = 0;
    uint32_t m_soilType = 0;
    uint32_t m_numCropsInRow = 0;
    uint32_t m_numberOfRows = 0;
    float m_cropSpacing = 0.0f;
    float m_rowSpacing = 0.0f;
    const CGLBehaviorFieldDoodadProps* m_props = nullptr;
};

}  // namespace GGL
