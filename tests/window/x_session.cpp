// A private X server for end-to-end tests: child processes, Xvfb, xdotool, xwd captures and window lookups.
#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Starts programs as children of the test, gives them a private X display, and reads back what
// they draw and how they end. StartXServer comes first: it fills in the display name that the
// tools get as DISPLAY and the connection that the window lookups use. Each process goes through
// Spawn, and WaitForExit or EndChild collects its status once, with Reaped marking that this is
// done. A window is found by the process id it carries, and its capture passes through an xwd file
// into a Picture of 0xRRGGBB pixels. Failures to start or run something come back as false with a
// sentence in error.
extern char** environ;

namespace {

/// How often a wait looks again, milliseconds.
constexpr int PollStepMs = 10;
/// Grace a TERM gets before KILL, milliseconds.
constexpr int TermGraceMs = 2000;
/// Longest wait for Xvfb to name its display, and for a tool to finish, milliseconds.
constexpr int XvfbStartMs = 20000;
constexpr int ToolRunMs = 30000;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A window may vanish between finding it and asking about it; the test looks again rather than dying.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// An empty path, or one holding the NOTFOUND that CMake's find_program leaves, counts as missing,
// so the test fails with the tool's name and not with an exec error. The disk is not looked at: a
// tool removed since the build was configured passes here and fails in Spawn.
bool ToolFound(const char* path, const char* name, std::string& error) {
    if (path[0] != '\0' && std::strstr(path, "NOTFOUND") == nullptr) return true;
    error = std::string(name) + " was not found when the build was configured; tools/install-deps.sh installs it";
    return false;
}

// An empty path discards the output. O_TRUNC starts the file over, so a later read sees this run's
// output alone.
int OpenOutput(const std::string& path) {
    if (path.empty()) return open("/dev/null", O_WRONLY | O_CLOEXEC);
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// Reads the most significant byte first, whatever the host's order: 00 00 00 64 gives 100. Each
// byte passes through uint8_t because a signed char of 0xFF would otherwise spread ones over the
// upper bits. The caller checks that at + 3 lies inside the string.
std::uint32_t Big32(const std::string& bytes, std::size_t at) {
    return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

std::uint16_t Big16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>((std::uint8_t(bytes[at]) << 8) | std::uint8_t(bytes[at + 1]));
}

// Counts the zero bits below the lowest set one: 0x00FF0000 gives 16. The test for zero ends the
// loop for an empty mask, which gives 0.
int LowestBit(std::uint32_t mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Decodes a ZPixmap xwd file of 32 bits per pixel. Each channel goes through the colour map xwd
// stores, so that a DirectColor window (SDL picks one when it can) reads as it is displayed.
bool DecodeXwd(const std::string& bytes, Picture& picture, std::string& error) {
    // The header's 25 fields of 4 bytes need 100 bytes. A capture file that could not be read
    // arrives as an empty string and ends at this check.
    constexpr std::size_t HeaderFields = 25, ColourEntryBytes = 12;
    if (bytes.size() < HeaderFields * 4) {
        error = "xwd file of " + std::to_string(bytes.size()) + " bytes has no header";
        return false;
    }
    std::uint32_t field[HeaderFields];
    for (std::size_t k = 0; k < HeaderFields; ++k) field[k] = Big32(bytes, 4 * k);
    const std::uint32_t headerSize = field[0], version = field[1], format = field[2], width = field[4],
                        height = field[5], byteOrder = field[7], bitsPerPixel = field[11], bytesPerLine = field[12],
                        colourCount = field[19];
    const std::uint32_t masks[3] = {field[14], field[15], field[16]};
    constexpr std::uint32_t XwdVersion = 7, ZPixmapFormat = 2;
    if (version != XwdVersion || format != ZPixmapFormat || bitsPerPixel != 32) {
        error = "xwd file version " + std::to_string(version) + ", format " + std::to_string(format) + ", " +
                std::to_string(bitsPerPixel) + " bits per pixel: expected version 7, ZPixmap, 32 bits";
        return false;
    }
    // The header's size comes from the file because the window's name follows the fixed fields.
    // With a size of 108 and 256 colours, the pixels start at 108 + 256 * 12 = 3180.
    const std::size_t coloursAt = headerSize, pixelsAt = coloursAt + std::size_t(colourCount) * ColourEntryBytes;
    if (bytes.size() < pixelsAt + std::size_t(height) * bytesPerLine) {
        error = "xwd file of " + std::to_string(bytes.size()) + " bytes is shorter than its " + std::to_string(width) +
                " x " + std::to_string(height) + " picture";
        return false;
    }
    picture.Width = static_cast<int>(width);
    picture.Height = static_cast<int>(height);
    picture.Pixels.assign(std::size_t(width) * height, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Rows lie bytesPerLine apart, not 4 * width, since a row may be padded at its end.
            std::size_t at = pixelsAt + std::size_t(y) * bytesPerLine + 4 * std::size_t(x);
            std::uint32_t value = 0;
            for (int b = 0; b < 4; ++b) {
                // Byte order 0 is least significant byte first.
                int shift = byteOrder == 0 ? 8 * b : 8 * (3 - b);
                // The bytes 10 20 30 00 (hexadecimal) give 0x00302010 in byte order 0 and
                // 0x10203000 in the other.
                value |= std::uint32_t(std::uint8_t(bytes[at + b])) << shift;
            }
            std::uint32_t rgb = 0;
            for (int c = 0; c < 3; ++c) {
                // Moves the channel's bits down to bit 0: the value 0x00302010 under the mask
                // 0x0000FF00 gives index 0x20.
                std::uint32_t index = (value & masks[c]) >> LowestBit(masks[c]);
                std::uint32_t level;
                if (index < colourCount) {
                    // Entry i holds the colour of index i in every channel: red, green, blue at 4, 6, 8.
                    level = Big16(bytes, coloursAt + index * ColourEntryBytes + 4 + 2 * std::size_t(c)) >> 8;
                } else {
                    // Past the end of the colour map the channel is scaled to 0..255 by its own
                    // largest value: index 16 of a 5-bit channel gives 16 * 255 / 31 = 131. An
                    // empty mask has top 0 and must not reach the division.
                    std::uint32_t top = masks[c] >> LowestBit(masks[c]);
                    level = top == 0 ? 0 : index * 255 / top;
                }
                rgb |= level << (16 - 8 * c);
            }
            picture.Pixels[std::size_t(y) * width + x] = rgb;
        }
    }
    return true;
}

// Searches depth first, the window itself before its children, and returns the first viewable one
// whose property names pid, or None. A window of the process that is not viewable does not end the
// search: its children and siblings are still looked at.
Window FindWindowOf(Display* display, Window window, Atom pidAtom, pid_t pid) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool owned = false;
    // A window without the property still gives Success, but with null data, so both are tested.
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        // Xlib hands over 32-bit items as an array of long, 8 bytes each on 64-bit Linux, hence
        // the read through unsigned long.
        owned = format == 32 && count == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
        XFree(data);
    }
    if (owned) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable)
            return window;
    }
    Window root, parent, *children = nullptr;
    unsigned int childCount = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &childCount) == 0) return None;
    Window found = None;
    // The loop stops at the first hit but does not return, so that the list of children is freed
    // on both outcomes.
    for (unsigned int k = 0; k < childCount && found == None; ++k)
        found = FindWindowOf(display, children[k], pidAtom, pid);
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace

