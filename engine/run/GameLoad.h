// Start-up's first step: the game file named on the command line (or asked
// for), resolved under the bundle or the save area, becomes the game image.
#pragma once

// True with the image set; on failure the message is shown and the process
// ends with exit code 1 (false is returned when the exit hook returns).
bool RunnerLoadGame();
