// End-to-end tests of varnotel.exe, the Windows build, under Wine in a private Xvfb: driven by xdotool,
// captured with xwd and compared pixel for pixel with the headless backend's pictures.
#include "program_window.h"

#include "platform/platform.h"

#include <X11/Xutil.h>

#include <cctype>
#include <cstdlib>

#include "varnotel_version.h"

namespace {

/// Longest wait for a Wine tool, such as the start of Wine's session, milliseconds.
constexpr int SessionStartMs = 60000;

class WineWindowTest : public ProgramWindowTest {
protected:
    WineWindowTest() {
        ProgramName = "varnotel.exe";
        WindowWaitMs = 30000;
        ExitWaitMs = 15000;
        StillRunningWaitMs = 500;
        // Wine passes each event on through its own server, and modifier state seen after the whole
        // batch would mix the steps.
        StepPause = "0.4";
    }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ProgramWindowTest::SetUp());
        // A Wine session belongs to the display it started on: each test starts its own, quietly,
        // before the program, so that the helpers hold no output of the program's.
        ASSERT_NO_FATAL_FAILURE(RunWine({VARNOTEL_WINESERVER, "-k"}));
        ASSERT_NO_FATAL_FAILURE(RunWine({VARNOTEL_WINEBOOT, "-i"}));
    }

    void TearDown() override {
        EndChild(Program);
        RunWine({VARNOTEL_WINESERVER, "-k"});
    }

    // The caller's WINEPREFIX when it gives one (a throwaway prefix of the test run), else the build's;
    // the private server as the display, or none.
    std::vector<std::string> WineEnvironment(bool withDisplay = true) const {
        const char* given = std::getenv("WINEPREFIX");
        std::vector<std::string> extra = {"WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="};
        if (withDisplay) extra.push_back("DISPLAY=" + Server.Name);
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
    void StartProgram() { StartProgramWith({VARNOTEL_WINE, VARNOTEL_WINDOWS_PROGRAM}, WineEnvironment()); }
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

TEST_F(WineWindowTest, ButtonsAndShiftMoveThePointsAsInTheHeadlessPictures) {
    const std::vector<MouseCase> cases = {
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
        {"a left click quicker than a frame moves the source", {"move 200 400", "click 1"}, {true, 200, 400},
         {true, 130, 90}},
        {"a right click quicker than a frame moves the listener", {"move 610 90", "click 3"}, {true, 200, 400},
         {true, 610, 90}},
    };
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    RunMouseCases(cases);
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
    ExpectEndsCleanly("after Esc");
}

// Without a display the Windows build says so in the Linux program's sentence, with the system's reason.
TEST_F(WineWindowTest, WithNoDisplayPrintsTheLinuxSentenceAndExitsWithOne) {
    // The session started for the test belongs to the server; this run starts its own, displayless.
    ASSERT_NO_FATAL_FAILURE(RunWine({VARNOTEL_WINESERVER, "-k"}));
    std::string error;
    ASSERT_TRUE(Spawn(Program, {VARNOTEL_WINE, VARNOTEL_WINDOWS_PROGRAM}, WineEnvironment(false), OutPath(), ErrPath(),
                      error))
        << error;
    ASSERT_TRUE(WaitForExit(Program, SessionStartMs)) << "varnotel.exe still runs " << SessionStartMs << " ms later";
    EXPECT_TRUE(WIFEXITED(Program.WaitStatus) && WEXITSTATUS(Program.WaitStatus) == 1)
        << "varnotel.exe ended with " << DescribeStatus(Program.WaitStatus);
    // The console under Wine ends its lines with \r\n.
    std::string message = ReadWholeFile(ErrPath());
    std::erase(message, '\r');
    const std::string sentence = "varnotel: cannot open the graphics window: no display is reachable (";
    // Wine may add lines of its own; the program's is one whole line, its reason in brackets.
    const std::size_t at = message.find(sentence);
    const std::size_t end = message.find('\n', at);
    const bool found = at != std::string::npos && (at == 0 || message[at - 1] == '\n') && end != std::string::npos &&
                       end > at + sentence.size() + 1 && message[end - 1] == ')';
    EXPECT_TRUE(found) << "expected a line \"" << sentence << "<the system's reason>)\", got \"" << message << "\"";
}

// varnotel.exe is a windowed program: Windows opens no console of its own beside the picture, whose
// closing would end the program. The PE header says so to Windows (subsystem 2, not 3 the console's).
TEST(WineProgram, IsAWindowedProgramWithNoConsoleOfItsOwn) {
    const std::string bytes = ReadWholeFile(VARNOTEL_WINDOWS_PROGRAM);
    ASSERT_GT(bytes.size(), 0x40u) << VARNOTEL_WINDOWS_PROGRAM;
    auto number = [&](std::size_t at, int length) {
        unsigned long value = 0;
        for (int k = length - 1; k >= 0 && at + k < bytes.size(); --k)
            value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
        return value;
    };
    // The PE signature's offset stands at 0x3c; the optional header follows the signature's 4 bytes
    // and the file header's 20, and names the subsystem at its byte 68.
    const std::size_t signature = number(0x3c, 4);
    ASSERT_EQ(bytes.compare(signature, 4, std::string("PE\0\0", 4)), 0) << "no PE signature at " << signature;
    constexpr unsigned long WindowsGui = 2, WindowsConsole = 3;
    const unsigned long subsystem = number(signature + 4 + 20 + 68, 2);
    EXPECT_EQ(subsystem, WindowsGui) << (subsystem == WindowsConsole ? "a console program" : "subsystem ") << subsystem;
}

// With no console of its own, --help, --version and a refusal still reach whatever started it: a pipe or a
// file the streams were sent to, and the console of a command prompt in a terminal (cmd under a pseudo
// terminal, as a user at a prompt has it). No display is needed for any of them.
TEST_F(WineWindowTest, HelpVersionAndRefusalsReachTheConsoleOrFileItWasStartedWith) {
    ASSERT_NO_FATAL_FAILURE(RunWine({VARNOTEL_WINESERVER, "-k"}));
    struct Case {
        const char* Name;
        std::vector<std::string> Args;
        int Exit;
        std::string Out, ErrStart;
    };
    const std::string version = "varnotel " VARNOTEL_VERSION "\n";
    const Case cases[] = {
        {"--version", {"--version"}, 0, version, ""},
        {"--help", {"--help"}, 0, "usage: varnotel [--help] [--version]\n", ""},
        {"an unknown option", {"--bogus"}, 2, "", "varnotel: unknown option \"--bogus\"\nusage: varnotel"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{VARNOTEL_WINE, VARNOTEL_WINDOWS_PROGRAM};
        argv.insert(argv.end(), c.Args.begin(), c.Args.end());
        std::string error;
        ASSERT_TRUE(Spawn(Program, argv, WineEnvironment(false), OutPath(), ErrPath(), error)) << error;
        ASSERT_TRUE(WaitForExit(Program, SessionStartMs)) << c.Name << ": still runs " << SessionStartMs << " ms later";
        EXPECT_TRUE(WIFEXITED(Program.WaitStatus) && WEXITSTATUS(Program.WaitStatus) == c.Exit)
            << c.Name << ": ended with " << DescribeStatus(Program.WaitStatus);
        std::string out = ReadWholeFile(OutPath()), err = ReadWholeFile(ErrPath());
        std::erase(out, '\r');
        std::erase(err, '\r');
        EXPECT_TRUE(c.Out.empty() ? out.empty() : out.starts_with(c.Out)) << c.Name << ": stdout \"" << out << "\"";
        EXPECT_NE(err.find(c.ErrStart), std::string::npos) << c.Name << ": stderr \"" << err << "\"";
    }
    // At a prompt: cmd in a pseudo terminal starts the program, whose line must show in that terminal.
    const std::string prompt = std::string(VARNOTEL_WINE) + " cmd /c '" + VARNOTEL_WINDOWS_PROGRAM_AT_PROMPT + "' --version";
    std::string error;
    ASSERT_TRUE(Spawn(Program, {VARNOTEL_SCRIPT, "-qec", prompt, "/dev/null"}, WineEnvironment(false), OutPath(),
                      ErrPath(), error))
        << error;
    ASSERT_TRUE(WaitForExit(Program, SessionStartMs)) << "cmd still runs " << SessionStartMs << " ms later";
    EXPECT_TRUE(WIFEXITED(Program.WaitStatus) && WEXITSTATUS(Program.WaitStatus) == 0)
        << "cmd /c varnotel.exe --version ended with " << DescribeStatus(Program.WaitStatus);
    // Wine's console draws in the terminal with escape sequences between the letters, a space as a move
    // of the cursor: only the rest is compared.
    std::string shown;
    const std::string terminal = ReadWholeFile(OutPath());
    for (std::size_t k = 0; k < terminal.size(); ++k) {
        if (terminal[k] == '\x1b') {
            while (k + 1 < terminal.size() && !std::isalpha(static_cast<unsigned char>(terminal[k + 1]))) ++k;
            ++k;
        } else if (terminal[k] != '\r' && terminal[k] != ' ') {
            shown += terminal[k];
        }
    }
    std::string expected = version;
    std::erase(expected, ' ');
    EXPECT_NE(shown.find(expected), std::string::npos) << "the terminal showed \"" << shown << "\"";
}

}  // namespace
