// Web backend: the program compiled to WebAssembly, its page shown on one 800 x 600 canvas of a web page.
// The frame loop runs unchanged as one blocking loop whose pause (and TakeKey's wait) hands the browser
// back its thread (-sASYNCIFY). The page's thread wakes at most once a display frame: the pause counts
// its 4 ms on a clock of its own (frame_clock.h) and waits for an animation frame only when no further
// frame is due, so every frame due since the last display frame runs in one wake-up, and only the last
// of them is walked, plotted and put on the canvas; the others advance the motion exactly as ever,
// their paths not walked (PlotsSeen). While the motion is held (the page's pause button, a hidden tab,
// the room scrolled out of view) the pause waits for a change the page reports, with no timer and no
// animation frame; a mouse sample that moves a point lets one frame through, so that the held picture
// shows the point where it now is. The browser half (page.js) passes in the mouse, touch and keys
// already turned into this layer's codes and puts the picture on the canvas when told
// (Module.onPicture). After Esc the picture stays and nothing more is drawn until the page's "Start
// again", which lets the frame loop go on where it stood (WebStartAgain, WaitToStartAgain).
// What it cannot do: run while nobody looks (the motion waits where it stopped); a close request (the
// tab is the user's, it never reaches the program); a palette (pages are 24-bit colour).
// Dependencies: emscripten (EM_JS, EM_ASYNC_JS with ASYNCIFY), the shared pages, the key queue and the
// mouse state.
#include "platform/web/web_bridge.h"

#include "platform/input_publication.h"
#include "platform/key_queue.h"
#include "platform/page_store.h"
#include "platform/platform.h"
#include "platform/web/frame_clock.h"

#include <emscripten.h>

// The thread is handed back to the browser only here: until the page reports a change (WebSetPaused,
// WebSetWatched, a key, the end), or until the next animation frame, whose time it returns.
EM_ASYNC_JS(void, WaitForChange, (), { await new Promise(function(resolve) { Module['varnotelChange'] = resolve; }); });
EM_ASYNC_JS(double, WaitForDisplayFrame, (),
            { return await new Promise(function(resolve) { requestAnimationFrame(resolve); }); });
EM_JS(void, SignalChange, (), {
    var resume = Module['varnotelChange'];
    Module['varnotelChange'] = null;
    if (resume) resume();
});
// The page puts the picture on the canvas, or says that the program has stopped, when this calls it.
EM_JS(void, AnnouncePicture, (), {
    if (Module['onPicture']) Module['onPicture']();
});

namespace {

/// The key that ends the program.
constexpr std::uint8_t EscCode = 27;

struct WebShared {
    WebRunState State = WebRunState::NotStarted;
    KeyQueue Keys{};
    MousePublication Mouse{};
    /// Set by the page's pause button: the frame loop's pause lasts until it is cleared.
    bool Paused = false;
    /// The room can be seen: the tab is shown and the canvas at least partly on screen.
    bool Watched = true;
    /// The frame running (or, at a wait, the frame just run) is the one shown: its dots are stored.
    bool Plotting = true;
    FrameClock Clock{};
    std::uint32_t DisplayWakeUps = 0;
    /// An Esc has been queued: the hold ends so that the loop comes to read it.
    bool EscQueued = false;
    /// While held: a mouse sample moved a point, so one frame is let through to draw it.
    bool Step = false;
    /// The button code of the last mouse sample: a release after a press also moves nothing more but ends a move.
    int LastButtons = 0;
    std::uint64_t PresentedGeneration = 0;
    bool Presented = false;
    /// The page shown as the canvas takes it: R, G, B, A bytes, row by row.
    std::uint32_t Canvas[SurfaceWidth * SurfaceHeight];
    /// The pixels of Canvas that may not be black, as the page's plot list gave them; a count above
    /// the capacity means "too many to list".
    std::uint32_t CanvasLit[PlottedListCapacity];
    int CanvasLitCount = 0;
    /// Told of each frame shown, as its pause begins (WebWatchFrames).
    void (*FrameShown)(void*) = nullptr;
    void* FrameShownContext = nullptr;
};

WebShared Shared;

bool Held() { return (Shared.Paused || !Shared.Watched) && !Shared.EscQueued; }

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
    // The hold and a frame asked for are the page's and outlast the opening, so that a page can open
    // held on its first picture with dots: the first frame shows the page that was not drawn on.
    Shared.EscQueued = false;
    Shared.LastButtons = 0;
    Shared.Presented = false;
    Shared.Plotting = true;
    Shared.Clock = FrameClock{};
    Shared.State = WebRunState::Running;
}

const char* GraphicsWindowFailure() { return Shared.State == WebRunState::Running ? nullptr : "the page is not open"; }

// The pages stay as they are: the canvas keeps the last picture.
void ShutGraphicsWindow() {
    if (Shared.State != WebRunState::Running) return;
    Shared.State = WebRunState::Ended;
    SignalChange();
    AnnouncePicture();
}

// Straight onto the shared pages, as every backend that shows a page draws; only the plots of a frame
// that is not shown are dropped.
std::int16_t MaxX() { return SurfaceWidth - 1; }
std::int16_t MaxY() { return SurfaceHeight - 1; }
void SelectDrawPage(std::uint16_t page) { PagesSelectDraw(page); }
void SelectShownPage(std::uint16_t page) { PagesSelectShown(page); }
void ClearDrawPage() { PagesClearDraw(); }
void PlotPixel(std::int16_t x, std::int16_t y, std::uint32_t colour) {
    if (Shared.Plotting) PagesPlot(x, y, colour);
}
bool PlotsSeen() { return Shared.Plotting; }