// Lets callers return early, as RunXdotool does when its tool hangs, without leaving a process
// behind.
ChildProcess::~ChildProcess() { EndChild(*this); }

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
    // Only the server the test names may be reached: no Wayland, no desktop of the person running the tests.
    static const char* const Dropped[] = {
        "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=", "SDL_VIDEODRIVER=", "XAUTHORITY="};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool drop = false;
        // The prefixes include the equals sign, so DISPLAY= does not also drop a longer name that
        // starts with DISPLAY.
        for (const char* prefix : Dropped) drop = drop || std::strncmp(*entry, prefix, std::strlen(prefix)) == 0;
        if (!drop) environment.emplace_back(*entry);
    }
    // Added after the filter, so a DISPLAY given by the caller stays in.
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

// Returns true only once the new program has replaced the forked child. The pipe failPipe tells: a
// successful exec closes its write end and the parent reads 0 bytes, while a failed one sends its
// errno. execve does not search PATH, so argv[0] must be a path. The child object must not hold a
// running process, as its Pid is overwritten. A keepFd of 0 or more stays open in the new program
// under the same number.
bool Spawn(ChildProcess& child, const std::vector<std::string>& argv, const std::vector<std::string>& environment,
           const std::string& stdoutPath, const std::string& stderrPath, std::string& error, int keepFd) {
    // Built before the fork because the child must not allocate memory. The pointers borrow the
    // strings of argv and environment.
    std::vector<char*> args, env;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    int out = OpenOutput(stdoutPath), err = OpenOutput(stderrPath);
    int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int failPipe[2];
    if (out < 0 || err < 0 || in < 0 || pipe2(failPipe, O_CLOEXEC) != 0) {
        error = "cannot prepare the files of " + argv[0] + ": " + std::strerror(errno);
        return false;
    }
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec. The child dies with the test, even a crashed one.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the test died before prctl took effect, no death signal will come; the changed parent
        // id shows it, and the child leaves by itself.
        if (getppid() != parent) _exit(127);
        // dup2 clears close-on-exec on the copy, so 0, 1 and 2 survive the exec while the
        // descriptors they came from close.
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // Clears close-on-exec in the child's copy alone; the parent's descriptor keeps the flag
        // and does not leak into other children.
        if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
        execve(args[0], args.data(), env.data());
        // Saved at once, since write may change errno.
        int code = errno;
        ssize_t written = write(failPipe[1], &code, sizeof code);
        (void)written;
        _exit(127);
    }
    // The parent must give up its write end before reading, or the read below would never see the
    // end of the pipe.
    close(failPipe[1]);
    close(in);
    close(out);
    close(err);
    if (pid < 0) {
        close(failPipe[0]);
        error = std::string("fork failed: ") + std::strerror(errno);
        return false;
    }
    int code = 0;
    ssize_t got = read(failPipe[0], &code, sizeof code);
    close(failPipe[0]);
    child.Pid = pid;
    child.Reaped = false;
    if (got == static_cast<ssize_t>(sizeof code)) {
        // The child is already on its way to _exit(127); waiting here reaps it, so the caller has
        // nothing left to end.
        WaitForExit(child, ToolRunMs);
        error = "cannot run " + argv[0] + ": " + std::strerror(code);
        return false;
    }
    return true;
}

