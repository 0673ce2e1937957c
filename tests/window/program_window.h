// The fixture of every end-to-end test of varnotel (and of varnotel.exe under Wine): the program on a
// private Xvfb, input through xdotool, and captures of its window compared with the headless
// backend's pictures.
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
/// The words of `text`, split at white space; and words joined by single spaces.
std::vector<std::string> Words(const std::string& text);
std::string Join(const std::vector<std::string>& words);

/// Input steps on the drawing surface, and where the points stand after them.
struct MouseCase {
    const char* Name;
    std::vector<std::string> Steps;
    PixelPoint Source, Listener;
};

class ProgramWindowTest : public testing::Test {
protected:
    void SetUp() override;

    /// Starts varnotel on the server, waits for its window, gives that window the keyboard focus
    /// (which nobody else gives it without a window manager) and waits until it shows the picture
    /// of the default positions, so that the frame loop runs before any input is sent.
    void StartProgram();
    /// The same for another command, run with the environment given.
    void StartProgramWith(const std::vector<std::string>& command, const std::vector<std::string>& environment);
    /// Starts openbox and waits until it has started: it manages the screen and answers requests.
    void StartWindowManager();
    void Xdotool(const std::vector<std::string>& args);
    /// Runs input steps written on the drawing surface: "move X Y", "down B", "up B", "click B",
    /// "keydown K", "keyup K", "key K"; each is followed by StepPause.
    void Drive(const std::vector<std::string>& steps);
    /// Runs the cases one after another in the one program, each starting where the one before left
    /// the points, and after each expects the picture of the points where the case says.
    void RunMouseCases(const std::vector<MouseCase>& cases);

    /// The window shows, pixel for pixel, one of the headless pictures of these positions: captured
    /// again and again until it does, or until PictureShowMs have passed.
    void ExpectShows(PixelPoint source, PixelPoint listener, const std::string& context);
    /// The program still runs StillRunningWaitMs later, its window shown.
    void ExpectRunning(const std::string& context);
    /// The program ends by itself within ExitWaitMs with exit code 0, having written nothing.
    void ExpectEndsCleanly(const std::string& context);

    std::string OutPath() const { return Scratch.Path + "/stdout"; }
    std::string ErrPath() const { return Scratch.Path + "/stderr"; }

    /// The program as the messages name it, and how long it may take: the Windows build under Wine
    /// is slower to show, to read its input and to end.
    std::string ProgramName = "varnotel";
    int WindowWaitMs = WindowShowMs;
    int ExitWaitMs = ExitMs;
    int StillRunningWaitMs = StillRunningMs;
    /// Pause after every input step, seconds as xdotool reads them: a frame lasts a few milliseconds,
    /// so several frames sample each event.
    std::string StepPause = "0.15";

    // Declared so that the program and the window manager end before the server, and the server before the files go.
    ScratchDirectory Scratch;
    XServer Server;
    ChildProcess WindowManager;
    ChildProcess Program;
    Window ProgramWindow = None;
    int OriginX = 0, OriginY = 0;
};
