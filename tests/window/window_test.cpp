// End-to-end tests: the real varnotel in a private Xvfb, driven by xdotool, captured with xwd and
// compared pixel for pixel with the headless backend's pictures of the same positions.
#include "program_window.h"

#include "platform/platform.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>

namespace {

/// Wait for a window manager to finish placing a frame it has just drawn, milliseconds.
constexpr int FrameSettleMs = 300;

using WindowTest = ProgramWindowTest;

// The icon in a PNG as _NET_WM_ICON gives it: width, height, then 0xAARRGGBB row by row.
std::vector<unsigned long> IconProperty(const char* path, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        error = image.message;
        return {};
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        error = image.message;
        return {};
    }
    std::vector<unsigned long> property{image.width, image.height};
    for (std::size_t k = 0; k + 3 < rgba.size(); k += 4)
        property.push_back(static_cast<unsigned long>(rgba[k + 3]) << 24 | rgba[k] << 16 | rgba[k + 1] << 8 | rgba[k + 2]);
    return property;
}

TEST_F(WindowTest, OpensTitledCentredAndOfFixedSize) {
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
    EXPECT_EQ(OriginX, (ScreenWidth - SurfaceWidth) / 2) << "surface at (" << OriginX << ", " << OriginY << ")";
    EXPECT_EQ(OriginY, (ScreenHeight - SurfaceHeight) / 2) << "surface at (" << OriginX << ", " << OriginY << ")";

    // No sizing: the window tells the window manager a minimum and a maximum size, both the surface's.
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_NE(XGetWMNormalHints(display, ProgramWindow, &hints, &supplied), 0) << "no WM_NORMAL_HINTS";
    ASSERT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize)) << "size hint flags " << hints.flags;
    EXPECT_EQ(hints.min_width, SurfaceWidth);
    EXPECT_EQ(hints.min_height, SurfaceHeight);
    EXPECT_EQ(hints.max_width, SurfaceWidth);
    EXPECT_EQ(hints.max_height, SurfaceHeight);

    // A close box that asks rather than destroys: the window takes part in WM_DELETE_WINDOW.
    std::vector<std::string> protocols = AtomListProperty(display, ProgramWindow, "WM_PROTOCOLS");
    EXPECT_NE(std::find(protocols.begin(), protocols.end(), "WM_DELETE_WINDOW"), protocols.end())
        << "WM_PROTOCOLS: " << Join(protocols);

    // The taskbar's icon: _NET_WM_ICON holds the program's own, pixel for pixel as the package installs it.
    std::string error;
    const std::vector<unsigned long> expected = IconProperty(VARNOTEL_ICON_PNG, error);
    ASSERT_EQ(error, "") << VARNOTEL_ICON_PNG;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(display, ProgramWindow, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 16,
                                 False, XA_CARDINAL, &type, &format, &count, &after, &data),
              Success);
    // Xlib hands 32-bit properties over as longs, sign-extended.
    std::vector<unsigned long> icon;
    for (unsigned long k = 0; data != nullptr && format == 32 && k < count; ++k)
        icon.push_back(reinterpret_cast<unsigned long*>(data)[k] & 0xffffffffUL);
    if (data != nullptr) XFree(data);
    ASSERT_GE(icon.size(), 2u) << "_NET_WM_ICON is not set";
    EXPECT_EQ(icon[0], expected[0]) << "icon width";
    EXPECT_EQ(icon[1], expected[1]) << "icon height";
    ASSERT_EQ(icon.size(), expected.size()) << "_NET_WM_ICON holds " << icon.size() << " numbers";
    const auto differs = std::mismatch(icon.begin(), icon.end(), expected.begin());
    EXPECT_TRUE(differs.first == icon.end()) << "icon pixel " << (differs.first - icon.begin() - 2) << ": 0x" << std::hex
                                             << *differs.first << ", expected 0x" << *differs.second;
}

