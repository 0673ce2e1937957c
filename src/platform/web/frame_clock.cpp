// The page's clock of frames: the frames due at each display frame, and which of them is shown.
#include "platform/web/frame_clock.h"

// One expression for both uses below: a frame is shown exactly when the one after it is not due.
static double FramePeriodMs(double pauseMs) { return pauseMs + DesktopFrameRestMs; }

void ClockWake(FrameClock& clock, double nowMs) {
    if (clock.Started && nowMs - clock.NextFrameMs > MaxCatchUpMs) {
        clock.SkippedMs += nowMs - clock.NextFrameMs;
        clock.NextFrameMs = nowMs;
    }
    if (!clock.Started) clock.NextFrameMs = nowMs;
    clock.Started = true;
    clock.WakeMs = nowMs;
}

void ClockHold(FrameClock& clock) { clock.Started = false; }

bool ClockFrameDue(const FrameClock& clock) { return clock.Started && clock.NextFrameMs <= clock.WakeMs; }

bool ClockFrameShown(const FrameClock& clock, double pauseMs) {
    return clock.NextFrameMs + FramePeriodMs(pauseMs) > clock.WakeMs;
}

void ClockFrameRan(FrameClock& clock, double pauseMs) {
    clock.NextFrameMs = clock.NextFrameMs + FramePeriodMs(pauseMs);
}
