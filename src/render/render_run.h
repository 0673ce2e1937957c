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

/// Runs the whole tool for parsed options: reads the script, runs the frames, writes what was asked.
/// Returns the exit code; on failure `errors` gets one line, and no output file is left half-written.
int RunRender(const RenderOptions& options, std::FILE* out, std::FILE* errors);
