// End-to-end tests of varnotel.exe, the Windows build, under Wine in a private Xvfb: driven by xdotool,
// captured with xwd and compared pixel for pixel with the headless backend's pictures.
// GoogleTest before Xlib: Xlib's macros None, Bool and Status would break GoogleTest's own names.
#include <gtest/gtest.h>

#include "headless_pictures.h"
#include "x_session.h"

#include <X11/Xutil.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace {

constexpr int ScreenWidth = 1280, ScreenHeight = 1024;
constexpr int SurfaceWidth = 800, SurfaceHeight = 600;
/// Longest waits, milliseconds: Wine's session to start, the window to show, the program to end.
constexpr int SessionStartMs = 60000;
constexpr int WindowShowMs = 30000;
constexpr int ExitMs = 15000;
/// Pause after every input step, seconds as xdotool reads them: Wine passes each event on through
/// its own server, and modifier state seen after the whole batch would mix the steps.
const char* const StepPause = "0.4";
/// Wait before a capture or a look at the process, milliseconds: frames run and the window repaints.
constexpr int SettleMs = 500;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::string Join(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

class WineWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Scratch.Path.empty()) << "cannot create a scratch directory";
        std::string error;
        ASSERT_TRUE(StartXServer(Server, ScreenWidth, ScreenHeight, error)) << error;
        // A Wine session belongs to the display it started on: each test starts its own, quietly,
        // before the program, so that the helpers hold no output of the program's.
        ASSERT_NO_FATAL_FAILURE(RunWine({VARNOTEL_WINESERVER, "-k"}));
        ASSERT_NO_FATAL_FAILURE(RunWine({VARNOTEL_WINEBOOT, "-i"}));
    }

    void TearDown() override {
        EndChild(Program);
        RunWine({VARNOTEL_WINESERVER, "-k"});
    }

    // The caller's WINEPREFIX when it gives one (a throwaway prefix of the test run), else the build's.
    std::vector<std::string> WineEnvironment() const {
        const char* given = std::getenv("WINEPREFIX");
        std::vector<std::string> extra = {"DISPLAY=" + Server.Name, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="};
        if (given == nullptr) extra.push_back("WINEPREFIX=" VARNOTEL_WINE_PREFIX);
        return ChildEnvironment(extra);
    }

    // Runs a Wine tool to its end with nothing to print to.
    void RunWine(const std::vector<std::string>& argv) {
        ChildProcess tool;
        std::string error;
        ASSERT_TRUE(Spawn(tool, argv, WineEnvironment(), "", "", error)) << error;
        ASSERT_TRUE(WaitForExit(tool, SessionStartMs)) << Join(argv) << " still runs " << SessionStartMs << " ms later";
    }

    // Starts varnotel.exe under Wine, waits for its window and gives that window the keyboard focus.
    void StartProgram() {
        std::string error;
        ASSERT_TRUE(Spawn(Program, {VARNOTEL_WINE, VARNOTEL_WINDOWS_PROGRAM}, WineEnvironment(), OutPath(), ErrPath(),
                          error))
            << error;
        ProgramWindow = WaitForWindowOf(Server.Connection, Program.Pid, WindowShowMs);
        ASSERT_NE(ProgramWindow, None) << "no window of varnotel.exe became viewable within " << WindowShowMs
                                       << " ms; its standard error: " << ReadWholeFile(ErrPath());
        WindowOrigin(Server.Connection, ProgramWindow, OriginX, OriginY);
        ASSERT_NO_FATAL_FAILURE(Xdotool({"windowfocus", "--sync", std::to_string(ProgramWindow)}));
        SleepMs(SettleMs);
    }

    void Xdotool(const std::vector<std::string>& args) {
        std::string error;
        ASSERT_TRUE(RunXdotool(Server, args, error)) << error;
    }

    // Runs input steps written on the drawing surface: "move X Y", "down B", "up B", "keydown K",
    // "keyup K", "key K"; each is followed by a pause.
    void Drive(const std::vector<std::string>& steps) {
        std::vector<std::string> args;
        for (const std::string& step : steps) {
            std::vector<std::string> w = Words(step);
            if (w[0] == "move") {
                args.insert(args.end(), {"mousemove", std::to_string(OriginX + std::stoi(w[1])),
                                         std::to_string(OriginY + std::stoi(w[2]))});
            } else if (w[0] == "down" || w[0] == "up") {
                args.insert(args.end(), {"mouse" + w[0], w[1]});
            } else {
                args.insert(args.end(), {w[0], w[1]});
            }
            args.insert(args.end(), {"sleep", StepPause});
        }
        ASSERT_NO_FATAL_FAILURE(Xdotool(args));
    }

    // The window shows, pixel for pixel, one of the headless pictures of these positions.
    void ExpectShows(PixelPoint source, PixelPoint listener, const std::string& context) {
        std::vector<Picture> pictures = HeadlessPhasePictures(source, listener);
        SleepMs(SettleMs);
        Picture capture;
        std::string error;
        ASSERT_TRUE(CaptureWindow(Server, ProgramWindow, Scratch.Path, capture, error)) << context << ": " << error;
        ASSERT_EQ(capture.Width, SurfaceWidth) << context;
        ASSERT_EQ(capture.Height, SurfaceHeight) << context;
        EXPECT_EQ(ForeignColours(capture), "") << context << ": pixels neither black nor (168, 168, 168)";
        PictureMatch match = MatchPicture(capture, pictures);
        if (match.Equal >= 0) return;
        const std::string stem = std::string(testing::UnitTest::GetInstance()->current_test_info()->name());
        WritePpm(capture, stem + "-capture.ppm");
        WritePpm(pictures[std::size_t(match.Nearest)], stem + "-expected.ppm");
        ADD_FAILURE() << context << ": the window equals none of the " << pictures.size() << " headless pictures of "
                      << DescribePositions(source, listener) << "; the nearest, phase " << match.Nearest
                      << ", differs in " << match.Differing << " pixels, first at (" << match.FirstX << ", "
                      << match.FirstY << "); see " << stem << "-capture.ppm and " << stem << "-expected.ppm";
    }

    void ExpectRunning(const std::string& context) {
        SleepMs(SettleMs);
        ASSERT_TRUE(IsRunning(Program)) << context << ": varnotel.exe ended with "
                                        << DescribeStatus(Program.WaitStatus)
                                        << "; its standard error: " << ReadWholeFile(ErrPath());
        XWindowAttributes attributes{};
        XSync(Server.Connection, False);
        bool known = XGetWindowAttributes(Server.Connection, ProgramWindow, &attributes) != 0;
        EXPECT_TRUE(known && attributes.map_state == IsViewable) << context << ": the window is no longer shown";
    }

    std::string OutPath() const { return Scratch.Path + "/stdout"; }
    std::string ErrPath() const { return Scratch.Path + "/stderr"; }

    // Declared so that the program ends before the server, and the server before the files go.
    ScratchDirectory Scratch;
    XServer Server;
    ChildProcess Program;
    Window ProgramWindow = None;
    int OriginX = 0, OriginY = 0;
};

