/*
 * Fills a CDisplayProps from XML through field tables that pair each element name with a member's
 * offset, size and handler. Load reads the fixed file and Read a given stream; both then run the
 * same steps: create the object with its defaults, set up the model ids, read, and call
 * ApplyAfterRead. That last step must follow the read, since it works on the values just read. The
 * colour getters then answer from the two lists by player index.
 */
#include "display/DisplayProps.h"

#include "core/FieldTable.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "display/DisplayIds.h"

#include <iterator>

namespace ED {

namespace {

using QN::CFieldInfo;

constexpr const char* DisplayFile = "Data\\Config\\Display.xml";

// The position in this table is the player index, so reordering the rows changes the default
// colours of players.
const SColor DefaultPlayerColors[] = {
    {0, 0, 0, 255},   {255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
    {255, 255, 0, 255}, {255, 0, 255, 255}, {0, 255, 255, 255},
};
constexpr SColor White{255, 255, 255, 255};

// The table is a local static, so the pointer handed out stays valid for the rest of the program,
// and DisplayPropsTable can store it in its own entries.
const CFieldInfo* ColorTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("R", QN_FIELD_OFFSET(SColor, r), 1, &QN::UCharFieldHandler),
        CFieldInfo::Member("G", QN_FIELD_OFFSET(SColor, g), 1, &QN::UCharFieldHandler),
        CFieldInfo::Member("B", QN_FIELD_OFFSET(SColor, b), 1, &QN::UCharFieldHandler),
        CFieldInfo::Member("A", QN_FIELD_OFFSET(SColor, a), 1, &QN::UCharFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// CDisplayProps has a virtual destructor, so its members do not simply start at offset 0; the
// offsets are taken from the member names instead of being counted by hand.
#define QN_PROPS_OFFSET(member) QN_FIELD_OFFSET(CDisplayProps, member)

// Size and handler must match the member's type, so changing a type in the class means changing
// its row here too. For the two colour lists the size is that of one element, and the list handler
// deals with the vector around it. shadowColor has no row because ApplyAfterRead derives it.
const CFieldInfo* DisplayPropsTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("ShadowBlur", QN_PROPS_OFFSET(shadowBlur), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("ShadowRasterSize", QN_PROPS_OFFSET(shadowRasterSize), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("ShadowStrength", QN_PROPS_OFFSET(shadowStrength), 4, &QN::FloatFieldHandler),
        CFieldInfo::Embedded("InvalidPositionColorModulate", QN_PROPS_OFFSET(invalidPositionColorModulate),
                             sizeof(SColor), ColorTable()),
        CFieldInfo::Embedded("InvalidPositionColorEmissive", QN_PROPS_OFFSET(invalidPositionColorEmissive),
                             sizeof(SColor), ColorTable()),
        CFieldInfo::Embedded("PlayerColor", QN_PROPS_OFFSET(playerColors), sizeof(SColor), ColorTable(),
                             QN::GetVectorListHandler<SColor>()),
        CFieldInfo::Embedded("MiniMapColor", QN_PROPS_OFFSET(miniMapColors), sizeof(SColor), ColorTable(),
                             QN::GetVectorListHandler<SColor>()),
        CFieldInfo::Member("SelectionRadiusScaleForModelsWithDecal",
                           QN_PROPS_OFFSET(selectionRadiusScaleForModelsWithDecal), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("FogOfWarNeverSeenLuminance", QN_PROPS_OFFSET(fogOfWarNeverSeenLuminance), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Member("FogOfWarSeenLuminance", QN_PROPS_OFFSET(fogOfWarSeenLuminance), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("AuraRadius", QN_PROPS_OFFSET(auraRadius), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("AuraHeight", QN_PROPS_OFFSET(auraHeight), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("AuraTexture", QN_PROPS_OFFSET(auraTexture), sizeof(std::string),
                           &QN::StdStringFieldHandler),
        CFieldInfo::Member("CommandAcknowledgementModel", QN_PROPS_OFFSET(commandAcknowledgementModel), 4,
                           &GD::GetModelIdFieldHandler()),
        CFieldInfo::Member("CommandAcknowledgementDuration", QN_PROPS_OFFSET(commandAcknowledgementDuration), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

SColor ColorAt(const std::vector<SColor>& colors, uint32_t index) {
    return index < colors.size() ? colors[index] : SColor{};
}

}  // namespace

std::unique_ptr<CDisplayProps> CDisplayProps::Load(QN::IIDManager* modelIds) {
    auto props = std::make_unique<CDisplayProps>();
    // Declared before the read and alive until the function returns, so it spans the whole read,
    // including the model name field.
    CReadingIds ids(modelIds, nullptr);
    ReadDisplayFile(DisplayFile, props.get(), DisplayPropsTable());
    props->ApplyAfterRead();
    return props;
}

std::unique_ptr<CDisplayProps> CDisplayProps::Read(QN::IStream& stream, const char* sourceName,
                                                   QN::IIDManager* modelIds) {
    auto props = std::make_unique<CDisplayProps>();
    CReadingIds ids(modelIds, nullptr);
    ReadDisplayXml(stream, sourceName, props.get(), DisplayPropsTable());
    props->ApplyAfterRead();
    return props;
}

void CDisplayProps::ApplyAfterRead() {
    // Written so that a NaN becomes 0.
    if (!(shadowStrength >= 0.0f))
        shadowStrength = 0.0f;
    else if (shadowStrength > 1.0f)
        shadowStrength = 1.0f;
    // The clamp above keeps the product within 0..255, so the multiplication copies the byte into
    // all four places without a carry: 0.75 gives 191.25, truncated to 191 (0xBF), and so
    // 0xBFBFBFBF.
    const uint32_t byte = static_cast<uint32_t>(shadowStrength * 255.0f);
    shadowColor = byte * 0x01010101u;
    // A longer list from the file is kept whole, not cut to 16.
    if (playerColors.size() > PlayerColorCount)
        return;
    while (playerColors.size() < PlayerColorCount) {
        // The current size is the index of the next missing player. With three colours read,
        // indices 3 to 6 become blue, yellow, magenta and cyan, and 7 to 15 white.
        const size_t index = playerColors.size();
        playerColors.push_back(index < std::size(DefaultPlayerColors) ? DefaultPlayerColors[index] : White);
    }
}

SColor CDisplayProps::GetPlayerColor(uint32_t index) const {
    return ColorAt(playerColors, index);
}

// The minimap list is not filled up after reading, so an index beyond the file's entries gets the
// opaque black of a default SColor.
SColor CDisplayProps::GetMiniMapColor(uint32_t index) const {
    return ColorAt(miniMapColors, index);
}

}  // namespace ED
