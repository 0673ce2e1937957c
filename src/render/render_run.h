// One run of varnotel-render: the frame loop over the headless backend, fed by the script, and its pictures written.
#pragma once

#include "render/render_options.h"
#include "render/render_script.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline constexpr int ExitSuccess = 0;
inline constexpr int ExitCannotWrite = 1;
inline constexpr int ExitBadInput = 2;

/// Display time of each GIF frame, hundredths of a second: 0.8 pixel a frame becomes about 27 pixels a
/// second, slow enough to follow one dot round a corner.
inline constexpr int GifFrameDelayCs = 3;

/// The script's events followed by those of --source and --listener: for one frame the command line
/// comes last, so it wins over the script.
std::vector<ScriptEvent> InputEvents(const RenderOptions& options, const std::vector<ScriptEvent>& script);

/// The lit (not black) pixels of a page as "x y" lines, rows top to bottom, left to right in a row.
std::string DotsText(const std::uint32_t* page, int width, int height);

/// Runs the whole tool for parsed options: reads the script, runs the frames, writes what was asked.
/// Returns the exit code; on failure `errors` gets one line, and no output file is left half-written.
int RunRender(const RenderOptions& options, std::FILE* out, std::FILE* errors);
