// What the web backend offers its browser half (page.js), exported from the WebAssembly module: each
// function the page calls is marked here, so the link keeps it without a list of its own. In return
// the page may set Module.onPicture, which the backend calls when a picture is ready for the canvas
// (WebChangedPicture), at most once a display frame, and when the program has stopped (WebState).
#pragma once

#include <emscripten/em_macros.h>

#include <cstdint>

/// Where the program is: before the page opened, running frames, or stopped by Esc.
enum class WebRunState : int { NotStarted = 0, Running = 1, Ended = 2 };

extern "C" {
/// A mouse sample in canvas pixels with its button code (1, 2, 4, 8, 16 summed); one off the
/// canvas is dropped, as the desktop window drops one outside its client area.
EMSCRIPTEN_KEEPALIVE void WebMouseEvent(int x, int y, int buttons);
/// A key that types a character: its byte.
EMSCRIPTEN_KEEPALIVE void WebKeyChar(int code);
/// A key without a character: the pair 0, `code`.
EMSCRIPTEN_KEEPALIVE void WebKeyPair(int code);
/// The page shown as 800 x 600 R, G, B, A bytes when it has changed since the last call, else null.
/// Only the last frame run at a display frame is plotted and handed over.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* WebChangedPicture();
/// Holds the motion (non-zero) or lets it go on (0): while held the frame loop draws nothing and the
/// picture stays, but for one frame after each mouse sample that moves a point; an Esc still ends the
/// program.
EMSCRIPTEN_KEEPALIVE void WebSetPaused(int paused);
/// 1 while the motion is held, else 0.
EMSCRIPTEN_KEEPALIVE int WebPaused();
/// Whether anyone can see the room (non-zero: the tab is shown and the canvas at least partly on
/// screen). While nobody can, the motion waits where it stopped, as when paused.
EMSCRIPTEN_KEEPALIVE void WebSetWatched(int watched);
/// While held: lets one more frame be drawn, then holds again.
EMSCRIPTEN_KEEPALIVE void WebStep();
/// After Esc: runs the frames on from where they stood, with the keys typed before cleared; at any other
/// time nothing.
EMSCRIPTEN_KEEPALIVE void WebStartAgain();
/// The run state, a WebRunState.
EMSCRIPTEN_KEEPALIVE int WebState();
/// Frames run since the page opened, each ending with its page selected for showing (the canvas gets
/// only the last of those run at one display frame).
EMSCRIPTEN_KEEPALIVE std::uint32_t WebFramesShown();
/// Animation frames the program has woken for since the page loaded: at most one a display frame,
/// none while the motion is held.
EMSCRIPTEN_KEEPALIVE std::uint32_t WebDisplayWakeUps();
/// The time of the display frame last woken for (requestAnimationFrame's), ms, and the time in all
/// that the motion did not make up after display frames far apart (a busy thread), ms: between two
/// display frames the program runs the frames due in their time apart less that.
EMSCRIPTEN_KEEPALIVE double WebDisplayFrameMs();
EMSCRIPTEN_KEEPALIVE double WebSkippedMs();
}

/// Calls `shown(context)` once each frame that is shown (walked and plotted), as the loop's pause
/// begins and the frame just drawn is whole;
/// nullptr stops it. For the program's own explanations of the last frame, not for the page.
void WebWatchFrames(void (*shown)(void* context), void* context);
/// Waits, handing the thread back, while the program stands stopped by Esc, until the page starts it again.
void WaitToStartAgain();
/// One look of the held pause: true while the motion is held; false once it is let go, an Esc waits,
/// or a moved point asks for one frame (that request is then used up).
bool HoldGoesOn();
