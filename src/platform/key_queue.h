// The keyboard queue of 8-bit codes, shared by every backend. Not locked: the backend holds its own lock.
#pragma once

#include <cstdint>

/// Bytes the queue holds at most.
inline constexpr int KeyQueueCapacity = 31;

/// A ring of key bytes. A key is one byte, or the pair 0, code for a key without a character.
struct KeyQueue {
    std::uint8_t Bytes[KeyQueueCapacity];
    int Head;   ///< index of the oldest byte
    int Count;  ///< bytes held
};

void KeyQueueClear(KeyQueue& queue);
/// Appends one byte, dropping the oldest keys while there is no room. A 0 pairs with the byte after it.
void KeyQueuePushChar(KeyQueue& queue, std::uint8_t code);
/// Appends the pair 0, code as one key, dropping the oldest keys while there is no room for both bytes.
void KeyQueuePushPair(KeyQueue& queue, std::uint8_t code);
/// Removes and returns the oldest byte; the queue must not be empty.
std::uint8_t KeyQueuePop(KeyQueue& queue);
