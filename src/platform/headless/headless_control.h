// Driving the headless backend: scripted input by frame, page reads and hooks for tests and tools.
#pragma once

#include <cstdint>

/// Frames count from 1. Scripted input for frame F reaches the platform when frame F samples the mouse,
/// before the loop reads it, so frame F and every later frame see it.

/// One scripted input: a mouse event or a key byte, due before frame `Frame`.
struct ScriptEvent {
    std::int64_t Frame;  ///< the event reaches the platform before this frame samples the mouse
    bool IsKey;
    std::uint16_t X, Y, Buttons;  ///< mouse events only
    std::uint8_t Key;             ///< key events only
    bool operator==(const ScriptEvent&) const = default;
};

/// Forgets all script, hooks and state: pages black, queue empty, mouse 0, no window.
void HeadlessReset();
/// Adds one event to the script; events of one frame are delivered in the order they were added.
void HeadlessSchedule(const ScriptEvent& event);
/// A mouse event (position and button code) received before frame `frame` samples the mouse.
void HeadlessScheduleMouse(std::int64_t frame, std::uint16_t x, std::uint16_t y, std::uint16_t buttons);
/// A key byte queued before frame `frame` reads keys.
void HeadlessScheduleKey(std::int64_t frame, std::uint8_t key);
/// Ends the run after frame `frame`: its key step then reads Esc, whatever is queued.
void HeadlessEndAfterFrame(std::int64_t frame);
/// Frames run when nothing else ends the run first, so that a forgotten Esc cannot hang a test.
inline constexpr std::int64_t HeadlessDefaultFrameLimit = 100000;
/// Makes the next OpenGraphicsWindow fail with `reason` (a string that outlives the run).
void HeadlessFailOpen(const char* reason);

/// Called when a frame's drawing is complete, with the page it drew (800 x 600, 0xRRGGBB, row by row).
using HeadlessFrameHook = void (*)(std::int64_t frame, const std::uint32_t* page, void* context);
void HeadlessSetFrameHook(HeadlessFrameHook hook, void* context);
/// Called for every PlotPixel call, with its arguments as passed, before the point is clipped.
using HeadlessPlotHook = void (*)(std::int16_t x, std::int16_t y, std::uint32_t colour, void* context);
void HeadlessSetPlotHook(HeadlessPlotHook hook, void* context);

/// The frame being run (0 before the first mouse sample).
std::int64_t HeadlessFrame();
/// One of the four pages, 800 x 600, 0xRRGGBB, row by row.
const std::uint32_t* HeadlessPage(int page);
int HeadlessDrawPage();
int HeadlessShownPage();
/// Whether the window is open now.
bool HeadlessWindowOpen();
/// Platform calls counted since the reset.
std::int64_t HeadlessPlotCount();
std::int64_t HeadlessTakeKeyCount();
/// Milliseconds of pause asked for since the reset (the headless pause does not sleep).
std::int64_t HeadlessPausedMs();
/// Bytes in the key queue now.
int HeadlessKeysQueued();
