/*
 * Describes the saved fields of a game's save information and loads the other parts of the save
 * from its folder. Loading runs in two steps with the replay between them: first the game logic
 * and the computer players, later the GUI, camera and sound. Both steps need `folder` to be set
 * and return false without logging when it is empty.
 */
#include "Main/SaveGames/SaveGameInfo.h"

#include "Main/SaveGames/SaveParts.h"
#include "Main/Services/ComputerPlayers.h"
#include "gui/game/GameGui.h"
#include "logic/interfaces/GameLogicInterface.h"
#include "render/ext/tools/CameraTools.h"
#include "core/Exception.h"
#include "core/FieldTable.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"

namespace GK3VTools {

using QN::CFieldInfo;

// "Key" combines two handlers: one for a single 4-byte element and one for the vector around it.
const CFieldInfo* CSaveGameInfo::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("MapData", QN_FIELD_OFFSET(CSaveGameInfo, mapData), sizeof(CMapData),
                             CMapData::GetFieldTable()),
        CFieldInfo::Member("AdditionalInfo", QN_FIELD_OFFSET(CSaveGameInfo, additionalInfo), sizeof(std::string),
                           &QN::StdStringFieldHandler),
        CFieldInfo::Member("Key", QN_FIELD_OFFSET(CSaveGameInfo, keys), 4, &QN::UIntFieldHandler,
                           QN::GetU32VectorListHandler()),
        CFieldInfo::End(),
    };
    return table;
}

bool CSaveGameInfo::LoadGameLogicParts(GGL::IGLGameLogic& logic) const {
    if (folder.empty())
        return false;
    const bool loaded = logic.Load(folder.c_str());
    if (!loaded)
        QN::Log("The game logic could not be loaded from \"%s\".\n", folder.c_str());
    if (!loaded)
        return false;
    // The game logic reports failure by its result, the computer players by an exception, which
    // becomes false here. The game logic stays loaded in that case, so the caller must give up the
    // whole game.
    try {
        GAI::CManager::GetInstance().Load(folder.c_str());
    } catch (const QN::CException& exception) {
        char message[512] = {};
        exception.GetMessage(message, sizeof message);
        QN::Log("The computer players could not be loaded from \"%s\": %s\n", folder.c_str(), message);
        return false;
    }
    return true;
}

std::string CSaveGameInfo::GetReplayPath() const {
    return folder + "\\Replay.rpl";
}

bool CSaveGameInfo::LoadRemainingParts(std::string& music, int32_t& volume) const {
    if (folder.empty())
        return false;
    // The game GUI's state follows the replay; a damaged one fails the load (the GUI logs the file).
    if (!GGUI::Load(folder.c_str()))
        return false;
    // Older saves have no camera; a refused one leaves the camera as it is.
    if (ERwTools::GetCameraHandle() && !ERwTools::LoadCamera(folder.c_str()))
        QN::Log("\"%s\\Camera.bin\" was not loaded; the camera stays where it is.\n", folder.c_str());
    // Read into a local first: `music` and `volume` keep their old values on each path that
    // returns false. The GUI, and perhaps the camera, have already been loaded by then.
    CSoundData sound;
    if (!ReadPart(folder, "SoundData.bin", &sound, CSoundData::GetFieldTable()))
        return false;
    music = sound.music;
    volume = sound.volume;
    return true;
}

}  // namespace GK3VTools
