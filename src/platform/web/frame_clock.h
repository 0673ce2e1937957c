// The page's clock of frames: which of the program's frames are due at a display frame, and which of
// them is the one shown. The frame loop's 4 ms pauses are counted here rather than slept, so that the
// page's thread wakes once a display frame and still runs the program's frames at the desktop's pace.
#pragma once

/// What a desktop frame lasts beyond its pause on Linux, milliseconds: the pause's overshoot and the
/// frame's own work, 0.22 ms in the median (bench/measure-window.sh, 4.224 ms a frame). Counted with
/// each pause so that the page runs the frames a second the desktop program runs.
inline constexpr double DesktopFrameRestMs = 0.22;
/// Longest time a display frame catches up on, milliseconds. A page that got no display frame for
/// longer (a hidden tab, a busy thread) goes on from where it stopped instead of racing through the
/// frames it missed.
inline constexpr double MaxCatchUpMs = 250.0;

/// Times are milliseconds of the display's clock (requestAnimationFrame's, performance.now()'s).
struct FrameClock {
    bool Started = false;    ///< false before the first display frame and after a hold
    double NextFrameMs = 0;  ///< when the next frame is due
    double WakeMs = 0;       ///< the display frame being served
    double SkippedMs = 0;    ///< time not caught up after gaps longer than MaxCatchUpMs, in all
};

/// A display frame at `nowMs`: the frames due by then run before the page shows anything. The first
/// one after a start, a hold or a gap longer than MaxCatchUpMs makes one frame due at once.
void ClockWake(FrameClock& clock, double nowMs);
/// The motion was held (paused, hidden, off screen): the time until the next display frame is not caught up.
void ClockHold(FrameClock& clock);
/// True when the next frame is due at the display frame being served.
bool ClockFrameDue(const FrameClock& clock);
/// True when the next frame is the last due at this display frame (with a pause of `pauseMs`): its
/// picture is the one shown, and the frames before it need not be plotted.
bool ClockFrameShown(const FrameClock& clock, double pauseMs);
/// A frame has run and reached its pause of `pauseMs`: the next one is due a desktop frame later.
void ClockFrameRan(FrameClock& clock, double pauseMs);
