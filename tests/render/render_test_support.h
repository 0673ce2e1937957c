// Running varnotel-render as a separate process, scratch folders, and decoding its PNG and GIF files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

/// What one run of the program left: exit code (negative: killed by that signal) and both streams.
struct ToolRun {
    int Exit = 0;
    std::string Out, Err;
};

/// What a run's own process changes before the program starts, as a shell, nohup or a login would.
struct ChildSetup {
    std::vector<int> Ignored;      ///< signals set to be ignored, as nohup and a background job leave them
    long long FileSizeLimit = -1;  ///< bytes any one file may grow to (ulimit -f), -1 for no limit
    int Umask = -1;                ///< the process's umask, -1 to keep the tester's
    int User = -1;                 ///< user and group id to run as (needs root), -1 to stay the tester
    bool StdoutPipe = false;       ///< standard output a pipe the tester reads, in place of a file
    int CpuSeconds = -1;           ///< processor seconds before SIGXCPU ends the run (ulimit -t), -1 for no limit
};

/// Runs varnotel-render with `args`, standard input empty; standard output goes to `stdoutPath`
/// when given (then Out stays empty), to a scratch file or a pipe otherwise.
ToolRun RunRenderTool(const std::vector<std::string>& args, const std::string& stdoutPath = "",
                      const ChildSetup& setup = {});

/// Starts varnotel-render with `args` and returns at once with its process id; streams go to /dev/null.
int StartRenderTool(const std::vector<std::string>& args, const ChildSetup& setup = {});
/// Waits for a started run to end: its exit code, or minus the signal that ended it.
int WaitForRenderTool(int pid);
/// As WaitForRenderTool, but a run still going after `seconds` is killed and reported as RunHung.
int WaitForRenderToolWithin(int pid, int seconds);
inline constexpr int RunHung = 1000;

/// The arguments as a shell would show them, for failure messages.
std::string ShowArgs(const std::vector<std::string>& args);

/// A fresh folder under the system's temporary folder, removed with everything in it at the end of scope.
struct ScratchFolder {
    std::filesystem::path Path;
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    /// Path of a file in the folder, as a string.
    std::string operator/(const std::string& name) const { return (Path / name).string(); }
    /// The names in the folder, sorted.
    std::vector<std::string> Names() const;
};

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

/// A decoded picture, 0xRRGGBB row by row.
struct Picture {
    int Width = 0, Height = 0;
    std::vector<std::uint32_t> Pixels;
    bool operator==(const Picture&) const = default;
};

/// "" when two pictures are the same, else their sizes or how many pixels differ and the first of them.
std::string PictureDifference(const Picture& actual, const Picture& expected);
/// "" when two byte strings are the same, else their sizes and the first byte that differs.
std::string BytesDifference(const std::string& actual, const std::string& expected);

/// Decodes with libpng; an empty picture and `error` set when the file is not a PNG it reads.
Picture DecodePng(const std::string& path, std::string& error);

/// A decoded GIF: screen size, frames with their delays, and whether it asks to loop forever.
struct DecodedGif {
    int Width = 0, Height = 0;
    bool LoopsForever = false;
    std::vector<Picture> Frames;
    std::vector<int> DelaysCs;
};

/// Decodes with giflib; frames must cover the whole screen. `error` set on failure.
DecodedGif DecodeGif(const std::string& path, std::string& error);

/// The picture made from "x y" lines: those pixels light grey, the rest black.
Picture PictureFromDots(const std::string& dots, int width, int height);

/// One of the 25 mirror images of a source, worked out here from the lattice rule and not by the
/// program's code: cell (I, J), |I| + |J| <= 3; a coordinate is index + s in an even cell, index + 1 - s
/// in an odd one; room units.
struct LatticeImage {
    int I, J;
    double X, Y;
};
std::vector<LatticeImage> LatticeImages(double sourceX, double sourceY);

/// Metres from an image to the listener (room units) in a room `widthMetres` wide, 599 / 799 of that deep.
double ImageMetres(const LatticeImage& image, double listenerX, double listenerY, double widthMetres);
