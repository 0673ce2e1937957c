// Soak run: the whole frame loop over the headless backend for many frames of random input from a fixed start,
// as a person would give it, with resident memory read at frame 1000 and at the end.
// Usage: varnotel_soak [frames] [start]. Exits 1 when memory grew by more than LeakAllowanceKiB.
#include "app/frame_loop.h"
#include "platform/headless/headless_control.h"
#include "platform/platform.h"
#include "scene/scene_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

/// Frame at which the first memory figure is taken: the run has settled by then.
constexpr std::int64_t SettledFrame = 1000;
/// Growth that counts as a leak, KiB: far above page-granular noise, far below what a per-frame
/// allocation of even one byte would add over a long run.
constexpr long LeakAllowanceKiB = 1024;

/// Resident set size of this process, KiB, from /proc; -1 when it cannot be read.
long ResidentKiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::strncmp(line, "VmRSS:", 6) == 0) kib = std::strtol(line + 6, nullptr, 10);
    std::fclose(status);
    return kib;
}

long SettledKiB = -1;

void OnFrame(std::int64_t frame, const std::uint32_t*, void*) {
    if (frame == SettledFrame) SettledKiB = ResidentKiB();
}

/// One frame's worth of what a person does: move and click often, type now and then.
void ScheduleFrame(std::mt19937_64& random, std::int64_t frame) {
    auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    if (below(2) == 0) {
        HeadlessScheduleMouse(frame, static_cast<std::uint16_t>(below(SurfaceWidth)),
                              static_cast<std::uint16_t>(below(SurfaceHeight)), static_cast<std::uint16_t>(below(32)));
    }
    if (below(16) == 0) {
        switch (below(3)) {
            case 0: {
                // Any character but Esc, which would end the run.
                std::uint8_t key = static_cast<std::uint8_t>(1 + below(255));
                if (key == ExitKey) ++key;
                HeadlessScheduleKey(frame, key);
                break;
            }
            case 1:
                HeadlessScheduleKey(frame, 0);
                HeadlessScheduleKey(frame, static_cast<std::uint8_t>(59 + below(30)));  // function and arrow keys
                break;
            default:
                HeadlessScheduleKey(frame, 0);
                HeadlessScheduleKey(frame, CloseRequestCode);
                break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::int64_t frames = argc > 1 ? std::strtoll(argv[1], nullptr, 10) : 1000000;
    const unsigned long long start = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    if (frames <= SettledFrame) {
        std::fprintf(stderr, "varnotel_soak: frames must exceed %lld\n", static_cast<long long>(SettledFrame));
        return 2;
    }

    // The whole script is laid out before the first frame, so its memory is in both figures.
    HeadlessReset();
    std::mt19937_64 random(start);
    for (std::int64_t frame = 1; frame <= frames; ++frame) ScheduleFrame(random, frame);
    HeadlessEndAfterFrame(frames);
    HeadlessSetFrameHook(&OnFrame, nullptr);

    const int code = RunProgram();
    const long endKiB = ResidentKiB();

    std::printf("soak: %lld frames, start %llu, loop exit %d, %lld plots, %lld keys taken\n",
                static_cast<long long>(HeadlessFrame()), start, code, static_cast<long long>(HeadlessPlotCount()),
                static_cast<long long>(HeadlessTakeKeyCount()));
    std::printf("soak: VmRSS %ld KiB at frame %lld, %ld KiB at frame %lld, growth %ld KiB\n", SettledKiB,
                static_cast<long long>(SettledFrame), endKiB, static_cast<long long>(HeadlessFrame()),
                endKiB - SettledKiB);
    if (code != 0 || HeadlessFrame() != frames) {
        std::fprintf(stderr, "soak: the loop ended after frame %lld with %d, expected frame %lld with 0\n",
                     static_cast<long long>(HeadlessFrame()), code, static_cast<long long>(frames));
        return 1;
    }
    if (SettledKiB < 0 || endKiB < 0) {
        std::fprintf(stderr, "soak: cannot read VmRSS from /proc/self/status\n");
        return 1;
    }
    if (endKiB - SettledKiB > LeakAllowanceKiB) {
        std::fprintf(stderr, "soak: resident memory grew by %ld KiB after frame %lld, allowed %ld KiB\n",
                     endKiB - SettledKiB, static_cast<long long>(SettledFrame), LeakAllowanceKiB);
        return 1;
    }
    return 0;
}
