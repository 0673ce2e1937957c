// The program's one control flow: open the window, run frames until Esc, close the window.
#pragma once

/// Runs the whole program over whichever platform backend is linked and returns the exit code:
/// 0 after Esc, 1 when the window cannot open (after one line on standard error).
int RunFrameLoop();

/// One frame: sample the mouse, move the points, rebuild the images, draw, flip pages, pause,
/// clear, read at most one key. Returns true when the key read was Esc.
bool RunOneFrame();
