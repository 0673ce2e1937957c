// Entry point of the interactive program: the echo picture in a window until Esc.
#include "app/frame_loop.h"

int main() { return RunProgram(); }