TEST_F(WineWindowTest, OpensTitledCentredOfFixedSizeAndShowsTheHeadlessPicture) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    Display* display = Server.Connection;

    char* name = nullptr;
    XFetchName(display, ProgramWindow, &name);
    EXPECT_STREQ(name, "VARNOTEL");
    if (name != nullptr) XFree(name);

    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(display, ProgramWindow, &attributes), 0);
    EXPECT_EQ(attributes.width, SurfaceWidth);
    EXPECT_EQ(attributes.height, SurfaceHeight);
    // The whole window, caption bar included, is centred: the surface is centred across and sits
    // below the middle by half the caption bar's height.
    EXPECT_EQ(OriginX, (ScreenWidth - SurfaceWidth) / 2) << "surface at (" << OriginX << ", " << OriginY << ")";
    EXPECT_GT(OriginY, (ScreenHeight - SurfaceHeight) / 2) << "surface at (" << OriginX << ", " << OriginY << ")";
    EXPECT_LT(OriginY, (ScreenHeight - SurfaceHeight) / 2 + 40) << "surface at (" << OriginX << ", " << OriginY << ")";

    XSizeHints hints{};
    long supplied = 0;
    ASSERT_NE(XGetWMNormalHints(display, ProgramWindow, &hints, &supplied), 0) << "no WM_NORMAL_HINTS";
    ASSERT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize)) << "size hint flags " << hints.flags;
    EXPECT_EQ(hints.min_width, SurfaceWidth);
    EXPECT_EQ(hints.max_width, SurfaceWidth);
    EXPECT_EQ(hints.min_height, SurfaceHeight);
    EXPECT_EQ(hints.max_height, SurfaceHeight);

    ExpectShows({false, 0, 0}, {false, 0, 0}, "at start");
}