std::uint16_t QueryMouseX() { return ReadMouseX(Shared.Mouse); }
std::uint16_t QueryMouseY() { return ReadMouseY(Shared.Mouse); }
std::uint16_t QueryMouseButtons() { return ReadMouseButtons(Shared.Mouse); }

bool KeyWaiting() { return Shared.Keys.Count > 0; }

// Waits only after a 0 byte standing alone, which a pair's second byte follows in the same event.
std::uint8_t TakeKey() {
    while (Shared.State == WebRunState::Running && Shared.Keys.Count == 0) WaitForChange();
    if (Shared.State != WebRunState::Running) return 0;
    return KeyQueuePop(Shared.Keys);
}

bool HoldGoesOn() {
    if (Shared.State != WebRunState::Running || !Held()) return false;
    if (!Shared.Step) return true;
    Shared.Step = false;
    return false;
}

// The pause is counted, not slept. After the frame that is shown the page puts it on the canvas and
// the thread waits for the next display frame; frames due by then run at once, one after another,
// and the last of them is plotted. While the motion is held no frame is due: the pause lasts until
// the page lets it go, and the loop resumes where it stopped; a moved point lets one frame through,
// plotted and shown. An Esc waiting in the queue ends the hold, so that the next key read stops the
// program as it always does.
void PauseMs(std::uint16_t ms) {
    // Only a frame shown walked its paths: the walk watched is always that of the picture on the canvas.
    if (Shared.Plotting && Shared.FrameShown != nullptr) Shared.FrameShown(Shared.FrameShownContext);
    ClockFrameRan(Shared.Clock, ms);
    if (Shared.Plotting) AnnouncePicture();
    while (Shared.State == WebRunState::Running) {
        if (Held()) {
            ClockHold(Shared.Clock);
            // Still held, so a look that ends the hold is a moved point's one frame.
            if (!HoldGoesOn()) {
                Shared.Plotting = true;
                return;
            }
            WaitForChange();
        } else if (ClockFrameDue(Shared.Clock)) {
            break;
        } else {
            ClockWake(Shared.Clock, WaitForDisplayFrame());
            ++Shared.DisplayWakeUps;
        }
    }
    Shared.Plotting = ClockFrameShown(Shared.Clock, ms);
}

void WebMouseEvent(int x, int y, int buttons) {
    // A drag carried beyond the canvas reports positions off the surface; the point stays where it was.
    if (Shared.State != WebRunState::Running || !OnSurface(x, y)) return;
    PublishMouse(Shared.Mouse,
                 {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(buttons)});
    // Any button, Shift or Ctrl moves a point, and letting go ends that move: each is drawn at once while
    // held, paused or with the room out of sight (a link followed, a slider moved below the room). A
    // pointer passing over the room with nothing held moves nothing and lets nothing through.
    if (Held() && (buttons != 0 || Shared.LastButtons != 0)) {
        Shared.Step = true;
        SignalChange();
    }
    Shared.LastButtons = buttons;
}

void WebKeyChar(int code) {
    if (Shared.State != WebRunState::Running) return;
    KeyQueuePushChar(Shared.Keys, static_cast<std::uint8_t>(code));
    if (code == EscCode) Shared.EscQueued = true;
    SignalChange();
}

void WebKeyPair(int code) {
    if (Shared.State != WebRunState::Running) return;
    KeyQueuePushPair(Shared.Keys, static_cast<std::uint8_t>(code));
    SignalChange();
}

// A frame whose dots were not stored is never handed over: the canvas keeps the last one shown.
const std::uint8_t* WebChangedPicture() {
    if (Shared.State == WebRunState::NotStarted || !Shared.Plotting) return nullptr;
    if (Shared.Presented && Pages.ShownGeneration == Shared.PresentedGeneration) return nullptr;
    CopyShownPage();
    Shared.PresentedGeneration = Pages.ShownGeneration;
    Shared.Presented = true;
    return reinterpret_cast<const std::uint8_t*>(Shared.Canvas);
}

void WebSetPaused(int paused) {
    Shared.Paused = paused != 0;
    Shared.Step = false;
    SignalChange();
}

void WebStep() {
    if (!Shared.Paused) return;
    Shared.Step = true;
    SignalChange();
}

void WebStartAgain() {
    if (Shared.State != WebRunState::Ended) return;
    KeyQueueClear(Shared.Keys);
    Shared.EscQueued = false;
    Shared.Step = false;
    Shared.State = WebRunState::Running;
    SignalChange();
}

void WaitToStartAgain() {
    while (Shared.State == WebRunState::Ended) WaitForChange();
}

int WebPaused() { return Shared.Paused ? 1 : 0; }

void WebSetWatched(int watched) {
    Shared.Watched = watched != 0;
    SignalChange();
}

int WebState() { return static_cast<int>(Shared.State); }

std::uint32_t WebFramesShown() { return Pages.ShownCount; }

std::uint32_t WebDisplayWakeUps() { return Shared.DisplayWakeUps; }

double WebDisplayFrameMs() { return Shared.Clock.WakeMs; }

double WebSkippedMs() { return Shared.Clock.SkippedMs; }

void WebWatchFrames(void (*shown)(void* context), void* context) {
    Shared.FrameShown = shown;
    Shared.FrameShownContext = context;
}
