// Hostile input through the whole frame loop: the fuzzer's corpus, 16-bit mouse extremes and key floods.
#include "frame_bytes.h"

#include "app/frame_loop.h"
#include "platform/headless/headless_control.h"
#include "platform/key_queue.h"
#include "platform/platform.h"
#include "scene/scene_state.h"
#include "test_surface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace {

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Byte-script commands, as frame_bytes.h lays them out.
void NextFrame(std::vector<std::uint8_t>& script) { script.push_back(0); }
void Mouse(std::vector<std::uint8_t>& script, std::uint16_t x, std::uint16_t y, std::uint16_t buttons) {
    script.push_back(1);
    for (std::uint16_t word : {x, y, buttons}) {
        script.push_back(static_cast<std::uint8_t>(word & 0xFF));
        script.push_back(static_cast<std::uint8_t>(word >> 8));
    }
}

TEST(FuzzCorpus, EveryInputRunsCleanly) {
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VARNOTEL_FUZZ_CORPUS)) {
        const std::vector<std::uint8_t> bytes = ReadFile(entry.path());
        EXPECT_EQ(RunFrameBytes(bytes.data(), bytes.size()), "") << "input " << entry.path().filename();
        ++inputs;
    }
    EXPECT_GT(inputs, 0) << "no corpus in " << VARNOTEL_FUZZ_CORPUS;
}

TEST(FuzzCorpus, CutAndEmptyInputsRunCleanly) {
    // A mouse command cut in its operands, an opcode alone, nothing at all.
    const std::vector<std::vector<std::uint8_t>> inputs = {{}, {1, 0xFF, 0xFF, 0xFF}, {6}, {7}, {0, 0, 0, 0, 0}};
    for (const auto& bytes : inputs)
        EXPECT_EQ(RunFrameBytes(bytes.data(), bytes.size()), "") << "input of " << bytes.size() << " bytes";
}

TEST(MouseExtremes, SixteenBitPositionsNeitherTrapNorHang) {
    // The pointer position is any 16-bit value: 65535 pixels is about 82 room widths out. The source
    // moves in one frame (left button), the listener in the next (right button), both stay there.
    // The walls, one pixel past the right wall, the far wall of the next room.
    const std::vector<std::uint16_t> xs = {0, LastColumn, SurfaceWidth, 2 * LastColumn, 32768, 65535};
    const std::vector<std::uint16_t> ys = {0, LastRow, 65535};
    for (std::uint16_t sx : xs) {
        for (std::uint16_t sy : ys) {
            std::vector<std::uint8_t> script;
            Mouse(script, sx, sy, 1);
            for (std::uint16_t lx : xs) {
                NextFrame(script);
                Mouse(script, lx, static_cast<std::uint16_t>(65535 - sy), 2);
            }
            EXPECT_EQ(RunFrameBytes(script.data(), script.size()), "")
                << "source at pixel (" << sx << ", " << sy << ")";
        }
    }
}

/// A key as typed: one byte, or the pair 0, code.
struct Key {
    bool Pair;
    std::uint8_t Code;
};

/// Queues all keys in frame 2 and runs frames until Esc or the frame limit. Returns the key each
/// frame read from frame 2 on (0 for none), and checks the queue never holds more than fits.
std::vector<int> RunFlood(const std::vector<Key>& keys, std::int64_t frameLimit) {
    Scene = SceneState{};
    HeadlessReset();
    for (const Key& key : keys) {
        if (key.Pair) HeadlessScheduleKey(2, 0);
        HeadlessScheduleKey(2, key.Code);
    }
    HeadlessEndAfterFrame(frameLimit);
    BeginRun();
    EXPECT_TRUE(OpenFrameLoop());
    std::vector<int> read;
    for (;;) {
        const bool esc = RunOneFrame();
        EXPECT_LE(HeadlessKeysQueued(), KeyQueueCapacity) << "after frame " << HeadlessFrame();
        if (HeadlessFrame() >= 2) read.push_back(Scene.LastKey);
        if (esc) break;
    }
    CloseFrameLoop();
    EndRun();
    return read;
}

/// The keys a 31-byte queue keeps of `keys`: the newest whole keys that fit, in order.
std::vector<Key> NewestThatFit(const std::vector<Key>& keys) {
    std::vector<Key> kept;
    int bytes = 0;
    for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
        bytes += k->Pair ? 2 : 1;
        if (bytes > KeyQueueCapacity) break;
        kept.insert(kept.begin(), *k);
    }
    return kept;
}

std::vector<Key> RandomKeys(std::mt19937& random, int count) {
    std::vector<Key> keys;
    for (int k = 0; k < count; ++k) {
        switch (random() % 3) {
            case 0:
                keys.push_back({false, static_cast<std::uint8_t>('a' + random() % 26)});
                break;
            case 1:
                keys.push_back({true, static_cast<std::uint8_t>(59 + random() % 30)});
                break;
            default:
                keys.push_back({true, 107});
                break;
        }
    }
    return keys;
}

TEST(KeyFlood, ThousandsOfKeysInOneFrameKeepTheNewestWholeKeys) {
    // Each frame reads one whole key; what is read after the flood is exactly the newest keys that
    // fit in 31 bytes, so no pair was split and no byte was invented.
    std::mt19937 random(11);
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<Key> keys = RandomKeys(random, 1000 + static_cast<int>(random() % 4000));
        const std::vector<Key> kept = NewestThatFit(keys);
        const std::vector<int> read = RunFlood(keys, 3 + static_cast<std::int64_t>(kept.size()));
        ASSERT_EQ(read.size(), kept.size() + 2) << "trial " << trial << ": frames after the flood, with the final Esc";
        for (std::size_t k = 0; k < kept.size(); ++k)
            ASSERT_EQ(read[k], kept[k].Code) << "trial " << trial << ", " << keys.size() << " keys: frame " << k + 2;
        EXPECT_EQ(read[kept.size()], 0) << "trial " << trial << ": the queue is empty once the kept keys are read";
    }
}

TEST(KeyFlood, EscAmongTheNewestKeysEndsTheLoop) {
    // Esc followed by closes: kept while Esc and what follows fit in 31 bytes, lost one key beyond.
    struct Case {
        const char* Name;
        int ClosesBefore, ClosesAfter, CharsAfter;
        bool EscKept;
    };
    const Case cases[] = {
        {"Esc last after 5000 closes", 5000, 0, 0, true},
        {"Esc then 15 closes: 31 bytes", 5000, 15, 0, true},
        {"Esc then 15 closes and a character: 32 bytes", 5000, 15, 1, false},
        {"Esc then 30 characters", 0, 0, 30, true},
        {"Esc then 31 characters", 0, 0, 31, false},
    };
    for (const Case& c : cases) {
        std::vector<Key> keys(c.ClosesBefore, Key{true, 107});
        keys.push_back({false, ExitKey});
        keys.insert(keys.end(), c.ClosesAfter, Key{true, 107});
        keys.insert(keys.end(), c.CharsAfter, Key{false, 'q'});
        const std::int64_t limit = 100;
        const std::vector<int> read = RunFlood(keys, limit);
        const std::size_t keysBeforeEsc = NewestThatFit(keys).size() - 1 - c.ClosesAfter - c.CharsAfter;
        if (c.EscKept) {
            ASSERT_EQ(read.size(), keysBeforeEsc + 1) << c.Name << ": frames from the flood to Esc";
        } else {
            EXPECT_EQ(read.size(), static_cast<std::size_t>(limit - 1))
                << c.Name << ": only the frame limit ends the run";
        }
        EXPECT_EQ(read.back(), ExitKey) << c.Name;
    }
}

}  // namespace
