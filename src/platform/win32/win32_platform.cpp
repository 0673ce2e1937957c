// Win32 backend: the page shown, in a native window of 64-bit Windows, with that window's mouse and keyboard.
// A window thread of its own registers the class, owns the window, runs its message loop and repaints
// from the page shown (copied under the drawing lock into a DIB section, then blitted); the program's
// thread only draws into the pages and reads the mouse state (atomics) and the key queue (under its
// own lock). The process asks Windows for a 1 ms timer resolution for its whole life, so that the
// frame's 4 ms pause lasts about 4 ms and not a whole 15.6 ms tick.
// What it cannot do: one window at a time; no palette (pages are 24-bit colour); repaints are paced
// at the display's refresh rate, not synchronised with it, so a repaint can tear; the pixels are the
// screen's own (the process declares itself DPI-aware), so on a scaled display the window is small.
// Dependencies: user32, gdi32 and winmm, the shared pages and window thread (platform/window_thread.h),
// the C++ thread library.
#include "arithmetic/float_environment.h"
#include "platform/page_store.h"
#include "platform/platform.h"
#include "platform/window_thread.h"
#include "platform/win32/win32_input.h"

#include <windows.h>
#include <mmsystem.h>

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
/// The timer resolution asked for while the platform runs, milliseconds; Windows' default is 15.625.
constexpr UINT TimerResolutionMs = 1;
/// Sent by ShutGraphicsWindow to the window thread: destroy the window and leave the message loop.
constexpr UINT StopMessage = WM_APP + 1;
/// The icon the program's resource script gives the number 1.
constexpr WORD ProgramIconId = 1;
const char* const WindowClassName = "VarnotelSurface";
/// Caption bar, close box and minimise box; no sizing border, no maximise box.
constexpr DWORD WindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

/// The window thread's own.
struct WindowParts {
    std::atomic<HWND> Window{nullptr};  ///< also read by the program's thread, to ask the thread to stop
    InputTracker Tracker{};
    HDC SurfaceDc = nullptr;
    HBITMAP Surface = nullptr;
    std::uint32_t* SurfacePixels = nullptr;  // 0x00RRGGBB, top row first: the layout of the pages
    std::uint64_t Repainted = 0;             // ShownGeneration last copied into the surface
};

WindowParts Shared;
/// The program's thread's own: the timer resolution was raised.
bool TimerRaised = false;