// Also the smoke test of a build for another processor, run under its emulator.
TEST_F(WindowTest, ShowsTheHeadlessPictureOfTheDefaultPositionsAndEscEndsIt) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ExpectShows({false, 0, 0}, {false, 0, 0}, "at start");
    ASSERT_NO_FATAL_FAILURE(Xdotool({"key", "Escape"}));
    ExpectEndsCleanly("after Esc");
}

TEST_F(WindowTest, MouseMovesThePointsAsInTheHeadlessPictures) {
    const std::vector<MouseCase> cases = {
        {"left drag moves the source",
         {"move 100 100", "down 1", "move 200 150", "up 1"},
         {true, 200, 150},
         {false, 0, 0}},
        {"right drag moves the listener",
         {"move 500 300", "down 3", "move 600 450", "up 3"},
         {true, 200, 150},
         {true, 600, 450}},
        {"middle drag moves the listener",
         {"move 400 420", "down 2", "move 380 470", "up 2"},
         {true, 200, 150},
         {true, 380, 470}},
        {"motion with Shift held moves the listener",
         {"keydown shift", "move 500 100", "keyup shift", "move 650 520"},
         {true, 200, 150},
         {true, 500, 100}},
        {"motion with Ctrl held moves the listener",
         {"keydown ctrl", "move 250 400", "keyup ctrl", "move 40 40"},
         {true, 200, 150},
         {true, 250, 400}},
        {"left drag with Shift held moves the listener, not the source",
         {"keydown shift", "move 120 80", "down 1", "move 130 90", "up 1", "keyup shift"},
         {true, 200, 150},
         {true, 130, 90}},
        {"a drag out of the window leaves the source at the last point inside",
         {"move 300 200", "down 1", "move 350 250", "move 900 250", "move 950 -50", "up 1", "move 100 500"},
         {true, 350, 250},
         {true, 130, 90}},
        {"Shift motion out of the window leaves the listener at the last point inside",
         {"keydown shift", "move 450 120", "move 850 120", "keyup shift", "move 420 560"},
         {true, 350, 250},
         {true, 450, 120}},
        {"a left click quicker than a frame moves the source", {"move 200 400", "click 1"}, {true, 200, 400},
         {true, 450, 120}},
        {"a right click quicker than a frame moves the listener", {"move 610 90", "click 3"}, {true, 200, 400},
         {true, 610, 90}},
    };
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    RunMouseCases(cases);
}

TEST_F(WindowTest, CloseRequestAndOtherKeysLeaveItRunningAndEscEndsIt) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    SendCloseRequest(Server.Connection, ProgramWindow);
    ASSERT_NO_FATAL_FAILURE(ExpectRunning("after a close request"));
    // Without a window manager Alt+F4 reaches the program as keys; it gives the close request's pair.
    for (const char* key : {"Right", "alt+F4", "F1", "a", "KP_1", "ctrl+a", "alt+x", "Return", "shift"}) {
        ASSERT_NO_FATAL_FAILURE(Xdotool({"key", key}));
        ASSERT_NO_FATAL_FAILURE(ExpectRunning(std::string("after the key ") + key));
    }
    ExpectShows({false, 0, 0}, {false, 0, 0}, "after the close request and the keys");
    // Keys typed faster than the frames wait in the queue: Esc behind two others still ends it.
    ASSERT_NO_FATAL_FAILURE(Xdotool({"key", "Left", "b", "Escape"}));
    ExpectEndsCleanly("after Left, b, Esc");
}

TEST_F(WindowTest, CtrlLeftBracketEndsItAsEscDoes) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(Xdotool({"key", "ctrl+bracketleft"}));
    ExpectEndsCleanly("after Ctrl+[");
}

// SDL must not turn Ctrl+C in the terminal into a quit event that nobody reads.
TEST_F(WindowTest, InterruptEndsItAsAnyConsoleProgram) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    kill(Program.Pid, SIGINT);
    ASSERT_TRUE(WaitForExit(Program, ExitMs)) << "varnotel still runs " << ExitMs << " ms after SIGINT";
    EXPECT_TRUE(WIFSIGNALED(Program.WaitStatus) && WTERMSIG(Program.WaitStatus) == SIGINT)
        << "varnotel ended with " << DescribeStatus(Program.WaitStatus) << ", expected signal " << SIGINT;
}

