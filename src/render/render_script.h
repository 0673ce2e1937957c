// Scripts of mouse events and keys by frame: "F mouse X Y B" and "F key K", one a line.
#pragma once

#include "platform/headless/headless_control.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Longest script line read, end of line excluded: far above any real line, far below a runaway one.
inline constexpr std::size_t MaxScriptLineLength = 4096;
/// Most events one script may hold: bounds the memory a huge generated file can take.
inline constexpr std::size_t MaxScriptEvents = 1000000;

/// A script read piece by piece, so that a file of any size is read in constant memory per line.
struct ScriptParser {
    std::int64_t LastFrame = 0;  ///< frames run; an event for a later frame is refused
    std::vector<ScriptEvent> Events;
    std::string Error;  ///< "" while all is well, else "line N: what was expected"
    std::int64_t LineNumber = 1;
    std::string Pending;  ///< the current line so far
};

/// Feeds the next bytes of the script; does nothing once an error is set.
void ScriptFeed(ScriptParser& parser, std::string_view bytes);
/// Parses the last line, which may lack its end of line.
void ScriptFinish(ScriptParser& parser);

/// A whole script held in memory; returns "" or "line N: ...".
std::string ParseScriptText(std::string_view text, std::int64_t lastFrame, std::vector<ScriptEvent>& events);
/// Reads and parses a script file; returns "" or one line naming the file and, for a parse error, the line.
std::string ReadScriptFile(const std::string& path, std::int64_t lastFrame, std::vector<ScriptEvent>& events);
