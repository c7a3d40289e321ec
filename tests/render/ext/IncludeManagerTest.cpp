/*
 * Exercises the include handler on a temporary folder mounted in a file system manager. The
 * fixture writes its files and mounts the folder before a test opens anything. The tests then tell
 * three outcomes apart: a result code with cleared outputs, an exception from the file layer, and
 * a refusal of the name itself.
 */
#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "render/ext/IncludeManager.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace D3DX9;

class IncludeManager : public testing::Test {
protected:
    IncludeManager() {
        dir.WriteFile("data/graphics/effects/common.fxh", "float Shared;");
        dir.WriteFile("data/graphics/effects/empty.fxh", "");
        files.AddDirectory((dir.Path() / "data").c_str(), false, {});
    }

    // Members are destroyed in reverse order, so the mount goes before the folder it points at.
    QNTest::TempDir dir;
    QN::CFileSystemMgr files;
    QNRw::CIncludeManager includes{"graphics\\effects\\"};
};

TEST_F(IncludeManager, OpensTheFolderTextFollowedByTheNameForEitherType) {
    for (D3DXINCLUDE_TYPE type : {D3DXINC_LOCAL, D3DXINC_SYSTEM}) {
        const void* data = nullptr;
        D3D9::UINT bytes = 0;
        // The upper-case name has to find the file written in lower case.
        ASSERT_EQ(includes.Open(type, "COMMON.fxh", &type, &data, &bytes), S_OK);
        EXPECT_EQ(std::string(static_cast<const char*>(data), bytes), "float Shared;");
        EXPECT_EQ(includes.Close(data), S_OK);
    }
}

TEST_F(IncludeManager, AnEmptyFileFailsAndAMissingOneThrowsTheFileLayersException) {
    // Starting from a non-null pointer and a nonzero size shows that the failing Open clears both
    // outputs itself.
    const void* data = &data;
    D3D9::UINT bytes = 7;
    EXPECT_EQ(includes.Open(D3DXINC_LOCAL, "empty.fxh", nullptr, &data, &bytes), E_FAIL);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(bytes, 0u);
    try {
        includes.Open(D3DXINC_LOCAL, "missing.fxh", nullptr, &data, &bytes);
        ADD_FAILURE() << "no exception";
    } catch (const QN::CFileException& e) {
        EXPECT_EQ(e.GetKind(), uint32_t(QN::CFileException::KindNotFound));
    }
}

TEST_F(IncludeManager, NamesThatAreNotOnePathComponentAreRefused) {
    // This file lies one level above the effects folder, so "..\x" names something that exists and
    // its refusal is due to the name.
    dir.WriteFile("data/graphics/x", "outside");
    for (const char* name : {"..\\x", "../x", "sub\\common.fxh", "c:common.fxh", "..", "", static_cast<const char*>(nullptr)}) {
        const void* data = &data;
        D3D9::UINT bytes = 7;
        EXPECT_EQ(includes.Open(D3DXINC_LOCAL, name, nullptr, &data, &bytes), E_INVALIDARG) << (name ? name : "null");
        EXPECT_EQ(data, nullptr);
    }
    D3D9::UINT bytes = 0;
    EXPECT_EQ(includes.Open(D3DXINC_LOCAL, "common.fxh", nullptr, nullptr, &bytes), E_INVALIDARG);
    EXPECT_EQ(includes.Close(nullptr), E_INVALIDARG);
}

}  // namespace
