// Xlib's errors as the window backend wants them handled.
#pragma once

/// Makes Xlib pass over the one error that SDL's own event wait can cause at close, and handle every
/// other error as before (Xlib's message and exit code 1). Call before SDL opens its display.
void FilterLateWakeupErrors();
