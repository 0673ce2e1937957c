// The fixture of every end-to-end test of varnotel: the program on a private Xvfb, input through
// xdotool, and captures of its window compared with the headless backend's pictures.
#include "program_window.h"

#include "platform/platform.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace {

/// Time between two captures while waiting for a picture, milliseconds: a few frames.
constexpr int CapturePollMs = 40;

using Clock = std::chrono::steady_clock;

}  // namespace

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Runs of white space count as one separator, and those at either end give no empty words.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The space goes in front of a word once there is text before it, so none leads or trails.
std::string Join(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

// Only the server is started here. A test starts the program itself, so that it can first put a
// window manager or windows of its own on the screen.
void ProgramWindowTest::SetUp() {
    ASSERT_FALSE(Scratch.Path.empty()) << "cannot create a scratch directory";
    std::string error;
    ASSERT_TRUE(StartXServer(Server, ScreenWidth, ScreenHeight, error)) << error;
}

void ProgramWindowTest::StartProgram() {
    StartProgramWith(ProgramCommand(VARNOTEL_PROGRAM), ChildEnvironment({"DISPLAY=" + Server.Name}));
}

// The order matters: the window must be viewable before it can take the focus, and its origin must
// be known before Drive can turn surface positions into screen positions.
void ProgramWindowTest::StartProgramWith(const std::vector<std::string>& command,
                                         const std::vector<std::string>& environment) {
    std::string error;
    ASSERT_TRUE(Spawn(Program, command, environment, OutPath(), ErrPath(), error)) << error;
    ProgramWindow = WaitForWindowOf(Server.Connection, Program.Pid, WindowWaitMs);
    ASSERT_NE(ProgramWindow, None) << "no window of " << ProgramName << " became viewable within " << WindowWaitMs
                                   << " ms; it " << (IsRunning(Program) ? "still runs" : "has ended")
                                   << "; its windows: " << DescribeWindowsOf(Server.Connection, Program.Pid)
                                   << "; its standard error: " << ReadWholeFile(ErrPath());
    // Read once, here: Drive relies on the window staying where it is from now on.
    WindowOrigin(Server.Connection, ProgramWindow, OriginX, OriginY);
    ASSERT_NO_FATAL_FAILURE(Xdotool({"windowfocus", "--sync", std::to_string(ProgramWindow)}));
    ASSERT_NO_FATAL_FAILURE(ExpectShows({false, 0, 0}, {false, 0, 0}, "at start"));
}

void ProgramWindowTest::StartWindowManager() {
    std::string error;
    // CMake's find_program leaves a value ending in NOTFOUND when it finds nothing.
    ASSERT_TRUE(std::string(VARNOTEL_OPENBOX).find("NOTFOUND") == std::string::npos) << "openbox was not found";
    // Openbox claims the screen (and announces itself on the root window) before it has set up its
    // desktops; a window mapped in between may never be shown. It runs the --startup command once
    // it has, just before it starts answering requests: that command leaves a mark to wait for.
    const std::string started = Scratch.Path + "/openbox-started";
    ASSERT_TRUE(Spawn(WindowManager, {VARNOTEL_OPENBOX, "--sm-disable", "--startup", "touch " + started},
                      ChildEnvironment({"DISPLAY=" + Server.Name, "HOME=" + Scratch.Path}), "", "", error))
        << error;
    // Looks for the mark every 50 ms, so up to 300 times in the 15000 ms allowed.
    for (int waited = 0; waited < ManagerStartMs; waited += 50) {
        if (access(started.c_str(), F_OK) == 0) return;
        SleepMs(50);
    }
    FAIL() << "openbox did not finish starting within " << ManagerStartMs << " ms; it "
           << (IsRunning(WindowManager) ? "still runs" : "has ended with " + DescribeStatus(WindowManager.WaitStatus));
}

// A failed ASSERT only returns from this function. Callers wrap the call in
// ASSERT_NO_FATAL_FAILURE to stop as well.
void ProgramWindowTest::Xdotool(const std::vector<std::string>& args) {
    std::string error;
    ASSERT_TRUE(RunXdotool(Server, args, error)) << error;
}

// Turns all the steps into one xdotool command line, so that a single process sends them in order.
// With the origin at (240, 212), "move 10 20" becomes "mousemove 250 232 sleep 0.15". Each step
// must hold its verb and the operands that verb takes.
void ProgramWindowTest::Drive(const std::vector<std::string>& steps) {
    std::vector<std::string> args;
    for (const std::string& step : steps) {
        std::vector<std::string> w = Words(step);
        if (w[0] == "move") {
            // Positions outside the surface are allowed: y -50 with the origin at 212 is 162 on
            // the screen, above the window.
            args.insert(args.end(), {"mousemove", std::to_string(OriginX + std::stoi(w[1])),
                                     std::to_string(OriginY + std::stoi(w[2]))});
        } else if (w[0] == "down" || w[0] == "up") {
            args.insert(args.end(), {"mouse" + w[0], w[1]});
        } else if (w[0] == "click") {
            // Press and release back to back, within a millisecond, as a tap on a touchpad sends them.
            args.insert(args.end(), {"click", w[1]});
        } else {
            // The key verbs have the same names in xdotool and pass unchanged.
            args.insert(args.end(), {w[0], w[1]});
        }
        // The pause is part of the same command line, so a button or key held by one step stays
        // held through it.
        args.insert(args.end(), {"sleep", StepPause});
    }
    ASSERT_NO_FATAL_FAILURE(Xdotool(args));
}

// Nothing is reset between cases, so each one states both points, including the one it leaves
// alone. Input that cannot be sent ends the run; a wrong picture is only recorded, and the next
// case still runs.
void ProgramWindowTest::RunMouseCases(const std::vector<MouseCase>& cases) {
    for (const MouseCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(Drive(c.Steps));
        ExpectShows(c.Source, c.Listener, std::string(c.Name) + " (" + Join(c.Steps) + ")");
    }
}

// The phase of the dots at the moment of a capture is unknown, so any picture of the set will do.
// A failed capture or a wrong size is a fatal failure, a picture that never matches a non-fatal
// one.
void ProgramWindowTest::ExpectShows(PixelPoint source, PixelPoint listener, const std::string& context) {
    // Drawn before the clock starts, so that the headless run takes nothing from the window's
    // time.
    const std::vector<Picture> pictures = HeadlessPhasePictures(source, listener);
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::milliseconds(PictureShowMs);
    Picture capture;
    PictureMatch match;
    int captures = 0;
    // Until the last input has been read and its frame shown, the window shows an older picture.
    for (;;) {
        std::string error;
        ASSERT_TRUE(CaptureWindow(Server, ProgramWindow, Scratch.Path, capture, error)) << context << ": " << error;
        ++captures;
        ASSERT_EQ(capture.Width, SurfaceWidth) << context;
        ASSERT_EQ(capture.Height, SurfaceHeight) << context;
        match = MatchPicture(capture, pictures);
        // The deadline is looked at after the comparison, so there is at least one capture and
        // `match` always describes the last one.
        if (match.Equal >= 0 || Clock::now() >= deadline) break;
        SleepMs(CapturePollMs);
    }
    // Checked for an equal capture too, which holds the headless pictures themselves to the two
    // colours.
    EXPECT_EQ(ForeignColours(capture), "") << context << ": pixels neither black nor (168, 168, 168)";
    if (match.Equal >= 0) return;
    // Both pictures are kept in the test's working directory for a look.
    const std::string stem = std::string(testing::UnitTest::GetInstance()->current_test_info()->name());
    // The names come from the test alone, so a second mismatch in the same test uses the same two
    // files.
    WritePpm(capture, stem + "-capture.ppm");
    WritePpm(pictures[std::size_t(match.Nearest)], stem + "-expected.ppm");
    ADD_FAILURE() << context << ": in " << captures << " captures over " << PictureShowMs
                  << " ms the window equalled none of the " << pictures.size() << " headless pictures of "
                  << DescribePositions(source, listener) << "; the last capture's nearest, phase " << match.Nearest
                  << ", differs in " << match.Differing << " pixels, first at (" << match.FirstX << ", " << match.FirstY
                  << "); see " << stem << "-capture.ppm and " << stem << "-expected.ppm";
}

// Looks at the process first, as a window query says little once the program has ended, and its
// exit status and error output explain more.
void ProgramWindowTest::ExpectRunning(const std::string& context) {
    SleepMs(StillRunningWaitMs);
    ASSERT_TRUE(IsRunning(Program)) << context << ": " << ProgramName << " ended with "
                                    << DescribeStatus(Program.WaitStatus)
                                    << "; its standard error: " << ReadWholeFile(ErrPath());
    XWindowAttributes attributes{};
    // Waits until the server has handled what was sent; False leaves the events in the queue for
    // whoever reads them.
    XSync(Server.Connection, False);
    bool known = XGetWindowAttributes(Server.Connection, ProgramWindow, &attributes) != 0;
    // IsViewable also requires every ancestor to be mapped, so a window whose frame is hidden
    // fails as well.
    EXPECT_TRUE(known && attributes.map_state == IsViewable) << context << ": the window is no longer shown";
}

// The outputs are read only after the exit, when nothing more can be added to them.
void ProgramWindowTest::ExpectEndsCleanly(const std::string& context) {
    ASSERT_TRUE(WaitForExit(Program, ExitWaitMs))
        << context << ": " << ProgramName << " still runs " << ExitWaitMs << " ms later";
    // An exit code exists only if the program exited by itself, so WIFEXITED is asked first; an
    // end by signal fails here.
    EXPECT_TRUE(WIFEXITED(Program.WaitStatus) && WEXITSTATUS(Program.WaitStatus) == 0)
        << context << ": " << ProgramName << " ended with " << DescribeStatus(Program.WaitStatus);
    EXPECT_EQ(ReadWholeFile(OutPath()), "") << context << ": standard output";
    EXPECT_EQ(ReadWholeFile(ErrPath()), "") << context << ": standard error";
}
