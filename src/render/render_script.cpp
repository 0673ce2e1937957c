// Scripts of mouse events and keys by frame: "F mouse X Y B" and "F key K", one a line.
#include "render/render_script.h"

#include "render/render_options.h"
#include "render/numbers_and_quotes.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr std::uint64_t MaxKeyValue = 255;
constexpr std::size_t ReadChunk = 65536;

/// The words of a line, as far as any line needs them: the longest event has five, and a sixth
/// is only ever named as the one too many. Held in place, so that a line costs no allocation.
struct LineTokens {
    static constexpr std::size_t Kept = 6;
    std::array<std::string_view, Kept> Items;
    std::size_t Count = 0;  ///< words kept, at most Kept
    std::size_t size() const { return Count; }
    bool empty() const { return Count == 0; }
    std::string_view operator[](std::size_t k) const { return Items[k]; }
};

// Splits on spaces and tabs; a '#' starts a comment that runs to the end of the line.
LineTokens Tokens(std::string_view line) {
    line = line.substr(0, line.find('#'));
    LineTokens tokens;
    std::size_t k = 0;
    while (k < line.size() && tokens.Count < LineTokens::Kept) {
        if (line[k] == ' ' || line[k] == '\t') {
            ++k;
            continue;
        }
        std::size_t end = line.find_first_of(" \t", k);
        if (end == std::string_view::npos) end = line.size();
        tokens.Items[tokens.Count++] = line.substr(k, end - k);
        k = end;
    }
    return tokens;
}

std::string Found(const LineTokens& tokens, std::size_t k) {
    return k < tokens.size() ? "found " + Quoted(tokens[k]) : std::string("found the end of the line");
}

// Reads tokens[k] as a field of the line; returns "" or what was expected there.
std::string Field(const LineTokens& tokens, std::size_t k, std::string_view name, std::uint64_t low,
                  std::uint64_t high, std::uint64_t& value) {
    if (k < tokens.size() && ParseWholeNumber(tokens[k], low, high, value) == NumberParse::Ok) return "";
    return "expected " + std::string(name) + ", a whole number from " + std::to_string(low) + " to " +
           std::to_string(high) + ", " + Found(tokens, k);
}

/// Parses one line, end of line removed: appends its event, or nothing for a blank or comment line.
/// Returns "" or what is wrong, without the line number.
std::string ParseScriptLine(std::string_view line, std::int64_t lastFrame, std::vector<ScriptEvent>& events) {
    const LineTokens tokens = Tokens(line);
    if (tokens.empty()) return "";
    std::uint64_t frame = 0;
    switch (ParseWholeNumber(tokens[0], 1, static_cast<std::uint64_t>(lastFrame), frame)) {
        case NumberParse::Ok:
            break;
        case NumberParse::OutOfRange:
            return "frame " + Quoted(tokens[0]) + " is out of range: frames count from 1 to the last frame, " +
                   std::to_string(lastFrame);
        case NumberParse::NotANumber:
            return "expected 'F mouse X Y B' or 'F key K' with a frame number F, found " + Quoted(tokens[0]);
    }
    std::string error;
    ScriptEvent event{static_cast<std::int64_t>(frame), false, 0, 0, 0, 0};
    std::size_t used = 0;
    if (tokens.size() >= 2 && tokens[1] == "mouse") {
        std::uint64_t x = 0, y = 0, buttons = 0;
        if (!(error = Field(tokens, 2, "X", 0, MaxMouseValue, x)).empty()) return error;
        if (!(error = Field(tokens, 3, "Y", 0, MaxMouseValue, y)).empty()) return error;
        if (!(error = Field(tokens, 4, "the button code B", 0, MaxMouseValue, buttons)).empty()) return error;
        event.X = static_cast<std::uint16_t>(x);
        event.Y = static_cast<std::uint16_t>(y);
        event.Buttons = static_cast<std::uint16_t>(buttons);
        used = 5;
    } else if (tokens.size() >= 2 && tokens[1] == "key") {
        std::uint64_t key = 0;
        if (!(error = Field(tokens, 2, "the key code K", 0, MaxKeyValue, key)).empty()) return error;
        event.IsKey = true;
        event.Key = static_cast<std::uint8_t>(key);
        used = 3;
    } else {
        return "expected 'mouse' or 'key' after the frame number, " + Found(tokens, 1);
    }
    if (tokens.size() > used) return "expected the end of the line after the event, " + Found(tokens, used);
    events.push_back(event);
    return "";
}

std::string TooLong() { return "longer than " + std::to_string(MaxScriptLineLength) + " characters"; }

void EndLine(ScriptParser& parser) {
    std::string_view line = parser.Pending;
    if (line.ends_with('\r')) line.remove_suffix(1);  // a file written on Windows
    std::string error;
    if (line.size() > MaxScriptLineLength) {
        error = TooLong();
    } else {
        error = ParseScriptLine(line, parser.LastFrame, parser.Events);
        if (error.empty() && parser.Events.size() > MaxScriptEvents)
            error = "more than " + std::to_string(MaxScriptEvents) + " events";
    }
    if (!error.empty()) parser.Error = "line " + std::to_string(parser.LineNumber) + ": " + error;
    ++parser.LineNumber;
    parser.Pending.clear();
}

// Adds bytes to the current line. Past the limit (and room for a '\r') the line is refused at once:
// a file with no line end, such as /dev/zero, would otherwise be read to its end first.
void Extend(ScriptParser& parser, std::string_view bytes) {
    if (parser.Pending.size() + bytes.size() > MaxScriptLineLength + 1) {
        parser.Error = "line " + std::to_string(parser.LineNumber) + ": " + TooLong();
        return;
    }
    parser.Pending.append(bytes);
}

}  // namespace

void ScriptFeed(ScriptParser& parser, std::string_view bytes) {
    while (parser.Error.empty() && !bytes.empty()) {
        std::size_t newline = bytes.find('\n');
        if (newline == std::string_view::npos) {
            Extend(parser, bytes);
            return;
        }
        Extend(parser, bytes.substr(0, newline));
        if (parser.Error.empty()) EndLine(parser);
        bytes.remove_prefix(newline + 1);
    }
}

void ScriptFinish(ScriptParser& parser) {
    if (parser.Error.empty() && !parser.Pending.empty()) EndLine(parser);
}

std::string ParseScriptText(std::string_view text, std::int64_t lastFrame, std::vector<ScriptEvent>& events) {
    ScriptParser parser;
    parser.LastFrame = lastFrame;
    ScriptFeed(parser, text);
    ScriptFinish(parser);
    events = std::move(parser.Events);
    return parser.Error;
}

std::string ReadScriptFile(const std::string& path, std::int64_t lastFrame, std::vector<ScriptEvent>& events) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return "cannot read the script " + QuotedPath(path) + ": " + std::strerror(errno);
    ScriptParser parser;
    parser.LastFrame = lastFrame;
    std::vector<char> chunk(ReadChunk);
    while (parser.Error.empty()) {
        std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
        if (got == 0) {
            // A directory opens fine on Linux and fails only here, with EISDIR.
            if (std::ferror(file.get()))
                return "cannot read the script " + QuotedPath(path) + ": " + std::strerror(errno);
            break;
        }
        ScriptFeed(parser, std::string_view(chunk.data(), got));
    }
    ScriptFinish(parser);
    if (!parser.Error.empty()) return "script " + QuotedPath(path) + " " + parser.Error;
    events = std::move(parser.Events);
    return "";
}
