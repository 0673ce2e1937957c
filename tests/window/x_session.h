// A private X server for end-to-end tests: child processes, Xvfb, xdotool, xwd captures and window lookups.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

/// A child process; ended (TERM, then KILL) and reaped when the object goes, whatever the test did.
/// A wait status that is neither an exit nor a signal: the child could not be waited for.
inline constexpr int UnknownWaitStatus = -1;

struct ChildProcess {
    pid_t Pid = -1;
    bool Reaped = false;
    int WaitStatus = 0;  ///< wait status once reaped; UnknownWaitStatus when it could not be had

    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();
};

/// The environment of this process without any display or video driver choice, plus `extra` ("NAME=value").
/// The command that starts one of this project's programs: the program itself, or the emulator
/// followed by it when the tests run under one.
std::vector<std::string> ProgramCommand(const std::string& program);
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra);

/// Starts `argv` with `environment`; standard output and error go to the files named (empty: /dev/null).
/// `keepFd` stays open in the child. Returns false with `error` set when the program cannot start.
bool Spawn(ChildProcess& child, const std::vector<std::string>& argv, const std::vector<std::string>& environment,
           const std::string& stdoutPath, const std::string& stderrPath, std::string& error, int keepFd = -1);
/// Waits up to `timeoutMs` for the child to end; true when it has.
bool WaitForExit(ChildProcess& child, int timeoutMs);
bool IsRunning(ChildProcess& child);
/// TERM, a short grace, then KILL; reaps the child.
void EndChild(ChildProcess& child);
/// A readable account of a wait status: "exit code 1", "signal 9".
std::string DescribeStatus(int status);

/// An Xvfb server on a free display number, and a connection of the test to it.
struct XServer {
    ChildProcess Process;
    std::string Name;  ///< ":N"
    Display* Connection = nullptr;

    XServer() = default;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer();
};

/// Starts the server with a screen of that size and depth in bits a pixel.
bool StartXServer(XServer& server, int width, int height, std::string& error, int depth = 24);

/// Runs xdotool with `args` on the server and waits for it; false with `error` set when it fails.
bool RunXdotool(const XServer& server, const std::vector<std::string>& args, std::string& error);

/// A captured picture: 0xRRGGBB pixels, row by row.
struct Picture {
    int Width = 0, Height = 0;
    std::vector<std::uint32_t> Pixels;
};

/// Writes `picture` as a binary PPM, for a look at a failed capture.
bool WritePpm(const Picture& picture, const std::string& path);

/// Captures `window` with xwd into `dir` and decodes the result.
bool CaptureWindow(const XServer& server, Window window, const std::string& dir, Picture& picture, std::string& error);

/// The viewable window whose _NET_WM_PID is `pid`, waited for up to `timeoutMs`; None if it never shows.
Window WaitForWindowOf(Display* display, pid_t pid, int timeoutMs);
/// Every window that names `pid` as its owner, with its map state and its ancestors', for a failure
/// message: "none" when there is none.
std::string DescribeWindowsOf(Display* display, pid_t pid);
/// Top-left pixel of `window`'s drawing surface in root coordinates.
void WindowOrigin(Display* display, Window window, int& x, int& y);
/// The atoms held by an ATOM-list property of `window`, by name.
std::vector<std::string> AtomListProperty(Display* display, Window window, const char* property);
/// Sends the close request a window manager sends for the close box: WM_PROTOCOLS / WM_DELETE_WINDOW.
void SendCloseRequest(Display* display, Window window);

/// A fresh directory for one test's files, removed with its contents when the object goes.
struct ScratchDirectory {
    std::string Path;
    ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    ~ScratchDirectory();
};

/// Whole contents of a file, or "" when it cannot be read.
std::string ReadWholeFile(const std::string& path);
