// Output files that appear whole or not at all.
#include "render/output_file.h"

#include "render/numbers_and_quotes.h"
#include "render/output_signals.h"
#include "render/output_target.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ShownFolder(const std::string& folder) { return QuotedPath(folder.empty() ? "." : folder); }

// Why the temporary file could not be made beside `target`: the folder is the usual culprit, and
// the user who owns the file itself would not think of it.
std::string CreateFailure(const std::string& path, const std::string& target, int code) {
    std::string start = "cannot write " + QuotedPath(path) + ": ";
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) start += "it links to " + QuotedPath(target) + ", and ";
    std::string folder = ShownFolder(FolderOf(target));
    if (code == ENOENT) return start + "its folder " + folder + " does not exist (" + std::strerror(code) + ")";
    if (code == EACCES)
        return start + "its folder " + folder +
               " is not writable; a new file is made there and renamed over the old one (" + std::strerror(code) +
               ")";
    return start + std::strerror(code);
}

std::string OpenStandardOutput(PendingFile& file) {
    file = PendingFile{};
    file.Path = StandardOutputName;
    if (isatty(STDOUT_FILENO))
        return "cannot write standard output: it is a terminal, which shows no picture; redirect it or give a file "
               "name";
    // A copy, so that closing it reports delayed errors and never closes the stream itself.
    file.Fd = dup(STDOUT_FILENO);
    if (file.Fd < 0) return Failure(file.Path, errno);
    return "";
}

mode_t NewFileMode() {
    // The umask can only be read by setting it; put it straight back.
    mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// The replaced file's owner and mode on the new one, as far as this process may give them: root can
// give the file back to its owner, anyone else only to one of their own groups. Owner first: a change
// of owner clears the set-user-ID bit that the mode may then set again.
int TakeOverOwnerAndMode(const PendingFile& file) {
    if (!file.Replaces) return fchmod(file.Fd, NewFileMode()) == 0 ? 0 : errno;
    // When neither is permitted the new file stays the writer's, and the mode is all that carries over.
    bool owned = fchown(file.Fd, file.Owner, file.Group) == 0 || fchown(file.Fd, static_cast<uid_t>(-1), file.Group) == 0;
    (void)owned;
    return fchmod(file.Fd, file.Mode) == 0 ? 0 : errno;
}

// The system's folder for temporary files, as TMPDIR names it.
std::string TempFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] == '/' ? folder : "/tmp";
}

}  // namespace

std::string PendingOpen(PendingFile& file, const std::string& path) {
    if (IsStandardOutput(path)) return OpenStandardOutput(file);
    // Checked first: the rename at the end would fail only after all the work.
    PendingFile opened;
    if (std::string problem = ResolveTarget(path, opened); !problem.empty()) return problem;
    PrepareOutputSignals();
    // Held back until the name is registered, so that no signal can fall between creating and registering.
    sigset_t cleanup = CleanupSignalSet(), previous;
    sigprocmask(SIG_BLOCK, &cleanup, &previous);
    opened.TempPath = TempNameFor(opened.Path);
    opened.Fd = mkstemp(opened.TempPath.data());
    int problem = errno;
    // A file rewritten in place needs no new name in its folder: the temporary file may live elsewhere.
    if (opened.Fd < 0 && opened.InPlace && (problem == EACCES || problem == EROFS)) {
        opened.TempPath = TempFolder() + "/varnotel-render" + TempSuffix;
        opened.Fd = mkstemp(opened.TempPath.data());
        if (opened.Fd >= 0) problem = 0;
    }
    if (opened.Fd >= 0) RemoveOnSignal(opened.TempPath);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (opened.Fd < 0) return CreateFailure(path, opened.Path, problem);
    file = opened;
    return "";
}

void PendingWrite(PendingFile& file, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (file.Fd >= 0 && file.Problem == 0 && done < bytes.size()) {
        ssize_t wrote = write(file.Fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0)
            file.Problem = wrote < 0 ? errno : EIO;
        else
            done += static_cast<std::size_t>(wrote);
    }
}

std::string PendingCommit(PendingFile& file) {
    if (file.Fd < 0) return Failure(file.Path, EBADF);
    int problem = file.Problem;
    if (file.InPlace) {
        // The copy reads the temporary file back, so its delayed write errors do not matter.
        if (problem == 0) problem = CopyIntoPlace(file);
        close(file.Fd);
    } else {
        if (problem == 0 && !file.TempPath.empty()) problem = TakeOverOwnerAndMode(file);
        // close reports the errors of delayed writes, on network file systems among others.
        if (close(file.Fd) != 0 && problem == 0) problem = errno;
    }
    file.Fd = -1;
    if (file.TempPath.empty()) return problem == 0 ? "" : Failure(file.Path, problem);
    if (problem == 0 && !file.InPlace && std::rename(file.TempPath.c_str(), file.Path.c_str()) != 0) problem = errno;
    if (problem != 0 || file.InPlace) unlink(file.TempPath.c_str());
    KeepOnSignal(file.TempPath);
    return problem == 0 ? "" : Failure(file.Path, problem);
}

void PendingAbandon(PendingFile& file) {
    if (file.Fd < 0) return;
    close(file.Fd);
    file.Fd = -1;
    if (file.TempPath.empty()) return;
    unlink(file.TempPath.c_str());
    KeepOnSignal(file.TempPath);
}

std::string CheckWritable(const std::string& path) {
    PendingFile probe;
    std::string error = PendingOpen(probe, path);
    PendingAbandon(probe);
    return error;
}

std::string WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    PendingFile file;
    std::string error = PendingOpen(file, path);
    if (!error.empty()) return error;
    PendingWrite(file, bytes);
    return PendingCommit(file);
}