// Returns true when the child has ended or was never started, false when it still runs. True says
// nothing of success: the caller must look at WaitStatus. The time is counted in sleeps: 25 ms
// means looks at 0, 10, 20 and 30, and 0 ms means one look without sleeping.
bool WaitForExit(ChildProcess& child, int timeoutMs) {
    if (child.Pid <= 0 || child.Reaped) return true;
    for (int waited = 0;; waited += PollStepMs) {
        pid_t done = waitpid(child.Pid, &child.WaitStatus, WNOHANG);
        if (done == child.Pid || (done < 0 && errno != EINTR)) {
            // A child that cannot be waited for has no status: never let it read as a clean exit.
            if (done < 0) child.WaitStatus = UnknownWaitStatus;
            // The system may give a reaped pid to another process; this flag keeps EndChild from
            // signalling it.
            child.Reaped = true;
            return true;
        }
        if (waited >= timeoutMs) return false;
        SleepMs(PollStepMs);
    }
}

// Not a mere query: a child found to have ended is reaped here and its WaitStatus filled in.
bool IsRunning(ChildProcess& child) { return !WaitForExit(child, 0); }

// Asks with TERM, then forces with KILL after the grace. Calling it again, or for a child never
// started, does nothing.
void EndChild(ChildProcess& child) {
    if (child.Pid <= 0 || child.Reaped) return;
    kill(child.Pid, SIGTERM);
    if (WaitForExit(child, TermGraceMs)) return;
    kill(child.Pid, SIGKILL);
    pid_t done;
    // KILL cannot be caught, so this wait may block; it is repeated only when a signal interrupts
    // it.
    while ((done = waitpid(child.Pid, &child.WaitStatus, 0)) < 0 && errno == EINTR) {}
    if (done < 0) child.WaitStatus = UnknownWaitStatus;
    child.Reaped = true;
}

