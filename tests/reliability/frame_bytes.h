// Runs the whole frame loop over the headless backend on a byte string read as scripted input.
// Shared by the fuzzer and by the test that replays its corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// Frames one input may script; the run ends after the last frame with an event plus one, or later
/// while keys are left to read, but never after the last scripted frame plus one, and never later
/// than this plus one, so that every input has an end.
inline constexpr std::int64_t FrameBytesMaxFrames = 12;

/// The byte string is a list of commands, each an opcode byte (taken modulo 8) and its operands:
///   0          the following events belong to the next frame
///   1          mouse event: x, y and button code, each 16 bits little-endian (any value)
///   2          the same with x and y taken modulo 2048: the surface and the rooms next to it, where
///              most inputs should fall (a listener far out costs 600,000 dots a frame)
///   3          one key byte
///   4          a key without a character: the pair 0, byte
///   5          a close request: the pair 0, 107
///   6          a key flood: count byte, key byte; the key is queued count * 8 times
///   7          skip: the following events belong count byte frames later
/// A command cut short by the end of the string is dropped.
///
/// Runs the loop with the floating-point traps on, exactly as the program does, and checks what
/// the loop leaves behind. Returns an empty string, or what went wrong. A trap or a stray write
/// is not returned: it ends the process, which is what the fuzzer and the sanitizers look for.
std::string RunFrameBytes(const std::uint8_t* data, std::size_t size);
