// Windows: varnotel.exe is a windowed program, so Windows opens no console beside the picture (one
// that would end the program when closed) and gives it none: its --help, --version and refusals reach
// the console of the command prompt that started it, or the file or pipe its streams were sent to.
#include "app/starting_console.h"

#include <windows.h>

#include <cstdio>

namespace {

// True when the stream already leads somewhere: a file, a pipe or a console the starter handed over.
bool Connected(DWORD stream) {
    HANDLE handle = GetStdHandle(stream);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void ReachStartingConsole() {
    const bool out = Connected(STD_OUTPUT_HANDLE), err = Connected(STD_ERROR_HANDLE);
    if (out && err) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!out) std::freopen("CONOUT$", "w", stdout);
    if (!err) std::freopen("CONOUT$", "w", stderr);
}
