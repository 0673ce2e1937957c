// The real varnotel in a private Xvfb under abuse: key and close floods, minimise and restore over and
// over, and the X server killed under it.
// GoogleTest before Xlib: Xlib's macros None, Bool and Status would break GoogleTest's own names.
#include <gtest/gtest.h>

#include "headless_pictures.h"
#include "x_session.h"

#include <X11/Xatom.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <iostream>
#include <thread>

namespace {

constexpr int ScreenWidth = 1280, ScreenHeight = 1024;
/// Longest waits, milliseconds.
constexpr int WindowShowMs = 15000;
constexpr int ExitMs = 10000;
constexpr int ManagerStartMs = 15000;
/// Wait before a capture or a look at the process, milliseconds: frames run and the window repaints.
constexpr int SettleMs = 300;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

using Clock = std::chrono::steady_clock;
long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class WindowAbuse : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Scratch.Path.empty()) << "cannot create a scratch directory";
        std::string error;
        ASSERT_TRUE(StartXServer(Server, ScreenWidth, ScreenHeight, error)) << error;
    }

    void StartProgram() {
        std::string error;
        ASSERT_TRUE(Spawn(Program, ProgramCommand(VARNOTEL_PROGRAM), ChildEnvironment({"DISPLAY=" + Server.Name}),
                          OutPath(), ErrPath(), error))
            << error;
        ProgramWindow = WaitForWindowOf(Server.Connection, Program.Pid, WindowShowMs);
        ASSERT_NE(ProgramWindow, None) << "no window of varnotel became viewable within " << WindowShowMs
                                       << " ms; its standard error: " << ReadWholeFile(ErrPath());
        WindowOrigin(Server.Connection, ProgramWindow, OriginX, OriginY);
        ASSERT_NO_FATAL_FAILURE(Xdotool({"windowfocus", "--sync", std::to_string(ProgramWindow)}));
        SleepMs(SettleMs);
    }

    void StartWindowManager() {
        std::string error;
        ASSERT_TRUE(std::string(VARNOTEL_OPENBOX).find("NOTFOUND") == std::string::npos) << "openbox was not found";
        ASSERT_TRUE(Spawn(WindowManager, {VARNOTEL_OPENBOX, "--sm-disable"},
                          ChildEnvironment({"DISPLAY=" + Server.Name, "HOME=" + Scratch.Path}), "", "", error))
            << error;
        // A window manager announces itself on the root window once it manages the screen.
        Atom check = XInternAtom(Server.Connection, "_NET_SUPPORTING_WM_CHECK", False);
        for (int waited = 0; waited < ManagerStartMs; waited += 50) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(Server.Connection, DefaultRootWindow(Server.Connection), check, 0, 1, False, XA_WINDOW,
                               &type, &format, &count, &after, &data);
            if (data != nullptr) XFree(data);
            if (count == 1) return;
            SleepMs(50);
        }
        FAIL() << "openbox did not take the screen within " << ManagerStartMs << " ms";
    }

    void Xdotool(const std::vector<std::string>& args) {
        std::string error;
        ASSERT_TRUE(RunXdotool(Server, args, error)) << error;
    }

    // The left button, then the right, held at these surface points; the window must then show their picture.
    void PlaceAndExpect(PixelPoint source, PixelPoint listener, const std::string& context) {
        auto at = [&](PixelPoint p) {
            return std::vector<std::string>{"mousemove", std::to_string(OriginX + p.X), std::to_string(OriginY + p.Y)};
        };
        std::vector<std::string> args = at(source);
        // Held across several frames: a frame samples only the last event, and a click's release comes at once.
        args.insert(args.end(), {"sleep", "0.1", "mousedown", "1", "sleep", "0.15", "mouseup", "1", "sleep", "0.1"});
        std::vector<std::string> toListener = at(listener);
        args.insert(args.end(), toListener.begin(), toListener.end());
        args.insert(args.end(), {"sleep", "0.1", "mousedown", "3", "sleep", "0.15", "mouseup", "3", "sleep", "0.1"});
        ASSERT_NO_FATAL_FAILURE(Xdotool(args));
        std::vector<Picture> pictures = HeadlessPhasePictures(source, listener);
        SleepMs(SettleMs);
        Picture capture;
        std::string error;
        ASSERT_TRUE(CaptureWindow(Server, ProgramWindow, Scratch.Path, capture, error)) << context << ": " << error;
        PictureMatch match = MatchPicture(capture, pictures);
        EXPECT_GE(match.Equal, 0) << context << ": the window equals none of the headless pictures of "
                                  << DescribePositions(source, listener) << "; the nearest differs in "
                                  << match.Differing << " pixels, first at (" << match.FirstX << ", " << match.FirstY
                                  << ")";
    }

    void ExpectRunning(const std::string& context) {
        SleepMs(SettleMs);
        ASSERT_TRUE(IsRunning(Program)) << context << ": varnotel ended with " << DescribeStatus(Program.WaitStatus)
                                        << "; its standard error: " << ReadWholeFile(ErrPath());
    }

    // Esc ends the program with exit code 0 within ExitMs; returns how long it took.
    long long EscEnds(const std::string& context) {
        Xdotool({"key", "Escape"});
        const Clock::time_point sent = Clock::now();
        EXPECT_TRUE(WaitForExit(Program, ExitMs)) << context << ": varnotel still runs " << ExitMs << " ms after Esc";
        EXPECT_TRUE(WIFEXITED(Program.WaitStatus) && WEXITSTATUS(Program.WaitStatus) == 0)
            << context << ": varnotel ended with " << DescribeStatus(Program.WaitStatus)
            << "; its standard error: " << ReadWholeFile(ErrPath());
        return MsSince(sent);
    }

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