// The point of a frame's close box, from its extents: the last button of the title bar, at its right end.
void CloseBoxPoint(Display* display, Window client, int& x, int& y, std::string& extents) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long left = 0, right = 0, top = 0;
    if (XGetWindowProperty(display, client, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (count == 4) {
            const auto* values = reinterpret_cast<const long*>(data);
            left = values[0];
            right = values[1];
            top = values[2];
        }
        XFree(data);
    }
    extents = std::to_string(left) + ", " + std::to_string(right) + ", " + std::to_string(top);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, client, &attributes);
    int clientX = 0, clientY = 0;
    WindowOrigin(display, client, clientX, clientY);
    x = clientX + attributes.width + static_cast<int>(right) - 1 - static_cast<int>(top) / 2;
    y = clientY - static_cast<int>(top) / 2;
}

bool HasFrameExtents(Display* display, Window client) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XSync(display, False);
    if (XGetWindowProperty(display, client, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) != Success ||
        data == nullptr)
        return false;
    XFree(data);
    return count == 4;
}

bool WaitForFrame(Display* display, Window client) {
    for (int waited = 0; waited < ManagerStartMs; waited += 20) {
        if (HasFrameExtents(display, client)) return true;
        SleepMs(20);
    }
    return false;
}

TEST_F(WindowTest, UnderAWindowManagerTheCloseBoxAndAltF4LeaveItRunning) {
    Display* display = Server.Connection;
    // First a window of our own with the same size hints, to prove where this theme puts the close box:
    // a click there must bring its close request. It is shown before openbox starts, which takes
    // it over as it starts, so that its frame also tells that openbox is ready.
    Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, SurfaceWidth, SurfaceHeight, 0, 0, 0);
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = SurfaceWidth;
    hints.min_height = hints.max_height = SurfaceHeight;
    XSetWMNormalHints(display, probe, &hints);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, probe, &deleteWindow, 1);
    XStoreName(display, probe, "probe");
    XMapWindow(display, probe);
    XSync(display, False);

    std::string error;
    ASSERT_TRUE(std::string(VARNOTEL_OPENBOX).find("NOTFOUND") == std::string::npos) << "openbox was not found";
    ASSERT_TRUE(Spawn(WindowManager, {VARNOTEL_OPENBOX, "--sm-disable"},
                      ChildEnvironment({"DISPLAY=" + Server.Name, "HOME=" + Scratch.Path}), "", "", error))
        << error;
    ASSERT_TRUE(WaitForFrame(display, probe)) << "openbox framed no probe window within " << ManagerStartMs << " ms";
    SleepMs(FrameSettleMs);
    int closeX = 0, closeY = 0;
    std::string extents;
    CloseBoxPoint(display, probe, closeX, closeY, extents);
    ASSERT_NO_FATAL_FAILURE(Xdotool({"mousemove", std::to_string(closeX), std::to_string(closeY), "click", "1"}));
    bool asked = false;
    for (int waited = 0; waited < ManagerStartMs && !asked; waited += 20) {
        XEvent event;
        while (!asked && XCheckTypedWindowEvent(display, probe, ClientMessage, &event))
            asked = static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow;
        if (!asked) SleepMs(20);
    }
    ASSERT_TRUE(asked) << "a click at (" << closeX << ", " << closeY << "), frame extents left, right, top " << extents
                       << ", brought the probe window no close request: that is not the close box";
    XDestroyWindow(display, probe);
    XSync(display, False);

    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(WaitForFrame(display, ProgramWindow)) << "openbox framed no varnotel window";
    SleepMs(FrameSettleMs);
    // A close box and a minimise box, no sizing and no maximising.
    std::vector<std::string> actions = AtomListProperty(display, ProgramWindow, "_NET_WM_ALLOWED_ACTIONS");
    auto allowed = [&](const char* action) {
        return std::find(actions.begin(), actions.end(), action) != actions.end();
    };
    EXPECT_TRUE(allowed("_NET_WM_ACTION_CLOSE")) << Join(actions);
    EXPECT_TRUE(allowed("_NET_WM_ACTION_MINIMIZE")) << Join(actions);
    EXPECT_FALSE(allowed("_NET_WM_ACTION_RESIZE")) << Join(actions);
    EXPECT_FALSE(allowed("_NET_WM_ACTION_MAXIMIZE_HORZ") || allowed("_NET_WM_ACTION_MAXIMIZE_VERT")) << Join(actions);

    CloseBoxPoint(display, ProgramWindow, closeX, closeY, extents);
    ASSERT_NO_FATAL_FAILURE(Xdotool({"mousemove", std::to_string(closeX), std::to_string(closeY), "click", "1"}));
    ASSERT_NO_FATAL_FAILURE(ExpectRunning("after a click on the close box"));
    // With a window manager Alt+F4 is its key: it arrives as a close request.
    ASSERT_NO_FATAL_FAILURE(Xdotool({"windowactivate", "--sync", std::to_string(ProgramWindow)}));
    ASSERT_NO_FATAL_FAILURE(Xdotool({"key", "alt+F4"}));
    ASSERT_NO_FATAL_FAILURE(ExpectRunning("after Alt+F4"));
    ASSERT_NO_FATAL_FAILURE(Xdotool({"key", "Escape"}));
    ExpectEndsCleanly("after Esc under a window manager");
}

