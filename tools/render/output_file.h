// Output files that appear whole or not at all.
#pragma once

#include <cstdint>
#include <span>
#include <string>

/// Fails early, before a long run, when `path` could not be written: its folder refuses a new file,
/// or the path names a folder. Leaves nothing behind. Returns "" or the reason.
std::string CheckWritable(const std::string& path);

/// Replaces `path` with `bytes`: written to a new file in the same folder, then renamed over it, so a
/// reader sees the old file or the whole new one, never a part. Returns "" or the reason.
std::string WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);
