// The keyboard queue of 8-bit codes.
#include "platform/key_queue.h"

void KeyQueueClear(KeyQueue& queue) {
    queue.Head = 0;
    queue.Count = 0;
}

static std::uint8_t ByteAt(const KeyQueue& queue, int k) { return queue.Bytes[(queue.Head + k) % KeyQueueCapacity]; }

// Drops the oldest key: both bytes when it is a pair (a 0 with a byte after it).
static void DropOldestKey(KeyQueue& queue) {
    int width = (ByteAt(queue, 0) == 0 && queue.Count >= 2) ? 2 : 1;
    queue.Head = (queue.Head + width) % KeyQueueCapacity;
    queue.Count -= width;
}

static void Append(KeyQueue& queue, std::uint8_t byte) {
    queue.Bytes[(queue.Head + queue.Count) % KeyQueueCapacity] = byte;
    ++queue.Count;
}

void KeyQueuePushChar(KeyQueue& queue, std::uint8_t code) {
    while (queue.Count + 1 > KeyQueueCapacity) DropOldestKey(queue);
    Append(queue, code);
}

void KeyQueuePushPair(KeyQueue& queue, std::uint8_t code) {
    while (queue.Count + 2 > KeyQueueCapacity) DropOldestKey(queue);
    Append(queue, 0);
    Append(queue, code);
}

std::uint8_t KeyQueuePop(KeyQueue& queue) {
    std::uint8_t byte = queue.Bytes[queue.Head];
    queue.Head = (queue.Head + 1) % KeyQueueCapacity;
    --queue.Count;
    return byte;
}
