// What the page around the canvas reads of the scene: where the two points stand, for its controls,
// markers and link. Linked into the web site only.
#include "scene/scene_state.h"

#include <emscripten/em_macros.h>

extern "C" {
/// The source's and the listener's positions in room units as the last frame left them: source x,
/// source y, listener x, listener y. All four are 0 until the first frame has installed the defaults.
EMSCRIPTEN_KEEPALIVE const double* WebPoints() {
    static double points[4];
    points[0] = Scene.SourceX;
    points[1] = Scene.SourceY;
    points[2] = Scene.ListenerX;
    points[3] = Scene.ListenerY;
    return points;
}
}
