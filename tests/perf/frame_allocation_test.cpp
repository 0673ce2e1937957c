// The frame loop allocates nothing on the heap once its first frame is done, whatever the input.
#include "app/frame_loop.h"
#include "platform/headless/headless_control.h"
#include "platform/platform.h"
#include "scene/scene_state.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

/// Allocations seen while a run is watched: from the start of frame 2 until the window closes.
struct AllocationLog {
    bool Watching = false;
    std::int64_t Count = 0;
    std::int64_t FirstFrame = 0;
    std::size_t FirstSize = 0;
};

AllocationLog Log;

void NoteAllocation(std::size_t size) {
    // The headless frame number starts counting at each frame's mouse sample.
    if (!Log.Watching || !HeadlessWindowOpen() || HeadlessFrame() < 2) return;
    if (Log.Count++ == 0) {
        Log.FirstFrame = HeadlessFrame();
        Log.FirstSize = size;
    }
}

void* Allocate(std::size_t size, std::size_t alignment) {
    NoteAllocation(size);
    if (size == 0) size = 1;
    // aligned_alloc wants a size that is a whole number of alignments.
    void* p = alignment <= alignof(std::max_align_t)
                  ? std::malloc(size)
                  : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

// Every replaceable form, not just the two that libstdc++ routes the others through: a sanitizer
// runtime supplies each form itself, and any form left to it would go uncounted, or be freed here
// by a delete that does not match its allocator.
void* operator new(std::size_t size) { return Allocate(size, alignof(std::max_align_t)); }
void* operator new[](std::size_t size) { return Allocate(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size, alignof(std::max_align_t));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size, alignof(std::max_align_t));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size, static_cast<std::size_t>(alignment));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size, static_cast<std::size_t>(alignment));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

constexpr std::int64_t FramesRun = 10000;

/// Runs the whole loop for `frames` frames with the allocation log watching; returns the exit code.
int RunWatched(std::int64_t frames) {
    Log = AllocationLog{};
    HeadlessEndAfterFrame(frames);
    Log.Watching = true;
    const int code = RunFrameLoop();
    Log.Watching = false;
    return code;
}

/// Input that walks every branch of a frame: both buttons, the pointer on the walls and off the
/// surface, keys one at a time, key pairs and a burst that overflows the queue.
void ScheduleBusyInput() {
    for (std::int64_t frame = 2; frame < FramesRun; frame += 97) {
        const auto x = static_cast<std::uint16_t>(frame * 7 % SurfaceWidth);
        const auto y = static_cast<std::uint16_t>(frame * 13 % SurfaceHeight);
        const auto buttons = static_cast<std::uint16_t>(frame / 97 % 6);  // 0 none, 1 left, 2..5 listener codes
        HeadlessScheduleMouse(frame, x, y, buttons);
    }
    HeadlessScheduleMouse(3000, LastColumn, LastRow, SourceButton);
    HeadlessScheduleMouse(3001, 0, 0, ListenerButtons);
    HeadlessScheduleMouse(4000, 1500, 900, ListenerButtons);  // a listener off the surface
    HeadlessScheduleMouse(4001, 0, 300, SourceButton);        // column 0: back to the defaults
    for (std::int64_t frame = 10; frame < FramesRun; frame += 211) HeadlessScheduleKey(frame, 'a');
    for (std::int64_t frame = 50; frame < FramesRun; frame += 503) {
        HeadlessScheduleKey(frame, 0);
        HeadlessScheduleKey(frame, 107);
    }
    for (int k = 0; k < 300; ++k) HeadlessScheduleKey(6000, static_cast<std::uint8_t>('0' + k % 10));
}

TEST(FrameAllocation, TenThousandFramesAllocateNothingAfterTheFirst) {
    FreshScene();
    ScheduleBusyInput();
    ASSERT_EQ(RunWatched(FramesRun), 0);
    ASSERT_EQ(HeadlessFrame(), FramesRun) << "the run ended early";
    EXPECT_EQ(Log.Count, 0) << Log.Count << " heap allocations in frames 2.." << FramesRun << "; the first, of "
                            << Log.FirstSize << " bytes, in frame " << Log.FirstFrame << "; expected none";
}

// The count itself: an allocation slipped into one frame, through a frame hook, must be seen there,
// and only there. A short run shows it as well as a long one: the count is the same code either way.
std::unique_ptr<int[]> Slipped;
constexpr std::int64_t SlippedFrame = 50;

void AllocateInOneFrame(std::int64_t frame, const std::uint32_t*, void*) {
    if (frame == SlippedFrame) Slipped = std::make_unique<int[]>(40);
}

TEST(FrameAllocation, AnAllocationInsideTheLoopIsCounted) {
    FreshScene();
    HeadlessSetFrameHook(&AllocateInOneFrame, nullptr);
    const int code = RunWatched(2 * SlippedFrame);
    HeadlessSetFrameHook(nullptr, nullptr);
    Slipped.reset();
    ASSERT_EQ(code, 0);
    EXPECT_EQ(Log.Count, 1) << "allocations counted, expected the one made in frame " << SlippedFrame;
    EXPECT_EQ(Log.FirstFrame, SlippedFrame) << "frame of the first allocation counted";
    EXPECT_EQ(Log.FirstSize, 40 * sizeof(int)) << "bytes of the first allocation counted";
}

}  // namespace
