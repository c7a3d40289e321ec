-- Meadow: one village on a meadow strewn with grass tufts and pebbles, the
-- ornamental items the display draws in batches when its system is on
-- (Display.SetRenderUseOrnamentalItemsSystem(1)).

function GameCallback_NewGame()
	Logic.SetPlayerRawName(1, "Eastfold")
	Logic.PlayerSetPlayerColor(1, 40, 90, 200)
	Logic.PlayerSetIsHumanFlag(1, 1)
	Logic.PlayerSetGameStateToPlaying(1)
	-- The camera starts close on the village in the map's corner, so that it
	-- stands over the meadow under the sky (a program without a display has
	-- no table Camera).
	if Camera then
		Camera.ZoomSetFactor(0.2)
		Camera.ScrollSetLookAt(2000, 2000)
	end
end

-- The tufts and pebbles go to the ornamental-item system, which draws them
-- in batches where the display has it (with the vertex-shader pipeline; the
-- fixed-function display draws them one by one). A program without a
-- display has no table Display.
function GameCallback_OnGameStart()
	if Display then
		Display.SetRenderUseOrnamentalItemsSystem(1)
	end
end
