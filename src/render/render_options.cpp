// The command line of varnotel-render: what to run and what to write.
#include "render/render_options.h"

#include "render/render_text.h"

namespace {

// Options of each kind, each bound to the field it fills; a new option is one more row.
struct FlagOption {
    std::string_view Name;
    bool RenderOptions::*Field;
};
struct PathOption {
    std::string_view Name;
    std::optional<std::string> RenderOptions::*Field;
};
struct PointOption {
    std::string_view Name;
    std::optional<PixelPoint> RenderOptions::*Field;
};

constexpr FlagOption FlagOptions[] = {{"--dots", &RenderOptions::Dots}, {"--table", &RenderOptions::Table}};
constexpr PathOption PathOptions[] = {{"--script", &RenderOptions::ScriptPath},
                                      {"--png", &RenderOptions::PngPath},
                                      {"--gif", &RenderOptions::GifPath},
                                      {"--lattice", &RenderOptions::LatticePath}};
constexpr PointOption PointOptions[] = {{"--source", &RenderOptions::Source}, {"--listener", &RenderOptions::Listener}};
constexpr std::string_view FramesOption = "--frames";
constexpr std::string_view FormatOption = "--format";

std::string Expects(std::string_view option, const std::string& expected, std::string_view found) {
    return std::string(option) + " expects " + expected + ", found " + Quoted(found);
}

std::string ParseFrames(std::string_view text, std::int64_t& frames) {
    std::uint64_t value = 0;
    if (ParseWholeNumber(text, 1, MaxFrames, value) != NumberParse::Ok)
        return Expects(FramesOption, "a whole number from 1 to " + std::to_string(MaxFrames), text);
    frames = static_cast<std::int64_t>(value);
    return "";
}

std::string ParseFormat(std::string_view text, std::optional<TableFormat>& format) {
    if (text == "text")
        format = TableFormat::Text;
    else if (text == "csv")
        format = TableFormat::Csv;
    else
        return Expects(FormatOption, "text or csv", text);
    return "";
}

std::string ParsePath(std::string_view option, std::string_view text, std::optional<std::string>& path) {
    // "--png --dots" is far more likely a forgotten name than a file called "--dots".
    if (text.empty() || text.starts_with("--")) return Expects(option, "a file name", text);
    path = std::string(text);
    return "";
}

std::string ParsePoint(std::string_view option, std::string_view text, std::optional<PixelPoint>& point) {
    std::size_t comma = text.find(',');
    std::uint64_t x = 0, y = 0;
    if (comma == std::string_view::npos ||
        ParseWholeNumber(text.substr(0, comma), 0, MaxMouseValue, x) != NumberParse::Ok ||
        ParseWholeNumber(text.substr(comma + 1), 0, MaxMouseValue, y) != NumberParse::Ok)
        return Expects(option, "X,Y with X and Y whole numbers from 0 to " + std::to_string(MaxMouseValue), text);
    point = PixelPoint{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
    return "";
}

std::string Twice(std::string_view option) { return std::string(option) + " given twice"; }

// Parses the option at args[k] (and its value, moving k past it); returns "" or the error line.
std::string ParseOne(std::span<const std::string_view> args, std::size_t& k, RenderOptions& options, bool& seenFrames) {
    std::string_view option = args[k];
    for (const FlagOption& flag : FlagOptions) {
        if (option != flag.Name) continue;
        if (options.*flag.Field) return Twice(option);
        options.*flag.Field = true;
        return "";
    }
    bool takesValue = option == FramesOption || option == FormatOption;
    for (const PathOption& path : PathOptions) takesValue = takesValue || option == path.Name;
    for (const PointOption& point : PointOptions) takesValue = takesValue || option == point.Name;
    if (!takesValue) {
        if (option.starts_with("-")) return "unknown option " + Quoted(option) + "; " + RenderUsage;
        return "unexpected argument " + Quoted(option) + "; " + RenderUsage;
    }
    if (k + 1 == args.size()) return std::string(option) + " needs a value; " + RenderUsage;
    std::string_view value = args[++k];

    if (option == FramesOption) {
        if (seenFrames) return Twice(option);
        seenFrames = true;
        return ParseFrames(value, options.Frames);
    }
    if (option == FormatOption) {
        if (options.Format) return Twice(option);
        return ParseFormat(value, options.Format);
    }
    for (const PathOption& path : PathOptions) {
        if (option != path.Name) continue;
        if (options.*path.Field) return Twice(option);
        return ParsePath(option, value, options.*path.Field);
    }
    for (const PointOption& point : PointOptions) {
        if (option != point.Name) continue;
        if (options.*point.Field) return Twice(option);
        return ParsePoint(option, value, options.*point.Field);
    }
    return "";
}

}  // namespace

std::string ParseRenderOptions(std::span<const std::string_view> args, RenderOptions& options) {
    bool seenFrames = false;
    for (std::size_t k = 0; k < args.size(); ++k) {
        std::string error = ParseOne(args, k, options, seenFrames);
        if (!error.empty()) return error;
    }
    if (!options.PngPath && !options.GifPath && !options.Dots && !options.Table && !options.LatticePath)
        return std::string("nothing to write: give --png FILE, --gif FILE, --dots, --table or --lattice FILE; ") +
               RenderUsage;
    if (options.Format && !options.Table) return "--format chooses the form of --table, which is not given";
    // Both would go to standard output, where no reader could tell where one ends.
    if (options.Table && options.Dots) return "--table and --dots both write to standard output: give one of them";
    return "";
}

std::vector<std::pair<std::string_view, std::string>> RequestedOutputs(const RenderOptions& options) {
    std::vector<std::pair<std::string_view, std::string>> outputs;
    for (const PathOption& path : PathOptions)
        if (path.Field != &RenderOptions::ScriptPath && options.*path.Field)
            outputs.emplace_back(path.Name, *(options.*path.Field));
    for (const FlagOption& flag : FlagOptions)
        if (options.*flag.Field) outputs.emplace_back(flag.Name, "-");
    return outputs;
}
