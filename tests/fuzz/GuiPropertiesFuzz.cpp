// libFuzzer harness: "Gui.xml" of the game GUI read over the defaults. A
// damaged document answers false and leaves the defaults whole; a document
// that reads sets only the two fields. Seeds: the sample data's file and
// small documents (qn_fuzz_seeds).
#include "core/MemoryStream.h"
#include "gui/game/GuiProperties.h"
#include "support/FuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QN::CMemoryStream stream;
    stream.Write(data, static_cast<uint32_t>(size));
    stream.Seek(0, 0);
    GGUI::CGuiProperties properties;
    if (!properties.Read(stream, "Gui.xml")) {
        QnFuzz::Check(properties.shortMessageDisplayTime == GGUI::CGuiProperties::DefaultDisplayTime);
        QnFuzz::Check(properties.shortMessageHistoryTime == GGUI::CGuiProperties::DefaultHistoryTime);
    }
    return 0;
}
