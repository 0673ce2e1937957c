// libFuzzer entry: every input is a script for varnotel-render, read by its parser alone.
// Beyond not crashing, the parser must give one printable line naming a line or a list of events
// that say what the script says: the same whichever pieces the bytes arrive in, and the same again
// when the events are written back out as script lines and read once more.
#include "render/render_script.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

/// Frames a script may name: "1001 key 1" must be refused, so the out-of-range path is reachable.
constexpr std::int64_t FuzzLastFrame = 1000;
/// Longest error line the parser may give: a quoted token is cut at 40 characters.
constexpr std::size_t LongestErrorLine = 300;

[[noreturn]] void Fail(const std::string& what, std::string_view input) {
    std::fprintf(stderr, "varnotel script fuzz: %s (input of %zu bytes)\n", what.c_str(), input.size());
    std::abort();
}

std::string Describe(const ScriptEvent& e) {
    return std::to_string(e.Frame) +
           (e.IsKey ? " key " + std::to_string(e.Key)
                    : " mouse " + std::to_string(e.X) + " " + std::to_string(e.Y) + " " + std::to_string(e.Buttons));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptEvent> events;
    const std::string error = ParseScriptText(text, FuzzLastFrame, events);

    if (!error.empty()) {
        if (!error.starts_with("line ")) Fail("the error names no line: " + error, text);
        if (error.size() > LongestErrorLine) Fail("an error line of " + std::to_string(error.size()) + " bytes", text);
        for (char c : error)
            if (c < 0x20 || c > 0x7E) Fail("an unprintable byte in the error line", text);
    }
    for (const ScriptEvent& e : events)
        if (e.Frame < 1 || e.Frame > FuzzLastFrame) Fail("an event for frame " + std::to_string(e.Frame), text);

    // The same bytes in pieces of 1 to 64, the size taken from the input: a file read in chunks.
    const std::size_t piece = size == 0 ? 1 : 1 + data[size - 1] % 64;
    ScriptParser parser;
    parser.LastFrame = FuzzLastFrame;
    for (std::size_t at = 0; at < size; at += piece) ScriptFeed(parser, text.substr(at, piece));
    ScriptFinish(parser);
    if (parser.Error != error)
        Fail("in pieces of " + std::to_string(piece) + ": \"" + parser.Error + "\", whole: \"" + error + "\"", text);
    if (parser.Events != events) Fail("in pieces of " + std::to_string(piece) + " the events differ", text);

    // A script that parsed says exactly its events: written back out plainly, it reads the same.
    if (error.empty()) {
        std::string plain;
        for (const ScriptEvent& e : events) plain += Describe(e) + "\n";
        std::vector<ScriptEvent> again;
        const std::string againError = ParseScriptText(plain, FuzzLastFrame, again);
        if (!againError.empty()) Fail("the events written back out do not parse: " + againError, text);
        if (again != events) Fail("the events written back out read otherwise", text);
    }
    return 0;
}
