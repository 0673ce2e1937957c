// Output files that appear whole or not at all.
#pragma once

#include <cstdint>
#include <span>
#include <string>

/// A file written under a temporary name beside its final one, renamed over it only when complete,
/// so a reader sees the old file or the whole new one. Removed if the process is interrupted,
/// terminated or hung up on while it is open.
struct PendingFile {
    std::string Path;      ///< final name
    std::string TempPath;  ///< name while it is written
    int Fd = -1;           ///< -1 once committed or abandoned
    int Problem = 0;       ///< errno of the first failed write, 0 while all went well
};

/// Starts a pending file for `path`; returns "" or the reason it cannot be written.
std::string PendingOpen(PendingFile& file, const std::string& path);
/// Appends bytes; a failure is kept in Problem and reported by PendingCommit.
void PendingWrite(PendingFile& file, std::span<const std::uint8_t> bytes);
/// Gives the file its final name; on any failure removes it and returns the reason, else "".
std::string PendingCommit(PendingFile& file);
/// Removes the file; nothing is left behind. Harmless when already committed or abandoned.
void PendingAbandon(PendingFile& file);

/// Fails early, before a long run, when `path` could not be written. Leaves nothing behind.
std::string CheckWritable(const std::string& path);
/// Replaces `path` with `bytes` as a pending file; returns "" or the reason.
std::string WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);
