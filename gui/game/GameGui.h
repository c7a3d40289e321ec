#pragma once

#include <cstdint>

namespace QN {
class CEvent;
}

// The game GUI as the framework drives it. Init and Shutdown act once each,
// guarded by the initialised flag; the other calls do nothing while no
// manager exists. Save and Load answer true without a manager.
namespace GGUI {

struct SInitRecord;

// False on a second call; otherwise hands the record to the manager (made
// now when needed), starts the camera tools and sets the flag.
bool Init(const SInitRecord& record);
// False when not initialised; otherwise stops the tools, destroys the manager, clears the flag.
bool Shutdown();
bool IsInitialized();
// An event posted to the game mode.
void OnEvent(const QN::CEvent& event);
// The per-frame update, after the display's (seconds of real time).
void Update(float seconds);
// Draws the software cursor, after the GUI engine.
void RenderCursor(float seconds);
// False unless a manager runs with its feedback manager, whose data could
// not be read otherwise (the log names the file): a game must not start so.
bool IsReady();
// The game GUI's part of a saved game in the folder, in this order:
// "SpeechSystem.bin" (when the feedback manager exists) and "Manager.bin".
// False as soon as one cannot be written or read; the files written stay.
bool Save(const char* folder);
bool Load(const char* folder);

}  // namespace GGUI
