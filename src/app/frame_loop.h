// The program's one control flow: open the window, run frames until Esc, close the window.
#pragma once

/// Starts the platform, then sets the floating-point environment every computation relies on.
void BeginRun();
/// Masks the floating-point traps, for the library code that runs from here on, and stops the platform.
void EndRun();
/// The whole program over whichever platform backend is linked: BeginRun, RunFrameLoop, EndRun.
/// Returns RunFrameLoop's exit code.
int RunProgram();

/// Opens the window and sets the loop's starting state: page 0, no phase, and a source x of 0, which
/// makes the first frame install the default positions. Returns false, after one line on standard
/// error, when the window cannot open: no key could then ever arrive to end the loop.
bool OpenFrameLoop();
/// One frame: sample the mouse, move the points, rebuild the images, draw, flip pages, pause,
/// clear, read at most one key. Returns true when the key read was Esc.
bool RunOneFrame();
/// Closes the window after the last frame.
void CloseFrameLoop();
/// OpenFrameLoop, frames until Esc, CloseFrameLoop: returns the exit code, 0 after Esc and 1 when
/// the window cannot open.
int RunFrameLoop();
