#pragma once

#include "gui/game/FeedbackEvents.h"

namespace QN {
class CEvent;
}

namespace GGUI {

class CManager;

// The feedback event of a game event as the GUI manager's controlled player
// hears it: false for an event that gives no feedback (not one of the
// feedback events, of another class than its id carries, for another player
// or about an entity that is gone or not the player's), and during the
// game's first 10 turns for every event but a quest change (0x1300B).
bool TranslateFeedbackEvent(const QN::CEvent& event, const CManager& manager, SFeedbackEvent& feedback);

}  // namespace GGUI
