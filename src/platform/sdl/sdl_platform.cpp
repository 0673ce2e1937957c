// SDL2 backend: the page shown, in a real window on X11 or Wayland, with that window's mouse and keyboard.
// A window thread of its own starts SDL's video, owns the window, pumps its events and repaints from
// the page shown under the drawing lock; the program's thread only draws into the pages and reads the
// mouse state (atomics) and the key queue (under its own lock).
// What it cannot do: one window at a time; no palette (pages are 24-bit colour, and a display of 8 bits
// a pixel is refused); repaints are paced by a timer at the display's refresh rate, not synchronised
// with it, so a repaint can tear; without a window manager it takes no keyboard focus by itself. SDL's
// invisible "offscreen" and "dummy" video drivers count as no display.
// Dependencies: SDL2 (2.26 or later), the program's icon built in (window_icon.h, made from
// packaging/windows/varnotel.ico), the shared pages and window thread (platform/window_thread.h),
// the C++ thread library.
#include "arithmetic/float_environment.h"
#include "platform/page_store.h"
#include "platform/platform.h"
#include "platform/window_thread.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/x11_errors.h"

#include <SDL.h>

#include "window_icon.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

/// Repaint rate when the display does not say its own, per second.
constexpr int FallbackRefreshHz = 60;

/// Set by the program's thread to end the window thread, which looks at it between events.
std::atomic<bool> StopAsked{false};

// Gives the window the program's icon (on X11 its _NET_WM_ICON), which a taskbar shows in place of a
// generic one; a window without it still works, so a failure is let pass.
void ShowProgramIcon(SDL_Window* window) {
    // SDL only reads the pixels, but its signature asks for a changeable pointer.
    void* pixels = const_cast<unsigned char*>(WindowIconPixels);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels, WindowIconSize, WindowIconSize, 32,
                                                           WindowIconSize * 4, SDL_PIXELFORMAT_BGRA32);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// Starts SDL's video and creates the window, or says why it cannot.
SDL_Window* CreateSdlWindow(std::string& failure) {
    // Ctrl+C must end the program as it ends any console program, and the close box must not quit SDL.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Only the drivers that show a window, unless the user names one. Wayland is not even asked
    // without a runtime directory: its library would print its own complaint to standard error.
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr) {
        const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
        bool waylandReachable = SDL_getenv("XDG_RUNTIME_DIR") != nullptr || (wayland != nullptr && wayland[0] == '/');
        SDL_SetHint(SDL_HINT_VIDEODRIVER, waylandReachable ? "x11,wayland" : "x11");
    }
    // Installed first, so that SDL's own handler, which it puts in front while its video runs, hands on to it.
    FilterLateWakeupErrors();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        failure = std::string("no display is reachable (") + SDL_GetError() + ")";
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        failure = std::string("no display is reachable (SDL's video driver is \"") + (driver ? driver : "none") + "\")";
        return nullptr;
    }
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) == 0 && (bounds.w < SurfaceWidth || bounds.h < SurfaceHeight)) {
        failure = "the screen, " + std::to_string(bounds.w) + " x " + std::to_string(bounds.h) + ", is smaller than " +
                  std::to_string(SurfaceWidth) + " x " + std::to_string(SurfaceHeight);
        return nullptr;
    }
    // On X11 the window surface is then a shared-memory image: exact pixels, no OpenGL.
    if (std::strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Without SDL_WINDOW_RESIZABLE SDL fixes the minimum and maximum size: no sizing border, no maximise box.
    SDL_Window* window = SDL_CreateWindow(WindowThread.Caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          SurfaceWidth, SurfaceHeight, SDL_WINDOW_SHOWN);
    if (window == nullptr) {
        failure = SDL_GetError();
        return nullptr;
    }
    ShowProgramIcon(window);
    // A display of 256 palette colours (8 bits a pixel) gives no window surface: every repaint would be
    // skipped and the window would stay black, so it is refused here, with the reason.
    if (SDL_GetWindowSurface(window) == nullptr) {
        failure = std::string("the display's pixel format has no drawing surface in SDL (") + SDL_GetError() +
                  "); a display of 16 or 24 bits a pixel is needed";
        SDL_DestroyWindow(window);
        return nullptr;
    }
    return window;
}

