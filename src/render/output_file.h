// Output files that appear whole or not at all.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

/// The output name that means standard output, as in most Unix tools.
inline constexpr std::string_view StandardOutputName = "-";

/// A file written under a temporary name beside its final one, renamed over it only when complete,
/// so a reader sees the old file or the whole new one. Removed if a signal ends the process while
/// it is open. A file with other names (hard links) is instead copied into the old one when complete,
/// so that every name shows the new content. Standard output ("-") is written straight through.
struct PendingFile {
    std::string Path;      ///< final name, links resolved; "-" for standard output
    std::string TempPath;  ///< name while it is written; "" for standard output
    int Fd = -1;           ///< -1 once committed or abandoned
    int Problem = 0;       ///< errno of the first failed write, 0 while all went well
    bool Replaces = false;  ///< a file is there already: the new one takes over its mode and owner
    bool InPlace = false;   ///< the file there has other names too: rewritten where it is, not replaced
    mode_t Mode = 0;
    uid_t Owner = 0;
    gid_t Group = 0;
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
