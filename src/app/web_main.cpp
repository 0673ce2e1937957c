// Entry point of the program in the page: frames until Esc, as in the window. The tab stays open after
// Esc, so the page's "Start again" runs the frames on from where they stood: the same points, the same
// phase of the dots, nothing opened afresh.
#include "app/frame_loop.h"
#include "platform/web/web_bridge.h"

int main() {
    BeginRun();
    if (!OpenFrameLoop()) return 1;
    for (;;) {
        while (!RunOneFrame()) {}
        CloseFrameLoop();
        WaitToStartAgain();
    }
}