// The system's own words for the last error of the calling thread, its number after them.
std::string SystemReason() {
    const DWORD error = GetLastError();
    // Wine with no display refuses the window without setting an error.
    if (error == 0) return "the system gives no reason";
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason(text != nullptr ? text : "", length);
    if (text != nullptr) LocalFree(text);
    // The system's text ends its sentence with a period and a line break; the message adds its own end.
    while (!reason.empty() &&
           (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' || reason.back() == '.'))
        reason.pop_back();
    if (reason.empty()) reason = "no text for it";
    return reason + ", error " + std::to_string(error);
}

// Copies the page shown into the DIB section when it has changed, or always when `force`.
void CopyShownPage(bool force) {
    std::lock_guard<std::mutex> hold(Pages.Lock);
    if (!force && Pages.ShownGeneration == Shared.Repainted) return;
    Shared.Repainted = Pages.ShownGeneration;
    std::memcpy(Shared.SurfacePixels, Pages.Pixels[Pages.ShownPage], sizeof Pages.Pixels[0]);
}

void Blit(HDC target) { BitBlt(target, 0, 0, SurfaceWidth, SurfaceHeight, Shared.SurfaceDc, 0, 0, SRCCOPY); }

bool ShownPageChanged() {
    std::lock_guard<std::mutex> hold(Pages.Lock);
    return Pages.ShownGeneration != Shared.Repainted;
}

ModifierKeys HeldModifiers() {
    // The high bit of GetKeyState: the key was down when the message being handled was sent.
    return {GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0};
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC target = BeginPaint(window, &paint);
            CopyShownPage(true);
            Blit(target);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // the surface covers the whole client area
        case WM_SYSCOMMAND:
            // Alt with a key would open the system menu and take the keys that follow.
            if ((wParam & 0xFFF0) == SC_KEYMENU) return 0;
            break;
        case StopMessage:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    POINT origin{0, 0};
    if (message == WM_MOUSEWHEEL) ClientToScreen(window, &origin);
    InputEffect effect =
        TranslateWindowMessage(message, wParam, lParam, HeldModifiers(), origin.x, origin.y, Shared.Tracker);
    PublishInput(effect);
    if (effect.Handled) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

// The pixels of the window: a top-down 32-bit DIB section, whose bytes B, G, R, 0 read as 0x00RRGGBB.
bool CreateSurface(std::string& failure) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = SurfaceWidth;
    info.bmiHeader.biHeight = -SurfaceHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    Shared.Surface = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    Shared.SurfaceDc = CreateCompatibleDC(nullptr);
    if (Shared.Surface == nullptr || Shared.SurfaceDc == nullptr || bits == nullptr) {
        failure = "the system gives no drawing surface (" + SystemReason() + ")";
        return false;
    }
    Shared.SurfacePixels = static_cast<std::uint32_t*>(bits);
    SelectObject(Shared.SurfaceDc, Shared.Surface);
    CopyShownPage(true);
    return true;
}

void DestroySurface() {
    if (Shared.SurfaceDc != nullptr) DeleteDC(Shared.SurfaceDc);
    if (Shared.Surface != nullptr) DeleteObject(Shared.Surface);
    Shared.SurfaceDc = nullptr;
    Shared.Surface = nullptr;
    Shared.SurfacePixels = nullptr;
}

HWND CreateProgramWindow(std::string& failure) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(ProgramIconId));
    windowClass.lpszClassName = WindowClassName;
    if (RegisterClassExA(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        failure = "the system takes no window class (" + SystemReason() + ")";
        return nullptr;
    }
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    if (screenWidth < SurfaceWidth || screenHeight < SurfaceHeight) {
        failure = "the screen, " + std::to_string(screenWidth) + " x " + std::to_string(screenHeight) +
                  ", is smaller than " + std::to_string(SurfaceWidth) + " x " + std::to_string(SurfaceHeight);
        return nullptr;
    }
    RECT frame{0, 0, SurfaceWidth, SurfaceHeight};
    AdjustWindowRectEx(&frame, WindowStyle, FALSE, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    HWND window =
        CreateWindowExA(0, WindowClassName, WindowThread.Caption.c_str(), WindowStyle, (screenWidth - width) / 2,
                        std::max(0, (screenHeight - height) / 2), width, height, nullptr, nullptr, instance, nullptr);
    // With no display to show it on, the window itself is what the system refuses.
    if (window == nullptr) failure = "no display is reachable (" + SystemReason() + ")";
    return window;
}

int RefreshPeriodMs(HWND window) {
    int hz = FallbackRefreshHz;
    if (HDC screen = GetDC(window)) {
        // 0 and 1 stand for "the hardware's default".
        int reported = GetDeviceCaps(screen, VREFRESH);
        if (reported > 1) hz = reported;
        ReleaseDC(window, screen);
    }
    // Rounded down, so that a new page never waits longer than one refresh.
    return std::max(1, 1000 / hz);
}

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs the message loop until the window is destroyed, repainting at most once per display refresh
// and only when the page shown has changed.
void PumpUntilStopped(HWND window) {
    const int period = RefreshPeriodMs(window);
    std::int64_t nextRepaint = NowMs() + period;
    for (;;) {
        std::int64_t now = NowMs();
        DWORD wait = now >= nextRepaint ? 0 : static_cast<DWORD>(nextRepaint - now);
        MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) return;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        now = NowMs();
        if (now < nextRepaint) continue;
        if (ShownPageChanged() && !IsIconic(window)) {
            CopyShownPage(false);
            if (HDC target = GetDC(window)) {
                Blit(target);
                ReleaseDC(window, target);
            }
        }
        nextRepaint = std::max(nextRepaint + period, now + 1);
    }
}

}  // namespace

void RunWindowThread() {
    // The program's thread traps invalid operations; user32, gdi32 and the drivers are not written for that.
    MaskFloatingPointTraps();
    // The window's 800 x 600 are the screen's pixels, not scaled up (and blurred) on a high-DPI display.
    SetProcessDPIAware();
    std::string failure;
    Shared.Tracker = InputTracker{};
    HWND window = CreateSurface(failure) ? CreateProgramWindow(failure) : nullptr;
    if (window == nullptr) {
        DestroySurface();
        WindowFailed(failure);
        return;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    SetForegroundWindow(window);
    Shared.Window.store(window);
    WindowShown();
    PumpUntilStopped(window);
    WindowClosing();
    Shared.Window.store(nullptr);
    DestroySurface();
}

void AskWindowThreadToStop() {
    if (HWND window = Shared.Window.load()) PostMessageA(window, StopMessage, 0, 0);
}

void StartPlatform() {
    ResetPages();
    // Sleep(4) at Windows' default 15.625 ms tick wakes on the next tick: every frame would last a tick.
    TimerRaised = timeBeginPeriod(TimerResolutionMs) == TIMERR_NOERROR;
}

void StopPlatform() {
    ShutGraphicsWindow();
    if (TimerRaised) timeEndPeriod(TimerResolutionMs);
    TimerRaised = false;
}

// The window's opening and closing, the mouse and the keys are the window thread's
// (platform/window_thread.cpp), the drawing functions the shared pages' own (platform/page_drawing.cpp).

void PauseMs(std::uint16_t ms) { Sleep(ms); }
