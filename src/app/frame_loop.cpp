// The program's one control flow: open the window, run frames until Esc, close the window.
#include "app/frame_loop.h"
#include "app/starting_console.h"

#include "arithmetic/float_environment.h"
#include "geometry/mirror_images.h"
#include "geometry/path_drawing.h"
#include "geometry/reflection_math.h"
#include "platform/platform.h"
#include "scene/scene_state.h"

#include <cstdio>

// Pointer pixel to room units; the quotient is formed at the 64-bit significand and rounded once
// more when stored. MaxX is asked before MaxY: the caller's statement order keeps that.
static double PixelToRoom(std::int32_t pixel, std::int16_t largest) {
    return static_cast<double>(static_cast<Extended>(pixel) / largest);
}

bool RunOneFrame() {
    SceneState& s = Scene;
    // Three separate calls, no lock: one sample may pair one event's position with the next one's code.
    s.MouseX = QueryMouseX();
    s.MouseY = QueryMouseY();
    s.MouseButtons = QueryMouseButtons();

    // Exactly zero: a left click in column 0, or the start, puts both points back to their defaults.
    if (s.SourceX == 0.0) {
        s.SourceX = SourceDefaultX;
        s.SourceY = SourceDefaultY;
        s.ListenerX = ListenerDefaultX;
        s.ListenerY = ListenerDefaultY;
    }
    if (s.MouseButtons == SourceButton) {
        s.SourceX = PixelToRoom(s.MouseX, MaxX());
        s.SourceY = PixelToRoom(s.MouseY, MaxY());
    }
    if (s.MouseButtons >= ListenerButtons) {
        s.ListenerX = PixelToRoom(s.MouseX, MaxX());
        s.ListenerY = PixelToRoom(s.MouseY, MaxY());
    }

    RebuildImageTable();
    DrawReflectedPaths();

    // The page just drawn is shown and drawing moves to the page that was on screen.
    SelectDrawPage(static_cast<std::uint16_t>(s.ShownPage));
    s.ShownPage = 1 - s.ShownPage;
    SelectShownPage(static_cast<std::uint16_t>(s.ShownPage));
    PauseMs(FrameDelay);
    ClearDrawPage();

    s.LastKey = 0;
    if (KeyWaiting()) {
        s.LastKey = TakeKey();
        // A 0 opens a pair: the key is the byte after it (an arrow, a function key, the close box's 107).
        if (s.LastKey == 0) s.LastKey = TakeKey();
    }
    return s.LastKey == ExitKey;
}

bool OpenFrameLoop() {
    SceneState& s = Scene;
    s.DriverCode = DriverCodeValue;
    s.ModeCode = ModeCodeValue;
    OpenGraphicsWindow(s.DriverCode, s.ModeCode, WindowCaption);
    if (const char* reason = GraphicsWindowFailure()) {
        ReachStartingConsole();
        std::fprintf(stderr, "varnotel: cannot open the graphics window: %s\n", reason);
        return false;
    }
    s.ShownPage = 0;
    s.SourceX = 0.0;
    s.Phase = 0.0;
    return true;
}

void CloseFrameLoop() { ShutGraphicsWindow(); }

int RunFrameLoop() {
    if (!OpenFrameLoop()) return 1;
    while (!RunOneFrame()) {}
    CloseFrameLoop();
    return 0;
}

void BeginRun() {
    StartPlatform();
    EstablishFloatingPointEnvironment();
}

void EndRun() {
    MaskFloatingPointTraps();
    StopPlatform();
}

int RunProgram() {
    BeginRun();
    const int code = RunFrameLoop();
    EndRun();
    return code;
}
