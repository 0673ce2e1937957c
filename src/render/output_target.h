// Where an output file lands: its links followed to the file it replaces or creates, the temporary
// name beside it, and the copy into a file that has other names (hard links) too.
#pragma once

#include "render/output_file.h"

#include <cstddef>
#include <string>

/// The suffix of a temporary name, its X's made unique by mkstemp.
inline constexpr char TempSuffix[] = ".tmp-XXXXXX";
inline constexpr std::size_t TempSuffixLength = sizeof TempSuffix - 1;

/// True for "-", the name of standard output.
bool IsStandardOutput(const std::string& path);
/// "standard output", or the name quoted.
std::string Named(const std::string& path);
/// "cannot write NAME: REASON" for the errno `code`.
std::string Failure(const std::string& path, int code);
/// "dir/" of "dir/name", "" of a bare name: the folder a new file beside `path` goes into.
std::string FolderOf(const std::string& path);

/// Sets file.Path to the file the new one replaces or creates, links followed (so a link stays and what
/// it names gets the new file, even when that does not exist yet), and, for a file already there, what
/// the new one takes over from it. Anything there that is not a plain file (a folder, a device such as
/// /dev/null, a pipe) is refused rather than renamed over. Returns "" or the reason.
std::string ResolveTarget(const std::string& path, PendingFile& file);
/// The temporary name beside `target`: its own name cut short where needed, so that the suffix never
/// takes a name at the length limit over it.
std::string TempNameFor(const std::string& target);
/// Rewrites file.Path, which has other names, where it is from the complete temporary file, so that
/// every name shows the new content; a failure leaves the old content. Returns 0 or the errno.
int CopyIntoPlace(const PendingFile& file);
