#pragma once

#include "net/ScriptSessionEnvironment.h"

namespace Framework {

// The program around the multiplayer session in the game: the scripts' and
// start-up data's answers, the game's texts in its language (a key without
// text answers itself) and the game logic's synchronisation checksum.
class CGameSessionEnvironment : public ENetworkX::CScriptSessionEnvironment {
public:
    std::string GetText(const char* key) override;
    bool QueryGameChecksum(QN::IPostEvent& logicQuerySink, int32_t& checksum) override;
};

}  // namespace Framework