// When the window cannot open, the program says why in one line and ends with exit code 1.
struct NoWindowCase {
    const char* Name;
    std::vector<std::string> Environment;
    int ScreenWidth, ScreenHeight;  ///< a server of that size, or none when 0
    int Depth = 24;                 ///< bits a pixel of that server's screen
};

TEST(NoWindow, PrintsOneLineAndExitsWithOne) {
    const NoWindowCase cases[] = {
        {"no display", {}, 0, 0},
        {"only SDL's dummy video driver", {"SDL_VIDEODRIVER=dummy"}, 0, 0},
        {"only SDL's offscreen video driver", {"SDL_VIDEODRIVER=offscreen"}, 0, 0},
        {"a screen smaller than the window", {}, 640, 480},
        // 256 colours from a palette: SDL has no surface for it, and the window would stay black.
        {"an 8-bit display", {}, 1024, 768, 8},
    };
    const std::string prefix = "varnotel: cannot open the graphics window: ";
    for (const NoWindowCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ScratchDirectory scratch;
        ASSERT_FALSE(scratch.Path.empty());
        XServer server;
        std::vector<std::string> environment = c.Environment;
        if (c.ScreenWidth > 0) {
            std::string error;
            ASSERT_TRUE(StartXServer(server, c.ScreenWidth, c.ScreenHeight, error, c.Depth)) << error;
            environment.push_back("DISPLAY=" + server.Name);
        }
        ChildProcess program;
        std::string error;
        ASSERT_TRUE(Spawn(program, ProgramCommand(VARNOTEL_PROGRAM), ChildEnvironment(environment),
                          scratch.Path + "/stdout", scratch.Path + "/stderr", error))
            << error;
        ASSERT_TRUE(WaitForExit(program, ExitMs)) << c.Name << ": varnotel still runs " << ExitMs << " ms later";
        EXPECT_TRUE(WIFEXITED(program.WaitStatus) && WEXITSTATUS(program.WaitStatus) == 1)
            << c.Name << ": varnotel ended with " << DescribeStatus(program.WaitStatus);
        EXPECT_EQ(ReadWholeFile(scratch.Path + "/stdout"), "") << c.Name;
        std::string message = ReadWholeFile(scratch.Path + "/stderr");
        bool oneLine = message.size() > prefix.size() + 1 && message.compare(0, prefix.size(), prefix) == 0 &&
                       message.find('\n') == message.size() - 1;
        EXPECT_TRUE(oneLine) << c.Name << ": expected one line \"" << prefix << "<reason>\", got \"" << message << "\"";
    }
}

}  // namespace