std::string DescribeStatus(int status) {
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

// The connection closes before the members are destroyed, so Xvfb, held in Process, is ended after
// its client has left.
XServer::~XServer() {
    if (Connection != nullptr) XCloseDisplay(Connection);
}

bool StartXServer(XServer& server, int width, int height, std::string& error, int depth) {
    if (!ToolFound(VARNOTEL_XVFB, "Xvfb", error)) return false;
    int numberPipe[2];
    if (pipe2(numberPipe, O_CLOEXEC) != 0) {
        error = std::string("pipe failed: ") + std::strerror(errno);
        return false;
    }
    // Depth 24 unless asked: at 16 bits the grey of the dots would come back altered. -displayfd picks a free number.
    std::vector<std::string> argv = {
        VARNOTEL_XVFB, "-displayfd", std::to_string(numberPipe[1]),
        "-screen",     "0",          std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth),
        "-nolisten",   "tcp",        "-noreset"};
    // The number in -displayfd is that of this pipe's write end, so the same descriptor is passed
    // as keepFd to stay open in Xvfb.
    bool started = Spawn(server.Process, argv, ChildEnvironment({}), "", "", error, numberPipe[1]);
    // With the parent's copy closed, an Xvfb that dies early ends the pipe, and the loop breaks
    // instead of waiting out its time.
    close(numberPipe[1]);
    std::string number;
    // The number may arrive in pieces, so reading goes on until its newline. Each round counts as
    // 100 ms, which makes 200 rounds at most.
    for (int waited = 0; started && waited < XvfbStartMs && number.find('\n') == std::string::npos;) {
        pollfd ready{numberPipe[0], POLLIN, 0};
        int polled = poll(&ready, 1, PollStepMs * 10);
        waited += PollStepMs * 10;
        if (polled <= 0) continue;
        char buffer[32];
        ssize_t got = read(numberPipe[0], buffer, sizeof buffer);
        if (got <= 0) break;
        number.append(buffer, static_cast<std::size_t>(got));
    }
    close(numberPipe[0]);
    if (!started) return false;
    if (number.find('\n') == std::string::npos) {
        error = "Xvfb did not name its display within " + std::to_string(XvfbStartMs) + " ms";
        return false;
    }
    // The line "99" becomes the display name ":99".
    server.Name = ":" + number.substr(0, number.find('\n'));
    // Holds for the whole process. Xlib's default handler would exit the test on the first request
    // for a vanished window.
    XSetErrorHandler(IgnoreXError);
    server.Connection = XOpenDisplay(server.Name.c_str());
    if (server.Connection == nullptr) {
        error = "cannot connect to Xvfb on " + server.Name;
        return false;
    }
    return true;
}

