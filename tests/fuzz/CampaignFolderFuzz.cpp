// libFuzzer harness: a campaign folder ("CampaignInfo.xml" and one map folder
// with its "Info.xml") in which one file is the input: its first byte picks
// which (even: the campaign's, odd: the map's), the rest is the file's bytes.
// The campaigns are loaded as the map lists load them; a campaign kept has a
// name that is one path component. Seeds: both files, by qn_fuzz_seeds.
#include "Main/Framework/NameChecks.h"
#include "Main/Maps/MapList.h"
#include "core/FileSystemMgr.h"
#include "support/FuzzSupport.h"
#include "support/SmallMapFolder.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    if (size < 1)
        return 0;
    static const std::string campaignXml =
        "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<root><Desc>1</Desc><Map><ID>1</ID><NextMapID>-1</NextMapID>"
        "<Name>Small</Name></Map><Name>Saga</Name></root>\n";
    static const std::string infoXml = QnFuzz::SmallMapInfoXml();
    const fs::path tree = QnFuzz::ScratchFolder() / "tree";
    const fs::path campaign = tree / "Maps" / "Campaign" / "First";
    std::error_code ignored;
    fs::remove_all(tree, ignored);
    fs::create_directories(campaign / "Small");
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool campaignFile = data[0] % 2 == 0;
    std::ofstream(campaign / "CampaignInfo.xml", std::ios::binary | std::ios::trunc)
        << (campaignFile ? input : campaignXml);
    std::ofstream(campaign / "Small" / "Info.xml", std::ios::binary | std::ios::trunc)
        << (campaignFile ? infoXml : input);
    QN::CFileSystemMgr::DestroyInstance();
    QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
    files->EnableDataPrefixStripping();
    files->AddDirectory(tree.string().c_str(), false, {});
    GK3VTools::CMapList lists;
    lists.LoadCampaigns(GK3VTools::CMapList::CampaignFolder, {});
    for (const GK3VTools::CCampaignInfo& kept : lists.GetCampaigns())
        QnFuzz::Check(Framework::IsSingleComponent(kept.name));
    QN::CFileSystemMgr::DestroyInstance();
    return 0;
}
