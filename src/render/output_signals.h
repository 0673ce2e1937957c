// The clean-up of output files when a signal ends the process: the temporary names it removes first.
#pragma once

#include <csignal>
#include <string>

/// Makes every catchable signal that would end the process remove the pending files first, except
/// those the caller set to be ignored, and turns a file-size limit into a failed write (EFBIG) rather
/// than a death. Called once at start; PendingOpen calls it too.
void PrepareOutputSignals();

/// The signals that clean up: blocked while a file is created and named, or copied into place.
sigset_t CleanupSignalSet();
/// Has a signal that ends the process remove `path` first; a few names at a time (see MaxPendingFiles).
void RemoveOnSignal(const std::string& path);
/// Leaves `path` to its owner again: renamed or removed, it is no longer the handler's.
void KeepOnSignal(const std::string& path);
