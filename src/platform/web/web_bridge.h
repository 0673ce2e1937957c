// What the web backend offers its browser half (page.js), exported from the WebAssembly module: each
// function the page calls is marked here, so the link keeps it without a list of its own.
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
EMSCRIPTEN_KEEPALIVE const std::uint8_t* WebChangedPicture();
/// Holds the motion (non-zero) or lets it go on (0): while held the frame loop draws nothing and the
/// picture stays; an Esc still ends the program.
EMSCRIPTEN_KEEPALIVE void WebSetPaused(int paused);
/// 1 while the motion is held, else 0.
EMSCRIPTEN_KEEPALIVE int WebPaused();
/// The run state, a WebRunState.
EMSCRIPTEN_KEEPALIVE int WebState();
/// Frames whose picture has been shown since the page opened.
EMSCRIPTEN_KEEPALIVE std::uint32_t WebFramesShown();
}

/// Calls `shown(context)` once a frame, as the loop's pause begins and the frame just drawn is whole;
/// nullptr stops it. For the program's own explanations of the last frame, not for the page.
void WebWatchFrames(void (*shown)(void* context), void* context);
