// Win32 backend: the page shown, in a native window of 64-bit Windows, with that window's mouse and keyboard.
// A window thread of its own registers the class, owns the window, runs its message loop and repaints
// from the page shown (copied under the drawing lock into a DIB section, then blitted); the program's
// thread only draws into the pages and reads the mouse state (atomics) and the key queue (under its
// own lock). The process asks Windows for a 1 ms timer resolution for its whole life, so that the
// frame's 4 ms pause lasts about 4 ms and not a whole 15.6 ms tick.
// What it cannot do: one window at a time; no palette (pages are 24-bit colour); repaints are paced
// at the display's refresh rate, not synchronised with it, so a repaint can tear; the pixels are the
// screen's own (the process declares itself DPI-aware), so on a scaled display the window is small.
// Dependencies: user32, gdi32 and winmm, the shared pages, key queue and window-thread start,
// the C++ thread library.
#include "platform/float_environment.h"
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

/// How often TakeKey looks at an empty queue, milliseconds.
constexpr DWORD KeyPollMs = 10;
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

struct WindowShared {
    std::thread Thread;
    std::string Caption;  // written before the thread starts

    WindowStart Start;

    std::atomic<bool> Open{false};
    std::atomic<HWND> Window{nullptr};

    WindowInput Input;

    bool TimerRaised = false;  // the program's thread only

    // The window thread's own.
    InputTracker Tracker{};
    HDC SurfaceDc = nullptr;
    HBITMAP Surface = nullptr;
    std::uint32_t* SurfacePixels = nullptr;  // 0x00RRGGBB, top row first: the layout of the pages
    std::uint64_t Repainted = 0;             // ShownGeneration last copied into the surface
};

// Never destroyed: a joinable std::thread destroyed at exit would end the process with an abort.
WindowShared& Shared = *new WindowShared;

std::string LastErrorText(const char* what) {
    return std::string(what) + " failed, error " + std::to_string(GetLastError());
}

void Apply(const InputEffect& effect) {
    if (effect.MouseSeen) {
        // The loop reads x, then y, then the code, with no lock, so it may mix two messages. A release
        // stores its code first: a sample with the new position then always has code 0 and moves
        // nothing. A held code is stored last: a mixed sample then moves the point once to a near
        // place, and the next frame puts it right.
        if (effect.Buttons == 0) Shared.Input.MouseButtons.store(0);
        Shared.Input.MouseX.store(effect.X);
        Shared.Input.MouseY.store(effect.Y);
        Shared.Input.MouseButtons.store(effect.Buttons);
    }
    if (!effect.KeySeen) return;
    std::lock_guard<std::mutex> hold(Shared.Input.KeyLock);
    if (effect.Key.IsPair)
        KeyQueuePushPair(Shared.Input.Keys, effect.Key.Code);
    else
        KeyQueuePushChar(Shared.Input.Keys, effect.Key.Code);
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
    Apply(effect);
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
        failure = LastErrorText("CreateDIBSection");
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
        failure = LastErrorText("RegisterClassEx");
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
        CreateWindowExA(0, WindowClassName, Shared.Caption.c_str(), WindowStyle, (screenWidth - width) / 2,
                        std::max(0, (screenHeight - height) / 2), width, height, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) failure = LastErrorText("CreateWindowEx");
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
        ReportWindowStart(Shared.Start, failure);
        return;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    SetForegroundWindow(window);
    Shared.Window.store(window);
    Shared.Open.store(true);
    ReportWindowStart(Shared.Start, "");
    PumpUntilStopped(window);
    Shared.Window.store(nullptr);
    DestroySurface();
}

}  // namespace

void StartPlatform() {
    ClearWindowInput(Shared.Input);
    ResetPages();
    // Sleep(4) at Windows' default 15.625 ms tick wakes on the next tick: every frame would last a tick.
    Shared.TimerRaised = timeBeginPeriod(TimerResolutionMs) == TIMERR_NOERROR;
}

void StopPlatform() {
    ShutGraphicsWindow();
    if (Shared.TimerRaised) timeEndPeriod(TimerResolutionMs);
    Shared.TimerRaised = false;
}

void OpenGraphicsWindow(std::int16_t&, std::int16_t&, const char* caption) {
    if (Shared.Thread.joinable()) return;
    ResetPages();
    ClearWindowInput(Shared.Input);
    Shared.Caption = caption != nullptr ? caption : "";
    StartWindowThread(Shared.Start, Shared.Thread, RunWindowThread);
}

const char* GraphicsWindowFailure() {
    if (Shared.Open.load()) return nullptr;
    return Shared.Start.Failure.empty() ? "the window is not open" : Shared.Start.Failure.c_str();
}

void ShutGraphicsWindow() {
    if (!Shared.Thread.joinable()) return;
    Shared.Open.store(false);
    if (HWND window = Shared.Window.load()) PostMessageA(window, StopMessage, 0, 0);
    Shared.Thread.join();
    ClearWindowInput(Shared.Input);
    ResetPages();
}

// The drawing functions are the shared pages' own (platform/page_drawing.cpp).

std::uint16_t QueryMouseX() { return Shared.Input.MouseX.load(); }
std::uint16_t QueryMouseY() { return Shared.Input.MouseY.load(); }
std::uint16_t QueryMouseButtons() { return Shared.Input.MouseButtons.load(); }

bool KeyWaiting() {
    std::lock_guard<std::mutex> hold(Shared.Input.KeyLock);
    return Shared.Input.Keys.Count > 0;
}

std::uint8_t TakeKey() {
    for (;;) {
        if (!Shared.Open.load()) return 0;
        {
            std::lock_guard<std::mutex> hold(Shared.Input.KeyLock);
            if (Shared.Input.Keys.Count > 0) return KeyQueuePop(Shared.Input.Keys);
        }
        Sleep(KeyPollMs);
    }
}

void PauseMs(std::uint16_t ms) { Sleep(ms); }