// The arguments go to a single xdotool run, so several steps can be chained in one call. True
// means that xdotool ended with 0, not that the program under test has already handled the events.
bool RunXdotool(const XServer& server, const std::vector<std::string>& args, std::string& error) {
    if (!ToolFound(VARNOTEL_XDOTOOL, "xdotool", error)) return false;
    std::vector<std::string> argv = {VARNOTEL_XDOTOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess tool;
    if (!Spawn(tool, argv, ChildEnvironment({"DISPLAY=" + server.Name}), "", "", error)) return false;
    std::string command = "xdotool";
    for (const std::string& a : args) command += " " + a;
    if (!WaitForExit(tool, ToolRunMs)) {
        error = command + " did not finish";
        return false;
    }
    if (!WIFEXITED(tool.WaitStatus) || WEXITSTATUS(tool.WaitStatus) != 0) {
        error = command + " ended with " + DescribeStatus(tool.WaitStatus);
        return false;
    }
    return true;
}

bool CaptureWindow(const XServer& server, Window window, const std::string& dir, Picture& picture, std::string& error) {
    if (!ToolFound(VARNOTEL_XWD, "xwd", error)) return false;
    const std::string path = dir + "/capture.xwd";
    ChildProcess tool;
    std::vector<std::string> argv = {VARNOTEL_XWD, "-silent", "-id", std::to_string(window), "-out", path};
    if (!Spawn(tool, argv, ChildEnvironment({"DISPLAY=" + server.Name}), "", "", error)) return false;
    // Checked before decoding because the file's name is the same for each capture: after a failed
    // run an earlier picture could still be there and pass for the new one.
    if (!WaitForExit(tool, ToolRunMs) || !WIFEXITED(tool.WaitStatus) || WEXITSTATUS(tool.WaitStatus) != 0) {
        error = "xwd -id " + std::to_string(window) + " failed: " + DescribeStatus(tool.WaitStatus);
        return false;
    }
    return DecodeXwd(ReadWholeFile(path), picture, error);
}

bool WritePpm(const Picture& picture, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << picture.Width << " " << picture.Height << "\n255\n";
    for (std::uint32_t rgb : picture.Pixels) {
        // Splits 0x102030 into the bytes 10 20 30, the red, green, blue order of a binary PPM.
        const char bytes[3] = {char(rgb >> 16 & 0xFF), char(rgb >> 8 & 0xFF), char(rgb & 0xFF)};
        out.write(bytes, 3);
    }
    return bool(out);
}

// Looks before it sleeps, so a window already there is returned at once and a timeout of 0 still
// gives one look. Only the sleeps are counted; the searches add to the wait.
Window WaitForWindowOf(Display* display, pid_t pid, int timeoutMs) {
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    for (int waited = 0; waited <= timeoutMs; waited += PollStepMs) {
        XSync(display, False);
        Window found = FindWindowOf(display, DefaultRootWindow(display), pidAtom, pid);
        if (found != None) return found;
        SleepMs(PollStepMs);
    }
    return None;
}

namespace {

const char* MapStateName(int state) {
    return state == IsViewable ? "viewable" : state == IsUnviewable ? "mapped under an unmapped parent" : "unmapped";
}

// Walks the same tree as FindWindowOf but keeps going and takes windows in any map state, since it
// explains why none was viewable. Text grows like "4194305 mapped under an unmapped parent, in
// 2097160 unmapped", with "; " between windows.
void DescribeWindowsBelow(Display* display, Window window, Atom pidAtom, pid_t pid, std::string& text) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        if (format == 32 && count == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
            // Zeroed because the window may vanish before the call: the state then reads as 0,
            // which is unmapped.
            XWindowAttributes attributes{};
            XGetWindowAttributes(display, window, &attributes);
            text += (text.empty() ? "" : "; ") + std::to_string(window) + " " + MapStateName(attributes.map_state);
            // Up to the root: which ancestor keeps it from being seen.
            for (Window at = window;;) {
                Window root, parent, *children = nullptr;
                unsigned int childCount = 0;
                if (XQueryTree(display, at, &root, &parent, &children, &childCount) == 0) break;
                // Only the parent is wanted here, but Xlib allocates the list of children all the
                // same.
                if (children != nullptr) XFree(children);
                if (parent == None || parent == root) break;
                XWindowAttributes up{};
                XGetWindowAttributes(display, parent, &up);
                text += ", in " + std::to_string(parent) + " " + MapStateName(up.map_state);
                at = parent;
            }
        }
        XFree(data);
    }
    Window root, parent, *children = nullptr;
    unsigned int childCount = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &childCount) == 0) return;
    for (unsigned int k = 0; k < childCount; ++k) DescribeWindowsBelow(display, children[k], pidAtom, pid, text);
    if (children != nullptr) XFree(children);
}

}  // namespace

std::string DescribeWindowsOf(Display* display, pid_t pid) {
    XSync(display, False);
    std::string text;
    DescribeWindowsBelow(display, DefaultRootWindow(display), XInternAtom(display, "_NET_WM_PID", False), pid, text);
    return text.empty() ? "none" : text;
}

// Translates the window's own corner (0, 0) to root coordinates, so a frame around it is not
// counted in. The preset -1, -1 remains when the request fails.
void WindowOrigin(Display* display, Window window, int& x, int& y) {
    Window child;
    x = y = -1;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
}

// Gives the names of at most 1024 atoms. A property that is absent or of another type gives an
// empty list, as does a vanished window.
std::vector<std::string> AtomListProperty(Display* display, Window window, const char* property) {
    std::vector<std::string> names;
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1024, False, XA_ATOM, &type,
                           &format, &count, &after, &data) != Success ||
        data == nullptr)
        return names;
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long k = 0; k < count; ++k) {
        char* name = XGetAtomName(display, atoms[k]);
        if (name != nullptr) {
            names.emplace_back(name);
            XFree(name);
        }
    }
    XFree(data);
    return names;
}

// Sends the message a window manager sends for its close button. It is a request the program may
// ignore. With an empty event mask the server delivers it to the client that created the window.
void SendCloseRequest(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

ScratchDirectory::ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnotel-window-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place. On failure Path stays empty, which is
    // what the destructor tests.
    if (mkdtemp(pattern.data()) != nullptr) Path = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    // The overload with an error code reports a failure there instead of throwing out of the
    // destructor.
    if (!Path.empty()) std::filesystem::remove_all(Path, ignored);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// The result serves as argv for Spawn: when the build names an emulator, that is the program
// executed and the tested one becomes its first argument.
std::vector<std::string> ProgramCommand(const std::string& program) {
    if (const std::string emulator = VARNOTEL_TARGET_EMULATOR; !emulator.empty()) return {emulator, program};
    return {program};
}