// Copies the page shown into the window and puts it on screen; returns the generation copied.
std::uint64_t Repaint(SDL_Window* window) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return 0;
    std::uint64_t generation;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    {
        std::lock_guard<std::mutex> hold(Pages.Lock);
        generation = Pages.ShownGeneration;
        SDL_ConvertPixels(std::min(surface->w, SurfaceWidth), std::min(surface->h, SurfaceHeight),
                          SDL_PIXELFORMAT_RGB888, Pages.Pixels[Pages.ShownPage], SurfaceWidth * 4,
                          surface->format->format, surface->pixels, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window);
    return generation;
}

bool ShownPageChanged(std::uint64_t repainted) {
    std::lock_guard<std::mutex> hold(Pages.Lock);
    return Pages.ShownGeneration != repainted;
}

Uint64 RefreshPeriodMs(SDL_Window* window) {
    SDL_DisplayMode mode;
    int hz = FallbackRefreshHz;
    if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0) hz = mode.refresh_rate;
    // Rounded down, so that a new page never waits longer than one refresh.
    return static_cast<Uint64>(std::max(1, 1000 / hz));
}

// Handles one event; returns true when the window must be painted again whatever the pages did.
bool Handle(const SDL_Event& event, InputTracker& tracker) {
    SDL_Event next;
    // The event behind this one, without pumping: SDL queues an invented leaving motion together with its leave event.
    bool hasNext = SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
    PublishInput(TranslateEvent(event, hasNext ? &next : nullptr, tracker));
    return event.type == SDL_WINDOWEVENT &&
           (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_RESTORED);
}

// Pumps events until asked to stop, repainting at most once per display refresh and only on change.
void PumpUntilStopped(SDL_Window* window, std::uint64_t repainted) {
    InputTracker tracker{};
    const Uint64 period = RefreshPeriodMs(window);
    Uint64 nextRepaint = SDL_GetTicks64() + period;
    bool stale = false;
    while (!StopAsked.load()) {
        Uint64 now = SDL_GetTicks64();
        int wait = now >= nextRepaint ? 0 : static_cast<int>(nextRepaint - now);
        SDL_Event event;
        // Sleeps in the display connection until an event comes or the next repaint is due.
        if (SDL_WaitEventTimeout(&event, wait) == 1) {
            stale |= Handle(event, tracker);
            while (SDL_PollEvent(&event) == 1) stale |= Handle(event, tracker);
        }
        now = SDL_GetTicks64();
        if (now < nextRepaint) continue;
        if (stale || ShownPageChanged(repainted)) {
            repainted = Repaint(window);
            stale = false;
        }
        nextRepaint = std::max(nextRepaint + period, now + 1);
    }
}

}  // namespace

void RunWindowThread() {
    StopAsked.store(false);
    // The program's thread traps invalid operations; SDL, X11 and the graphics drivers are not written for that.
    MaskFloatingPointTraps();
    std::string failure;
    SDL_Window* window = CreateSdlWindow(failure);
    if (window == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        WindowFailed(failure);
        return;
    }
    SDL_RaiseWindow(window);
    std::uint64_t repainted = Repaint(window);
    WindowShown();
    PumpUntilStopped(window, repainted);
    WindowClosing();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

void AskWindowThreadToStop() { StopAsked.store(true); }

// The pages and the input start afresh when the window opens.
void StartPlatform() {}

void StopPlatform() { ShutGraphicsWindow(); }

// The window's opening and closing, the mouse and the keys are the window thread's
// (platform/window_thread.cpp), the drawing functions the shared pages' own (platform/page_drawing.cpp).

void PauseMs(std::uint16_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
