// Web backend: the program compiled to WebAssembly, its page shown on one 800 x 600 canvas of a web page.
// The frame loop runs unchanged as one blocking loop: the pause (and TakeKey's wait) is
// emscripten_sleep, which with -sASYNCIFY hands the browser back its thread for that long, so events
// and repaints happen inside the pause, the only time the page can do anything. The browser half
// (page.js) copies the page shown to the canvas on animation frames when it has changed, and passes in
// the mouse, touch and keys already turned into this layer's codes through the functions exported below.
// The page's pause button holds the motion by making the pause last until it is let go (WebSetPaused).
// What it cannot do: run while the tab is hidden at more than the browser's background timer rate; a
// close request (the tab is the user's, it never reaches the program); a palette (pages are 24-bit
// colour). After Esc the picture stays and nothing more is drawn; starting again is reloading the page.
// Dependencies: emscripten (emscripten_sleep, ASYNCIFY), the shared pages with their drawing
// functions, the key queue and the mouse state.
#include "platform/web/web_bridge.h"

#include "platform/input_publication.h"
#include "platform/key_queue.h"
#include "platform/page_store.h"
#include "platform/platform.h"

#include <emscripten.h>

namespace {

/// How often TakeKey looks at an empty queue, milliseconds.
constexpr unsigned KeyPollMs = 10;
/// The key that ends the program.
constexpr std::uint8_t EscCode = 27;

struct WebShared {
    WebRunState State = WebRunState::NotStarted;
    KeyQueue Keys{};
    MousePublication Mouse{};
    /// Set by the page's pause button: the frame loop's pause lasts until it is cleared.
    bool Paused = false;
    /// An Esc has been queued: the hold ends so that the loop comes to read it.
    bool EscQueued = false;
    std::uint64_t PresentedGeneration = 0;
    bool Presented = false;
    /// The page shown as the canvas takes it: R, G, B, A bytes, row by row.
    std::uint32_t Canvas[SurfaceWidth * SurfaceHeight];
    /// The pixels of Canvas that may not be black, as the page's plot list gave them; a count above
    /// the capacity means "too many to list".
    std::uint32_t CanvasLit[PlottedListCapacity];
    int CanvasLitCount = 0;
};

WebShared Shared;

bool OnSurface(int x, int y) { return x >= 0 && y >= 0 && x < SurfaceWidth && y < SurfaceHeight; }

// 0xRRGGBB to the bytes R, G, B, 255 of a little-endian word.
std::uint32_t CanvasColour(std::uint32_t p) {
    return 0xFF000000u | ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}

// Brings the canvas buffer to the page shown. A frame lights a few thousand of the 480,000 pixels,
// so when both the buffer's lit pixels and the page's are listed only those are rewritten.
void CopyShownPage() {
    const int shown = Pages.ShownPage;
    const std::uint32_t* page = Pages.Pixels[shown];
    const int plotted = Pages.PlottedCount[shown];
    if (Shared.Presented && Shared.CanvasLitCount <= PlottedListCapacity && plotted <= PlottedListCapacity) {
        for (int k = 0; k < Shared.CanvasLitCount; ++k) Shared.Canvas[Shared.CanvasLit[k]] = CanvasColour(0);
        for (int k = 0; k < plotted; ++k) {
            const std::uint32_t index = Pages.Plotted[shown][k];
            Shared.Canvas[index] = CanvasColour(page[index]);
        }
    } else {
        for (int k = 0; k < SurfaceWidth * SurfaceHeight; ++k) Shared.Canvas[k] = CanvasColour(page[k]);
    }
    Shared.CanvasLitCount = plotted;
    if (plotted <= PlottedListCapacity)
        for (int k = 0; k < plotted; ++k) Shared.CanvasLit[k] = Pages.Plotted[shown][k];
}

}  // namespace

void StartPlatform() {}

void StopPlatform() { ShutGraphicsWindow(); }

void OpenGraphicsWindow(std::int16_t&, std::int16_t&, const char*) {
    ResetPages();
    KeyQueueClear(Shared.Keys);
    ClearMouse(Shared.Mouse);
    Shared.Paused = false;
    Shared.EscQueued = false;
    Shared.Presented = false;
    Shared.State = WebRunState::Running;
}

const char* GraphicsWindowFailure() { return Shared.State == WebRunState::Running ? nullptr : "the page is not open"; }

// The pages stay as they are: the canvas keeps the last picture.
void ShutGraphicsWindow() {
    if (Shared.State == WebRunState::Running) Shared.State = WebRunState::Ended;
}

// The drawing functions are the shared pages' own (platform/page_drawing.cpp).

std::uint16_t QueryMouseX() { return ReadMouseX(Shared.Mouse); }
std::uint16_t QueryMouseY() { return ReadMouseY(Shared.Mouse); }
std::uint16_t QueryMouseButtons() { return ReadMouseButtons(Shared.Mouse); }

bool KeyWaiting() { return Shared.Keys.Count > 0; }

std::uint8_t TakeKey() {
    while (Shared.State == WebRunState::Running && Shared.Keys.Count == 0) emscripten_sleep(KeyPollMs);
    if (Shared.State != WebRunState::Running) return 0;
    return KeyQueuePop(Shared.Keys);
}

// While the page holds the motion, the pause goes on: no frame is drawn and the picture stays, and the
// loop resumes where it stopped. An Esc waiting in the queue ends the hold, so that the next key read
// stops the program as it always does.
void PauseMs(std::uint16_t ms) {
    emscripten_sleep(ms);
    while (Shared.Paused && Shared.State == WebRunState::Running && !Shared.EscQueued) emscripten_sleep(KeyPollMs);
}

void WebMouseEvent(int x, int y, int buttons) {
    // A drag carried beyond the canvas reports positions off the surface; the point stays where it was.
    if (Shared.State != WebRunState::Running || !OnSurface(x, y)) return;
    PublishMouse(Shared.Mouse,
                 {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(buttons)});
}

void WebKeyChar(int code) {
    if (Shared.State != WebRunState::Running) return;
    KeyQueuePushChar(Shared.Keys, static_cast<std::uint8_t>(code));
    if (code == EscCode) Shared.EscQueued = true;
}

void WebKeyPair(int code) {
    if (Shared.State == WebRunState::Running) KeyQueuePushPair(Shared.Keys, static_cast<std::uint8_t>(code));
}

const std::uint8_t* WebChangedPicture() {
    if (Shared.State == WebRunState::NotStarted) return nullptr;
    if (Shared.Presented && Pages.ShownGeneration == Shared.PresentedGeneration) return nullptr;
    CopyShownPage();
    Shared.PresentedGeneration = Pages.ShownGeneration;
    Shared.Presented = true;
    return reinterpret_cast<const std::uint8_t*>(Shared.Canvas);
}

void WebSetPaused(int paused) { Shared.Paused = paused != 0; }

int WebPaused() { return Shared.Paused ? 1 : 0; }

int WebState() { return static_cast<int>(Shared.State); }

std::uint32_t WebFramesShown() { return Pages.ShownCount; }
