// Runs the whole frame loop over the headless backend on a byte string read as scripted input.
#include "frame_bytes.h"

#include "app/frame_loop.h"
#include "platform/headless/headless_control.h"
#include "platform/key_queue.h"
#include "platform/platform.h"
#include "scene/scene_state.h"

#include <algorithm>
#include <sstream>

namespace {

constexpr int FloodRepeat = 8;
constexpr std::uint16_t NearSurfaceMask = 2047;

/// What the hooks saw while the loop ran.
struct Watch {
    std::int64_t Plots = 0;
    std::int64_t BadPagePlots = 0;      ///< plots while a page other than 0 or 1 was drawn to
    std::int64_t FramesDrawnShown = 0;  ///< frames after the first that drew on the page on screen
    int MostKeysQueued = 0;
    std::int64_t LastFrame = 0;
    std::int64_t Settled = 0;  ///< the frame after the last one with an event: later ones only repeat it
};

Watch Seen;

void OnPlot(std::int16_t, std::int16_t, std::uint32_t, void*) {
    ++Seen.Plots;
    if (HeadlessDrawPage() > 1) ++Seen.BadPagePlots;
}

void OnFrame(std::int64_t frame, const std::uint32_t*, void*) {
    Seen.LastFrame = frame;
    Seen.MostKeysQueued = std::max(Seen.MostKeysQueued, HeadlessKeysQueued());
    if (frame > 1 && HeadlessDrawPage() == HeadlessShownPage()) ++Seen.FramesDrawnShown;
    // Past the frame after the last event (which sees a reset click take effect), a frame with no key
    // left to read draws the same points as the one before, the dots a step further: every step of
    // the cycle is reached by scheduling the events later instead. Ending there keeps an input cheap.
    if (frame >= Seen.Settled && HeadlessKeysQueued() == 0) HeadlessEndAfterFrame(frame);
}

std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

/// Turns the byte string into the headless script; returns the last frame it scripts and sets
/// `lastEvent` to the last frame that has an event (0 for none).
std::int64_t Schedule(const std::uint8_t* data, std::size_t size, std::int64_t& lastEvent) {
    std::int64_t frame = 1;
    std::size_t at = 0;
    auto has = [&](std::size_t n) { return size - at >= n; };
    while (at < size && frame <= FrameBytesMaxFrames) {
        const int op = data[at++] % 8;
        if (op >= 1 && op <= 6) lastEvent = frame;
        switch (op) {
            case 0:
                ++frame;
                break;
            case 1:
            case 2: {
                if (!has(6)) return frame;
                const std::uint16_t mask = op == 1 ? 0xFFFF : NearSurfaceMask;
                HeadlessScheduleMouse(frame, Word(data + at) & mask, Word(data + at + 2) & mask, Word(data + at + 4));
                at += 6;
                break;
            }
            case 3:
                if (!has(1)) return frame;
                HeadlessScheduleKey(frame, data[at++]);
                break;
            case 4:
            case 5:
                if (op == 4 && !has(1)) return frame;
                HeadlessScheduleKey(frame, 0);
                HeadlessScheduleKey(frame, op == 4 ? data[at++] : CloseRequestCode);
                break;
            case 6:
                if (!has(2)) return frame;
                for (int k = 0; k < data[at] * FloodRepeat; ++k) HeadlessScheduleKey(frame, data[at + 1]);
                at += 2;
                break;
            default:
                if (!has(1)) return frame;
                frame += data[at++];
                break;
        }
    }
    return std::min(frame, FrameBytesMaxFrames);
}

// The whole pages are scanned after every input. The scans carry neither the fuzzer's edge counters
// nor the sanitizer's checks (the pages are the platform's own, of fixed size) and have no branch in
// their loop, so that they vectorise: otherwise they cost as much as the frames.
#if defined(__clang__)
#define VARNOTEL_PLAIN_SCAN __attribute__((no_sanitize("address", "coverage")))
#else
#define VARNOTEL_PLAIN_SCAN
#endif

VARNOTEL_PLAIN_SCAN bool PageIsBlack(int page) {
    const std::uint32_t* p = HeadlessPage(page);
    std::uint32_t other = 0;
    for (int k = 0; k < SurfaceWidth * SurfaceHeight; ++k) other |= p[k] ^ BackgroundColour;
    return other == 0;
}

VARNOTEL_PLAIN_SCAN bool PageHoldsOnlyDots(int page) {
    const std::uint32_t* p = HeadlessPage(page);
    std::uint32_t strays = 0;
    for (int k = 0; k < SurfaceWidth * SurfaceHeight; ++k)
        strays |= static_cast<std::uint32_t>(p[k] != BackgroundColour) & static_cast<std::uint32_t>(p[k] != DotColour);
    return strays == 0;
}

}  // namespace

std::string RunFrameBytes(const std::uint8_t* data, std::size_t size) {
    Scene = SceneState{};
    HeadlessReset();
    Seen = Watch{};
    std::int64_t lastEvent = 0;
    const std::int64_t lastScripted = Schedule(data, size, lastEvent);
    Seen.Settled = lastEvent + 1;
    HeadlessEndAfterFrame(lastScripted + 1);
    HeadlessSetPlotHook(&OnPlot, nullptr);
    HeadlessSetFrameHook(&OnFrame, nullptr);

    // Outside the run the traps are off again: the fuzzer's own bookkeeping is not the program's.
    const int code = RunProgram();
    HeadlessSetPlotHook(nullptr, nullptr);
    HeadlessSetFrameHook(nullptr, nullptr);

    std::ostringstream fault;
    if (code != 0) fault << "the loop returned " << code << ", expected 0; ";
    if (Seen.LastFrame < 1 || Seen.LastFrame > lastScripted + 1)
        fault << "the run ended after frame " << Seen.LastFrame << ", expected 1 to " << lastScripted + 1 << "; ";
    if (Seen.BadPagePlots != 0) fault << Seen.BadPagePlots << " of " << Seen.Plots << " plots went to page 2 or 3; ";
    if (Seen.FramesDrawnShown != 0) fault << Seen.FramesDrawnShown << " frames drew on the page on screen; ";
    if (Seen.MostKeysQueued > KeyQueueCapacity)
        fault << "the key queue held " << Seen.MostKeysQueued << " bytes, at most " << KeyQueueCapacity << " fit; ";
    if (HeadlessWindowOpen()) fault << "the window is still open; ";
    if (!PageIsBlack(2) || !PageIsBlack(3)) fault << "page 2 or 3 was written; ";
    for (int page = 0; page < 2; ++page)
        if (!PageHoldsOnlyDots(page)) fault << "page " << page << " holds a colour other than the dots and black; ";
    return fault.str();
}