// Run one after another in one program: each case starts where the one before left the points.
struct MouseCase {
    const char* Name;
    std::vector<std::string> Steps;
    PixelPoint Source, Listener;  ///< where the points stand afterwards
};

TEST_F(WineWindowTest, ButtonsAndShiftMoveThePointsAsInTheHeadlessPictures) {
    const MouseCase cases[] = {
        {"left drag moves the source",
         {"move 100 100", "down 1", "move 200 150", "up 1"},
         {true, 200, 150},
         {false, 0, 0}},
        {"right drag moves the listener",
         {"move 500 300", "down 3", "move 600 450", "up 3"},
         {true, 200, 150},
         {true, 600, 450}},
        {"motion with Shift held moves the listener",
         {"keydown shift", "move 500 100", "keyup shift", "move 650 520"},
         {true, 200, 150},
         {true, 500, 100}},
        {"Shift pressed without motion moves the listener to the pointer",
         {"move 320 240", "keydown shift", "keyup shift", "move 90 90"},
         {true, 200, 150},
         {true, 320, 240}},
        {"left drag with Shift held moves the listener, not the source",
         {"keydown shift", "move 120 80", "down 1", "move 130 90", "up 1", "keyup shift"},
         {true, 200, 150},
         {true, 130, 90}},
    };
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    for (const MouseCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(Drive(c.Steps));
        ExpectShows(c.Source, c.Listener, std::string(c.Name) + " (" + Join(c.Steps) + ")");
    }
}

TEST_F(WineWindowTest, CloseRequestAndArrowKeysLeaveItRunningAndEscEndsItQuietly) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    SendCloseRequest(Server.Connection, ProgramWindow);
    ASSERT_NO_FATAL_FAILURE(ExpectRunning("after a close request"));
    for (const char* key : {"Right", "alt+F4", "F1", "a", "alt+x", "Return"}) {
        ASSERT_NO_FATAL_FAILURE(Xdotool({"key", key}));
        ASSERT_NO_FATAL_FAILURE(ExpectRunning(std::string("after the key ") + key));
    }
    ExpectShows({false, 0, 0}, {false, 0, 0}, "after the close request and the keys");
    ASSERT_NO_FATAL_FAILURE(Xdotool({"key", "Escape"}));
    ASSERT_TRUE(WaitForExit(Program, ExitMs)) << "varnotel.exe still runs " << ExitMs << " ms after Esc";
    EXPECT_TRUE(WIFEXITED(Program.WaitStatus) && WEXITSTATUS(Program.WaitStatus) == 0)
        << "varnotel.exe ended with " << DescribeStatus(Program.WaitStatus);
    EXPECT_EQ(ReadWholeFile(OutPath()), "") << "standard output";
    EXPECT_EQ(ReadWholeFile(ErrPath()), "") << "standard error";
}

}  // namespace
