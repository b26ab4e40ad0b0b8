// Start-up's steps around the game data: the game file named on the command
// line (or asked for), resolved under the bundle or the save area, becomes
// the game image; the graphics come up before the chunks load; the loaded
// game is prepared. Each step reaches the areas above through GameData_Hooks.
#pragma once

// True with the image set; on failure the message is shown and the process
// ends with exit code 1 (false is returned when the exit hook returns).
bool RunnerLoadGame();

// Starts the graphics at the header's window size, then the tileset and
// sprite textures; false when the graphics do not start.
bool InitGraphics();
// Starts audio and gamepads and prepares scripts, time lines, objects and
// sequences; false (with the message shown) at the first step that fails.
bool PrepareGame();
