#include "support/TempDir.h"
#include "tools/qntexture/TextureList.h"

#include <gtest/gtest.h>

namespace {

// The name is a path below the output folder: one that climbs out of it or
// starts at the root is refused with its line.
TEST(TextureList, NamesStayBelowTheOutputFolder) {
    QNTest::TempDir dir;
    const struct {
        const char* name;
        bool accepted;
    } rows[] = {{"Crate", true},         {"Samples\\Checks", true}, {"GUI\\Button-2_b", true},
                {"..\\..\\evil", false}, {"a\\..\\b", false},       {"/tmp/evil", false},
                {"\\evil", false},       {"a\\\\b", false},         {"a\\", false},
                {"c:evil", false},       {"a/b", false},            {".", false}};
    for (const auto& row : rows) {
        const std::string path =
            dir.WriteFile("list.txt", std::string("# sample\n\n") + row.name + " dds dxt1 crate 64\n").string();
        std::vector<QNTexture::TextureLine> lines;
        std::string message;
        EXPECT_EQ(QNTexture::ReadTextureList(path, lines, message), row.accepted) << row.name;
        if (row.accepted) {
            ASSERT_EQ(lines.size(), 1u) << row.name;
            EXPECT_EQ(lines[0].name, row.name);
        } else {
            EXPECT_NE(message.find("list.txt:3:"), std::string::npos) << message;
        }
    }
}

}  // namespace
