// Entry point of the interactive program: the echo picture in a window until Esc.
#include "app/frame_loop.h"
#include "platform/float_environment.h"
#include "platform/platform.h"

int main() {
    StartPlatform();
    EstablishFloatingPointEnvironment();
    int code = RunFrameLoop();
    StopPlatform();
    return code;
}
