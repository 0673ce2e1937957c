// WAV encoding of sound samples with libsndfile, built in memory like the pictures.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

/// A mono WAV of 16-bit PCM samples at `rateHz`, as libsndfile writes it: the format chunk and the
/// data, no time stamp or other varying chunk, so equal samples give equal bytes.
/// Returns "" or what went wrong.
std::string EncodeWavPcm16(std::span<const std::int16_t> samples, int rateHz, std::vector<std::uint8_t>& wav);
