// The real varnotel in a private Xvfb under abuse: key and close floods, minimise and restore over and
// over, and the X server killed under it.
#include "program_window.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <iostream>

namespace {

using Clock = std::chrono::steady_clock;
long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class WindowAbuse : public ProgramWindowTest {
protected:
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
        ExpectShows(source, listener, context);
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
