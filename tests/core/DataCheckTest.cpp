/*
 * Exercises the data-check manager and the class check that reports through it. CreateInstance
 * puts a manager behind GetDataCheckMgr, DestroyInstance takes it away, and warnings and errors
 * are read back from a log file in a temporary folder. A fatal complaint comes as an exception
 * instead. Where a log is read, it is opened before the complaints and closed before the file is
 * read.
 */
#include "core/DataCheck.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"

#include "core/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DataCheck, ManagerLivesBetweenCreateAndDestroy) {
    EXPECT_EQ(ECore::GetDataCheckMgr(), nullptr);
    ECore::CDataCheckMgr* first = ECore::CDataCheckMgr::CreateInstance();
    EXPECT_EQ(ECore::GetDataCheckMgr(), first);
    // A second creation without a destroy in between is allowed and becomes the current manager.
    ECore::CDataCheckMgr* second = ECore::CDataCheckMgr::CreateInstance();
    EXPECT_EQ(ECore::GetDataCheckMgr(), second);
    ECore::CDataCheckMgr::DestroyInstance();
    EXPECT_EQ(ECore::GetDataCheckMgr(), nullptr);
    // Destroying again when no manager is left has to be harmless.
    ECore::CDataCheckMgr::DestroyInstance();
}

TEST(DataCheck, WarningsAndErrorsAreLogged) {
    QNTest::TempDir dir;
    QN::InitLog((dir.Path() / "check.log").c_str(), 0);
    ECore::CDataCheckMgr* mgr = ECore::CDataCheckMgr::CreateInstance();
    EXPECT_FALSE(mgr->Warning(" CTree - no props registered !"));
    EXPECT_FALSE(mgr->Error("bad type"));
    EXPECT_FALSE(mgr->Warning(nullptr));
    ECore::CDataCheckMgr::DestroyInstance();
    QN::CloseLogFile();
    std::string log = QNTest::ReadFile(dir.Path() / "check.log");
    EXPECT_NE(log.find("Data check warning:  CTree - no props registered !\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Data check error: bad type\r\n"), std::string::npos) << log;
}

TEST(DataCheck, FatalThrowsTheTextCutTo255Characters) {
    ECore::CDataCheckMgr* mgr = ECore::CDataCheckMgr::CreateInstance();
    std::string longText(300, 'x');
    try {
        mgr->Fatal(longText.c_str());
        FAIL();
    } catch (const ECore::CDataCheckException& e) {
        char buffer[512];
        EXPECT_TRUE(e.GetMessage(buffer, sizeof buffer));
        EXPECT_EQ(std::string(buffer), std::string(255, 'x'));
        // The size counts the closing zero, so 4 leaves room for three of the 255 characters.
        EXPECT_TRUE(e.GetMessage(buffer, 4));
        EXPECT_STREQ(buffer, "xxx");
    }
    ECore::CDataCheckMgr::DestroyInstance();
}

// Serves as the creator so that the class can be registered with a name; it makes no object.
QN::IObject* CreateNothing() {
    return nullptr;
}

TEST(DataCheck, ClassWithoutPropsWarnsWithItsFactoryName) {
    const uint32_t classId = 0x7E57C1A5;
    QN::GetClassFactory()->AddClass(classId, "GGL::CTestTree", &CreateNothing, nullptr);
    QNTest::TempDir dir;
    QN::InitLog((dir.Path() / "check.log").c_str(), 0);

    ECore::CDataCheckMgr::CreateInstance();
    EXPECT_FALSE(QN::CheckPropsClass("EntityProps", classId, 0x1234));
    // This id is one above the registered one, so the factory has no name for it. The null first
    // text comes out as nothing, which leaves two spaces in the log line.
    EXPECT_FALSE(QN::CheckPropsClass(nullptr, 0x7E57C1A6, 0x1234));
    ECore::CDataCheckMgr::DestroyInstance();
    // Without a manager the complaint is still logged.
    EXPECT_FALSE(QN::CheckPropsClass("EffectProps", classId, 0x1234));
    QN::CloseLogFile();

    std::string log = QNTest::ReadFile(dir.Path() / "check.log");
    EXPECT_NE(log.find("Data check warning: EntityProps GGL::CTestTree - no props registered !\r\n"),
              std::string::npos) << log;
    EXPECT_NE(log.find("Data check warning:  <NULL> - no props registered !\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Data check warning: EffectProps GGL::CTestTree - no props registered !\r\n"),
              std::string::npos) << log;
}

}  // namespace
