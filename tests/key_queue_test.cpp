// The 31-byte key queue: order, overflow by whole keys, pairs never split.
#include "platform/key_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> Drain(KeyQueue& q) {
    std::vector<int> bytes;
    while (q.Count > 0) bytes.push_back(KeyQueuePop(q));
    return bytes;
}

TEST(KeyQueue, KeepsTypingOrder) {
    KeyQueue q{};
    KeyQueueClear(q);
    KeyQueuePushChar(q, 'a');
    KeyQueuePushPair(q, 72);
    KeyQueuePushChar(q, 27);
    EXPECT_EQ(Drain(q), (std::vector<int>{'a', 0, 72, 27}));
}

TEST(KeyQueue, FullQueueDropsItsOldestKey) {
    KeyQueue q{};
    KeyQueueClear(q);
    for (int k = 0; k < 40; ++k) KeyQueuePushChar(q, static_cast<std::uint8_t>('A' + k));
    ASSERT_EQ(q.Count, KeyQueueCapacity);
    std::vector<int> bytes = Drain(q);
    EXPECT_EQ(bytes.front(), 'A' + 9) << "the nine oldest keys went";
    EXPECT_EQ(bytes.back(), 'A' + 39);
}

TEST(KeyQueue, OverflowNeverSplitsAPair) {
    // Pairs and single keys interleaved far past the capacity: whatever is left must parse into
    // whole keys from its first byte, and the newest key (Esc here) is always kept.
    for (int singlesFirst = 0; singlesFirst < 4; ++singlesFirst) {
        KeyQueue q{};
        KeyQueueClear(q);
        for (int k = 0; k < singlesFirst; ++k) KeyQueuePushChar(q, 'x');
        for (int k = 0; k < 1000; ++k) {
            if (k % 3 == 0)
                KeyQueuePushChar(q, 'z');
            else
                KeyQueuePushPair(q, 107);
        }
        KeyQueuePushChar(q, 27);
        EXPECT_LE(q.Count, KeyQueueCapacity);
        std::vector<int> bytes = Drain(q);
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            if (bytes[k] == 0) {
                ASSERT_LT(k + 1, bytes.size()) << "pair cut at the end";
                EXPECT_EQ(bytes[k + 1], 107)
                    << "byte " << k << " of " << bytes.size() << ", singles first " << singlesFirst;
                ++k;
            } else {
                EXPECT_TRUE(bytes[k] == 'z' || bytes[k] == 27) << "stray byte " << bytes[k] << " at " << k;
            }
        }
        EXPECT_EQ(bytes.back(), 27);
    }
}

TEST(KeyQueue, APairIntoAQueueWithOneFreeByteDropsTheOldestKey) {
    KeyQueue q{};
    KeyQueueClear(q);
    KeyQueuePushPair(q, 59);
    for (int k = 0; k < KeyQueueCapacity - 3; ++k) KeyQueuePushChar(q, 'k');
    ASSERT_EQ(q.Count, KeyQueueCapacity - 1);
    KeyQueuePushPair(q, 60);
    // The oldest key is the pair 0, 59: both its bytes go, not just its 0.
    std::vector<int> bytes = Drain(q);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(KeyQueueCapacity - 1));
    EXPECT_EQ(bytes.front(), 'k');
    EXPECT_EQ(bytes[bytes.size() - 2], 0);
    EXPECT_EQ(bytes.back(), 60);
}

}  // namespace
