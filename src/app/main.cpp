// Entry point of the interactive program: the echo picture in a window until Esc.
#include "app/frame_loop.h"
#include "app/starting_console.h"

#include "varnotel_version.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* HelpText =
    "usage: varnotel [--help] [--version]\n"
    "\n"
    "How an echo arises in a closed rectangular room, drawn by mirror images, in a window.\n"
    "\n"
    "  left button           the source follows the pointer\n"
    "  right button          the listener follows the pointer (so do the middle button, two\n"
    "                        buttons, and any button with Shift or Ctrl)\n"
    "  left click in column 0  both points back to their defaults\n"
    "  Esc                   ends the program\n"
    "  -h, --help            this text\n"
    "  --version             the version\n";

/// Exit code of a command line the program does not know, as for any command's usage error.
constexpr int UsageExitCode = 2;

}  // namespace

int main(int argc, char** argv) {
    // Answered without a window, so that they work where no display is reachable; a word the program
    // does not know is refused before the display is tried, as a typing error and not a missing window.
    bool help = false, version = false;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--help") == 0 || std::strcmp(argv[k], "-h") == 0) {
            help = true;
        } else if (std::strcmp(argv[k], "--version") == 0) {
            version = true;
        } else {
            ReachStartingConsole();
            std::fprintf(stderr, "varnotel: unknown option \"%s\"\n%s", argv[k], HelpText);
            return UsageExitCode;
        }
    }
    if (help || version) {
        ReachStartingConsole();
        std::fputs(help ? HelpText : "varnotel " VARNOTEL_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    return RunProgram();
}
