/*
 * Times how long the property manager takes to load a complete set of configuration files from
 * disk. A helper writes a synthetic data folder into the temporary directory, the benchmark mounts
 * it in the file system singleton, and each iteration builds, loads and destroys a new manager.
 * The files must exist before the loading starts. The singleton is destroyed before the folder is
 * removed.
 */
#include "core/FileSystemMgr.h"
#include "logic/glue/GluePropsMgr.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Parent folders are created first because an output stream does not create them. The stream is a
// temporary, so it is flushed and closed before the function returns.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A "Data\Config" with `types` entity type files of the size the game's own
// have: a logic part, a display part with animations and three behaviours.
fs::path MakeConfig(int types) {
    // The clock's tick count in the name keeps this folder apart from one that an earlier run left
    // behind.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const fs::path root = fs::temp_directory_path() / ("qn_glue_bench_" + std::to_string(stamp));
    const fs::path config = root / "Data" / "Config";
    std::string list = "<root><Logic><DefaultWalkSpeed>320</DefaultWalkSpeed></Logic>";
    for (int i = 0; i < types; ++i) {
        // The name in the list and the file name must agree: i = 7 lists "PU_Type7" and writes
        // "Entities/PU_Type7.xml".
        const std::string name = "PU_Type" + std::to_string(i);
        list += "<Entity>" + name + "</Entity>";
        std::string file = "<root><Logic classname=\"EGL::CGLEEntityProps\"><MaxHealth>200</MaxHealth>"
                           "<Exploration>15</Exploration><Category>Serf</Category><Category>Worker</Category>"
                           "<Blocked1><X>-50</X><Y>-50</Y></Blocked1><Blocked2><X>50</X><Y>50</Y></Blocked2></Logic>"
                           "<Display classname=\"ED::CDisplayEntityProps\"><Model>" + name + "</Model>"
                           "<DrawPlayerColor>true</DrawPlayerColor>";
        for (const char* anim : {"_Idle", "_Walk", "_Run", "_Work"})
            file += "<Anim>" + name + anim + "</Anim>";
        file += "</Display>";
        // Three behaviours per type make 900 behaviour elements for the 300 types of the
        // benchmark.
        for (int b = 0; b < 3; ++b)
            file += "<Behavior><Logic classname=\"EGL::CGLEBehaviorProps\"><Class>0</Class></Logic>"
                    "<Display classname=\"ED::CBehaviorProps\"/></Behavior>";
        Write(config / "Entities" / (name + ".xml"), file + "</root>");
    }
    Write(config / "Entities.xml", list + "</root>");
    std::string effects = "<root>";
    for (int i = 0; i < 50; ++i)
        effects += "<Effect id=\"FX" + std::to_string(i) + "\"><Logic classname=\"EGL::CGLEEffectProps\">"
                   "<Duration>1.5</Duration></Logic><Display classname=\"ED::CEffectProps\"><Texture>t" +
                   std::to_string(i) + "</Texture></Display></Effect>";
    Write(config / "Effects.xml", effects + "</root>");
    for (const char* name : {"Terrain.xml", "Water.xml", "Goods.xml", "DamageClasses.xml", "Heads.xml", "TLList.xml",
                             "AnimSets.xml", "RaceList.xml", "Technologies.xml", "BuildingBanners.xml"})
        Write(config / name, "<root/>");
    // The caller gets the folder above "Data", since that is the one it mounts and later deletes
    // as a whole.
    return root;
}

// Loading every database of a game with 300 entity types; bound: 0.5 s.
void BM_CreateManagers300Types(benchmark::State& state) {
    const fs::path root = MakeConfig(300);
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(root.string().c_str(), false, {});
    for (auto _ : state) {
        GGlue::CGluePropsMgr props;
        props.CreateManagers();
        benchmark::DoNotOptimize(props.GetEntities());
    }
    QN::CFileSystemMgr::DestroyInstance();
    fs::remove_all(root);
}
BENCHMARK(BM_CreateManagers300Types)->Unit(benchmark::kMillisecond);

}  // namespace
