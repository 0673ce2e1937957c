// The command line of varnotel-render: what to run and what to write.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// Frames run when --frames is not given: one whole cycle of the moving dots.
inline constexpr std::int64_t DefaultFrames = 11;
/// Most frames one run may ask for: minutes of animation, still only seconds of work.
inline constexpr std::int64_t MaxFrames = 100000;
/// Largest pixel coordinate or button code the platform can report (16-bit unsigned).
inline constexpr std::uint64_t MaxMouseValue = 65535;

struct PixelPoint {
    std::uint16_t X, Y;
};

/// How --table writes the table: aligned columns for reading, or CSV for a spreadsheet.
enum class TableFormat { Text, Csv };

struct RenderOptions {
    std::int64_t Frames = DefaultFrames;
    std::optional<std::string> ScriptPath;
    std::optional<std::string> PngPath;
    std::optional<std::string> GifPath;
    bool Dots = false;
    bool Marks = false;  ///< the walls, the source and the listener marked on --png and --gif
    bool Table = false;
    std::optional<TableFormat> Format;  ///< only with --table; text when not given
    std::optional<std::string> LatticePath;
    std::optional<PixelPoint> Source;    ///< a left-button event before frame 1
    std::optional<PixelPoint> Listener;  ///< a right-button event before frame 2
    std::optional<std::string> ImpulsePath;
    std::optional<std::string> WavPath;
    std::optional<std::string> ListenPath;       ///< the sound heard while the script moves the points
    std::optional<std::string> ListenSoundName;  ///< with --listen: "clap" (a clap train) or "voice"
    std::optional<double> RoomWidth;             ///< metres from wall to wall; the default when not given
    std::optional<double> Reflection;  ///< share of the sound pressure a wall sends back; the default when not given
    bool Help = false;                 ///< --help or -h: the usage, nothing else
    bool Version = false;              ///< --version: the version, nothing else
};

/// One line naming every option, for error messages.
inline constexpr const char* RenderUsage =
    "usage: varnotel-render [--frames N] [--script FILE] [--png FILE] [--gif FILE] [--marks] [--dots] "
    "[--table [--format text|csv]] [--lattice FILE] [--source X,Y] [--listener X,Y] "
    "[--impulse FILE] [--wav FILE] [--listen FILE [--listen-sound clap|voice]] [--room-width METRES] [--reflection R] [--help] [--version]";

/// Most frames --listen may hear: 60 s of sound, at 4.22 ms a frame.
inline constexpr std::int64_t MaxListenFrames = 14218;

/// What --help prints: the usage line, then every option on a line of its own, as the manual lists them.
std::string RenderHelpText();

/// Fills `options` from the arguments that follow the program name. Returns "" on success, or one
/// line saying what is wrong (without the program name). --help, -h or --version in the place of an
/// option ends the parse there: it sets Help or Version and nothing else is checked.
std::string ParseRenderOptions(std::span<const std::string_view> args, RenderOptions& options);

/// Every output the options ask for, as pairs of the option and its file: "-" for standard output.
std::vector<std::pair<std::string_view, std::string>> RequestedOutputs(const RenderOptions& options);