TEST_F(WindowAbuse, KeyAndCloseFloodsLeaveItResponsiveAndEscStillEndsIt) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // 2000 keys as fast as the X server takes them: characters, arrows, function keys, Alt+F4's pair.
    std::vector<std::string> keys = {"key", "--delay", "0"};
    const char* const mix[] = {"a", "Left", "F5", "alt+F4", "KP_1", "Return", "ctrl+a", "Down"};
    for (int k = 0; k < 2000; ++k) keys.push_back(mix[k % 8]);
    const Clock::time_point floodStart = Clock::now();
    ASSERT_NO_FATAL_FAILURE(Xdotool(keys));
    for (int k = 0; k < 1000; ++k) SendCloseRequest(Server.Connection, ProgramWindow);
    const long long floodMs = MsSince(floodStart);
    ASSERT_NO_FATAL_FAILURE(ExpectRunning("after 2000 keys and 1000 close requests"));
    ASSERT_NO_FATAL_FAILURE(PlaceAndExpect({true, 200, 150}, {true, 600, 450}, "clicks right after the flood"));
    const long long escMs = EscEnds("Esc after the flood");
    std::cout << "flood of 2000 keys and 1000 close requests sent in " << floodMs << " ms; Esc ended varnotel " << escMs
              << " ms after it was sent\n";
}

TEST_F(WindowAbuse, MinimiseAndRestoreTwentyTimesUnderAWindowManager) {
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const std::string id = std::to_string(ProgramWindow);
    for (int round = 1; round <= 20; ++round) {
        ASSERT_NO_FATAL_FAILURE(Xdotool({"windowminimize", "--sync", id})) << "round " << round;
        ASSERT_NO_FATAL_FAILURE(Xdotool({"sleep", "0.05", "windowactivate", "--sync", id})) << "round " << round;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectRunning("after 20 minimise and restore rounds"));
    // Openbox frames the window: its surface moved, so ask again where it is.
    WindowOrigin(Server.Connection, ProgramWindow, OriginX, OriginY);
    ASSERT_NO_FATAL_FAILURE(PlaceAndExpect({true, 100, 500}, {true, 700, 80}, "clicks after the rounds"));
    EscEnds("Esc after the rounds");
}

TEST_F(WindowAbuse, XServerGoingAwayEndsItWithAMessageAndNonZeroCode) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // The test lets go of the server first: its own Xlib would otherwise end this process too.
    XCloseDisplay(Server.Connection);
    Server.Connection = nullptr;
    kill(Server.Process.Pid, SIGKILL);
    ASSERT_TRUE(WaitForExit(Server.Process, ExitMs)) << "Xvfb survived SIGKILL";
    const Clock::time_point killed = Clock::now();
    ASSERT_TRUE(WaitForExit(Program, ExitMs)) << "varnotel still runs " << ExitMs << " ms after its X server went away";
    const long long endMs = MsSince(killed);
    EXPECT_TRUE(WIFEXITED(Program.WaitStatus) && WEXITSTATUS(Program.WaitStatus) != 0)
        << "varnotel ended with " << DescribeStatus(Program.WaitStatus) << ", expected a non-zero exit code";
    EXPECT_NE(ReadWholeFile(ErrPath()), "") << "varnotel said nothing on standard error";
    std::cout << "X server killed: varnotel ended " << endMs << " ms later with " << DescribeStatus(Program.WaitStatus)
              << ", saying: " << ReadWholeFile(ErrPath());
}

}  // namespace
