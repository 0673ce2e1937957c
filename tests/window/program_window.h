// The fixture of every end-to-end test of varnotel: the program on a private Xvfb, input through
// xdotool, and captures of its window compared with the headless backend's pictures.
#pragma once

// GoogleTest before Xlib: Xlib's macros None, Bool and Status would break GoogleTest's own names.
#include <gtest/gtest.h>

#include "headless_pictures.h"
#include "x_session.h"

#include <string>
#include <vector>

/// Screen of the private server, pixels: room for the window and a window manager's frame.
inline constexpr int ScreenWidth = 1280, ScreenHeight = 1024;
/// Longest waits, milliseconds: for the window to show, for the program to end, for a window manager
/// to start, and for the window to show the picture a test expects.
inline constexpr int WindowShowMs = 15000;
inline constexpr int ExitMs = 10000;
inline constexpr int ManagerStartMs = 15000;
inline constexpr int PictureShowMs = 20000;
/// Wait before looking whether the program still runs after something that must not end it,
/// milliseconds: long enough for many frames to read what was sent.
inline constexpr int StillRunningMs = 300;

void SleepMs(int ms);

class ProgramWindowTest : public testing::Test {
protected:
    void SetUp() override;

    /// Starts varnotel on the server, waits for its window, gives that window the keyboard focus
    /// (which nobody else gives it without a window manager) and waits until it shows the picture
    /// of the default positions, so that the frame loop runs before any input is sent.
    void StartProgram();
    /// Starts openbox and waits until it manages the screen.
    void StartWindowManager();
    void Xdotool(const std::vector<std::string>& args);

    /// The window shows, pixel for pixel, one of the headless pictures of these positions: captured
    /// again and again until it does, or until PictureShowMs have passed.
    void ExpectShows(PixelPoint source, PixelPoint listener, const std::string& context);
    /// The program still runs StillRunningMs later, its window shown.
    void ExpectRunning(const std::string& context);

    std::string OutPath() const { return Scratch.Path + "/stdout"; }
    std::string ErrPath() const { return Scratch.Path + "/stderr"; }

    // Declared so that the program and the window manager end before the server, and the server before the files go.
    ScratchDirectory Scratch;
    XServer Server;
    ChildProcess WindowManager;
    ChildProcess Program;
    Window ProgramWindow = None;
    int OriginX = 0, OriginY = 0;
};
