// Entry point of varnotel-render: the echo picture as PNG, animated GIF or a list of lit pixels, no window.
#include "render/output_clash.h"
#include "render/output_file.h"
#include "render/output_signals.h"
#include "render/render_options.h"
#include "render/render_run.h"

#include "varnotel_version.h"

#include <cstdio>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    // Before anything is written: a signal or a file-size limit must find the clean-up in place.
    PrepareOutputSignals();
    std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    RenderOptions options;
    std::string error = ParseRenderOptions(args, options);
    if (error.empty() && (options.Help || options.Version)) {
        const std::string text = options.Help ? RenderHelpText() : "varnotel-render " VARNOTEL_VERSION "\n";
        std::fputs(text.c_str(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? ExitSuccess : ExitCannotWrite;
    }
    if (error.empty()) {
        std::vector<NamedOutput> outputs;
        for (auto& [option, path] : RequestedOutputs(options)) outputs.push_back({option, path});
        error = DistinctOutputs(outputs);
        // The script is read whole before anything is written, but an output in its place would
        // still leave the user without it.
        if (error.empty() && options.ScriptPath) error = OutputsSpareInput({"--script", *options.ScriptPath}, outputs);
    }
    if (!error.empty()) {
        std::fprintf(stderr, "varnotel-render: %s\n", error.c_str());
        return ExitBadInput;
    }
    return RunRender(options, stdout, stderr);
}
