// The command line of varnotel-render: what to run and what to write.
#include "render/render_options.h"

#include "explain/echo_sound.h"
#include "render/numbers_and_quotes.h"

#include <cstdio>

namespace {

// Options of each kind, each bound to the field it fills; a new option is one more row.
struct FlagOption {
    std::string_view Name;
    // A pointer to member names a field without an object, so one constant table serves any
    // RenderOptions. In options.*flag.Field the plain dot binds first: the row's Field is read,
    // then applied to options.
    bool RenderOptions::*Field;
};
struct PathOption {
    std::string_view Name;
    // Empty until the option is given, which is also how ParseOne detects a second use.
    std::optional<std::string> RenderOptions::*Field;
};
struct RealOption {
    std::string_view Name;
    std::optional<double> RenderOptions::*Field;
    std::string_view Meaning;  ///< what the number is, for the error line
    // Inclusive: a value equal to High passes, while 0 is refused.
    double High;               ///< largest value accepted; every value must be above 0
};
struct PointOption {
    std::string_view Name;
    std::optional<PixelPoint> RenderOptions::*Field;
    bool LeftButton;  ///< placed by a left click, for which column 0 is the reset click
};

// RequestedOutputs reads this table too and takes each flag except --marks for something written
// to standard output. A new flag that only changes another output needs the same exception there.
constexpr FlagOption FlagOptions[] = {
    {"--dots", &RenderOptions::Dots}, {"--table", &RenderOptions::Table}, {"--marks", &RenderOptions::Marks}};
// Each row except --script counts as an output in RequestedOutputs. A new output row also has to
// join the "nothing to write" test in ParseRenderOptions, or giving it alone is refused.
constexpr PathOption PathOptions[] = {
    {"--script", &RenderOptions::ScriptPath},   {"--png", &RenderOptions::PngPath},
    {"--gif", &RenderOptions::GifPath},         {"--lattice", &RenderOptions::LatticePath},
    {"--impulse", &RenderOptions::ImpulsePath}, {"--wav", &RenderOptions::WavPath},
    {"--listen", &RenderOptions::ListenPath}};
constexpr RealOption RealOptions[] = {
    {"--room-width", &RenderOptions::RoomWidth, "the room's width in metres", MaxRoomWidthMetres},
    {"--reflection", &RenderOptions::Reflection, "the share of the sound a wall sends back", MaxReflection}};
constexpr PointOption PointOptions[] = {{"--source", &RenderOptions::Source, true},
                                        {"--listener", &RenderOptions::Listener, false}};
// These three stand outside the tables because each has its own rule for its value. ParseOne names
// them twice: in takesValue and in a branch of their own.
constexpr std::string_view FramesOption = "--frames";
constexpr std::string_view FormatOption = "--format";
constexpr std::string_view ListenSoundOption = "--listen-sound";

// The result is never empty, so a parser can return it directly as its error; "" is kept for
// success.
std::string Expects(std::string_view option, const std::string& expected, std::string_view found) {
    return std::string(option) + " expects " + expected + ", found " + Quoted(found);
}

std::string ParseFrames(std::string_view text, std::int64_t& frames) {
    std::uint64_t value = 0;
    if (ParseWholeNumber(text, 1, MaxFrames, value) != NumberParse::Ok)
        return Expects(FramesOption, "a whole number from 1 to " + std::to_string(MaxFrames), text);
    // The cast cannot lose anything: the range passed above ends at MaxFrames, far below the
    // signed limit. On an error the caller's frames keep their old value.
    frames = static_cast<std::int64_t>(value);
    return "";
}

// The match is exact, so "CSV" in capitals is refused. On an error format stays empty.
std::string ParseFormat(std::string_view text, std::optional<TableFormat>& format) {
    if (text == "text")
        format = TableFormat::Text;
    else if (text == "csv")
        format = TableFormat::Csv;
    else
        return Expects(FormatOption, "text or csv", text);
    return "";
}

// A single dash passes, so "-" still reaches the field as the name of standard output. A file
// really called "--dots" can be given as "./--dots".
std::string ParsePath(std::string_view option, std::string_view text, std::optional<std::string>& path) {
    // "--png --dots" is far more likely a forgotten name than a file called "--dots".
    if (text.empty() || text.starts_with("--")) return Expects(option, "a file name", text);
    path = std::string(text);
    return "";
}

std::string ParsePoint(const PointOption& option, std::string_view text, std::optional<PixelPoint>& point) {
    // Split at the first comma: "12,7" gives "12" and "7". For "12," the second part is empty
    // rather than out of range, since substr may start at the very end. The npos test has to come
    // first, because npos + 1 wraps to 0 and would read the whole text as Y.
    std::size_t comma = text.find(',');
    std::uint64_t x = 0, y = 0;
    if (comma == std::string_view::npos ||
        ParseWholeNumber(text.substr(0, comma), 0, MaxMouseValue, x) != NumberParse::Ok ||
        ParseWholeNumber(text.substr(comma + 1), 0, MaxMouseValue, y) != NumberParse::Ok)
        return Expects(option.Name, "X,Y with X and Y whole numbers from 0 to " + std::to_string(MaxMouseValue), text);
    // A left click in column 0 is the reset click: the next frame puts both points back to their
    // defaults, so the source would not stay there. A script may still make that click on purpose;
    // the listener, placed with the right button, may stand on the left wall.
    if (option.LeftButton && x == 0)
        return std::string(option.Name) + " " + std::string(text) +
               ": column 0 resets both points to their defaults; give an X of 1 or more";
    // Both casts fit: MaxMouseValue, 65535, is the largest 16-bit unsigned value.
    point = PixelPoint{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
    return "";
}

std::string ParseRealOption(const RealOption& real, std::string_view text, std::optional<double>& value) {
    double parsed = 0.0;
    // Written so that NaN, which fails every comparison, fails it too.
    if (ParseReal(text, parsed) != NumberParse::Ok || !(parsed > 0.0 && parsed <= real.High)) {
        // %g writes a limit of 1 as "1", where std::to_string would give "1.000000".
        char high[32];
        std::snprintf(high, sizeof high, "%g", real.High);
        return Expects(real.Name, std::string(real.Meaning) + ", a number above 0 and at most " + high, text);
    }
    value = parsed;
    return "";
}

std::string Twice(std::string_view option) { return std::string(option) + " given twice"; }

// Parses the option at args[k] (and its value, moving k past it); returns "" or the error line.
std::string ParseOne(std::span<const std::string_view> args, std::size_t& k, RenderOptions& options, bool& seenFrames) {
    // Flags are tried first since they take no value and leave k where it is. Every other known
    // option consumes exactly one more argument.
    std::string_view option = args[k];
    for (const FlagOption& flag : FlagOptions) {
        if (option != flag.Name) continue;
        // The field itself records that the option was seen, so no separate bookkeeping is needed
        // for options that start out false or empty.
        if (options.*flag.Field) return Twice(option);
        options.*flag.Field = true;
        return "";
    }
    // Settled before a value is looked for, so that an unknown option at the end of the line is
    // reported as unknown and not as lacking a value.
    bool takesValue = option == FramesOption || option == FormatOption || option == ListenSoundOption;
    for (const PathOption& path : PathOptions) takesValue = takesValue || option == path.Name;
    for (const PointOption& point : PointOptions) takesValue = takesValue || option == point.Name;
    for (const RealOption& real : RealOptions) takesValue = takesValue || option == real.Name;
    if (!takesValue) {
        if (option.starts_with("-")) return "unknown option " + Quoted(option) + "; " + RenderUsage;
        return "unexpected argument " + Quoted(option) + "; " + RenderUsage;
    }
    // The caller guarantees k < args.size(), so this test is true only for the last argument.
    if (k + 1 == args.size()) return std::string(option) + " needs a value; " + RenderUsage;
    // The next argument is taken as the value whatever it looks like: in "--frames --help" the
    // second word goes to ParseFrames and does not ask for help.
    std::string_view value = args[++k];

    if (option == FramesOption) {
        // Frames starts at its default of 11, so the field cannot tell "--frames 11" from no
        // option at all; the separate flag can.
        if (seenFrames) return Twice(option);
        seenFrames = true;
        return ParseFrames(value, options.Frames);
    }
    if (option == FormatOption) {
        if (options.Format) return Twice(option);
        return ParseFormat(value, options.Format);
    }
    if (option == ListenSoundOption) {
        if (options.ListenSoundName) return Twice(option);
        // Checked here, so ListenSoundName holds "clap" or "voice" whenever it is set.
        if (value != "clap" && value != "voice") return Expects(ListenSoundOption, "clap or voice", value);
        options.ListenSoundName = std::string(value);
        return "";
    }
    for (const PathOption& path : PathOptions) {
        if (option != path.Name) continue;
        if (options.*path.Field) return Twice(option);
        return ParsePath(option, value, options.*path.Field);
    }
    for (const PointOption& point : PointOptions) {
        if (option != point.Name) continue;
        if (options.*point.Field) return Twice(option);
        return ParsePoint(point, value, options.*point.Field);
    }
    for (const RealOption& real : RealOptions) {
        if (option != real.Name) continue;
        if (options.*real.Field) return Twice(option);
        return ParseRealOption(real, value, options.*real.Field);
    }
    // Not reached while every option counted in takesValue has a branch above. One added there
    // alone would have its value swallowed without an error.
    return "";
}

}  // namespace

// The numbers in this text are typed by hand, such as 100000 for MaxFrames and 11 for
// DefaultFrames, so a change to a constant has to be repeated here.
std::string RenderHelpText() {
    return std::string(RenderUsage) +
           "\n\n"
           "The echo pictures of varnotel without a window, from a script of mouse events and keys.\n\n"
           "  --frames N            run N frames, 1 to 100000 (default 11)\n"
           "  --script FILE         mouse events and keys by frame: 'F mouse X Y B' or 'F key K'\n"
           "  --source X,Y          the source at pixel (X, Y) from frame 1; X from 1\n"
           "  --listener X,Y        the listener at pixel (X, Y) from frame 2\n"
           "  --png FILE            the picture of the last frame\n"
           "  --gif FILE            every frame as an animated GIF\n"
           "  --marks               with --png or --gif: the walls framed, the source and listener marked, for slides\n"
           "  --dots                the lit pixels of the last frame on standard output\n"
           "  --table               the 25 ranked paths of the last frame on standard output\n"
           "  --format text|csv     with --table: aligned columns (default) or CSV\n"
           "  --lattice FILE        a picture of the mirrored rooms and the paths\n"
           "  --impulse FILE        the room's impulse response at the listener, as WAV\n"
           "  --wav FILE            a hand clap at the source as the listener hears it, as WAV\n"
           "  --listen FILE         the sound heard while the points move, frame by frame, as WAV\n"
           "  --listen-sound S      with --listen: clap (a clap a second, the default) or voice\n"
           "  --room-width METRES   the room's width, above 0 and at most 1000 (default 50)\n"
           "  --reflection R        the share of the sound a wall sends back, above 0 and at most 1 (default 0.8)\n"
           "  -h, --help            this text\n"
           "  --version             the version\n\n"
           "A FILE of - is standard output. man varnotel-render tells more.\n";
}

// Arguments are read from left to right and the first error ends the parse, leaving in options
// whatever was set before it. Rules between options wait until the loop is over, so their order on
// the line does not matter: "--format csv --table" is as good as the reverse.
std::string ParseRenderOptions(std::span<const std::string_view> args, RenderOptions& options) {
    bool seenFrames = false;
    // ParseOne leaves k on the last argument it used and ++k steps past it: for "--frames 5
    // --dots", k goes from 0 to 1 inside ParseOne, then to 2 here.
    for (std::size_t k = 0; k < args.size(); ++k) {
        // Whatever else the line holds, the user asked how to use the program.
        if (args[k] == "--help" || args[k] == "-h") {
            // Returning at once skips the checks below, which would otherwise answer a lone --help
            // with "nothing to write".
            options.Help = true;
            return "";
        }
        if (args[k] == "--version") {
            options.Version = true;
            return "";
        }
        std::string error = ParseOne(args, k, options, seenFrames);
        if (!error.empty()) return error;
    }
    // The three outputs that carry echoes, grouped because --reflection and --room-width depend on
    // them.
    const bool sound = options.ImpulsePath || options.WavPath || options.ListenPath;
    // Options that only shape an output, such as --marks or --format, do not count, and neither
    // does --script, which is input.
    if (!options.PngPath && !options.GifPath && !options.Dots && !options.Table && !options.LatticePath && !sound)
        return std::string(
                   "nothing to write: give --png FILE, --gif FILE, --dots, --table, --lattice FILE, "
                   "--impulse FILE, --wav FILE or --listen FILE; ") +
               RenderUsage;
    if (options.Marks && !options.PngPath && !options.GifPath)
        return "--marks draws on the pictures of --png and --gif, and neither is given";
    if (options.Format && !options.Table) return "--format chooses the form of --table, which is not given";
    if (options.Reflection && !sound)
        return "--reflection sets how loud the echoes of --impulse, --wav and --listen are, and none of them is given";
    // Unlike --reflection, this is also accepted with --table alone, since the table shows delays.
    if (options.RoomWidth && !sound && !options.Table)
        return "--room-width sets the delays of --table, --impulse, --wav and --listen, and none of them is given";
    if (options.ListenSoundName && !options.ListenPath)
        return "--listen-sound chooses the sound of --listen, which is not given";
    // 14218 frames of 4.22 ms make just under 60 s; one more would pass it. Without --listen only
    // the larger MaxFrames applies.
    if (options.ListenPath && options.Frames > MaxListenFrames)
        return "--listen hears 4.22 ms a frame and writes at most 60 s: give --frames " +
               std::to_string(MaxListenFrames) + " or fewer";
    // Both would go to standard output, where no reader could tell where one ends.
    if (options.Table && options.Dots) return "--table and --dots both write to standard output: give one of them";
    return "";
}

// The order is that of the tables, files before flags, not that of the command line. The option
// names view string literals and the file names are copied, so the result may outlive options.
// Outputs bound for standard output all carry "-", whether by flag or by file name, so a caller
// can find a clash by comparing names.
std::vector<std::pair<std::string_view, std::string>> RequestedOutputs(const RenderOptions& options) {
    std::vector<std::pair<std::string_view, std::string>> outputs;
    // The script is read, not written, so it is left out.
    for (const PathOption& path : PathOptions)
        if (path.Field != &RenderOptions::ScriptPath && options.*path.Field)
            outputs.emplace_back(path.Name, *(options.*path.Field));
    // --marks is left out because it alters the pictures and writes nothing of its own.
    for (const FlagOption& flag : FlagOptions)
        if (flag.Field != &RenderOptions::Marks && options.*flag.Field) outputs.emplace_back(flag.Name, "-");
    return outputs;
}
