// Output files that appear whole or not at all.
#include "render/output_file.h"

#include "render/render_text.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Temporary names to remove if a signal ends the process: only what a signal handler may touch.
constexpr int MaxPendingFiles = 8;
std::atomic<const char*> PendingNames[MaxPendingFiles];
constexpr int CleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemovePendingAndDie(int signal) {
    for (std::atomic<const char*>& name : PendingNames)
        if (const char* path = name.load()) unlink(path);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void InstallCleanup() {
    static bool installed = false;
    if (installed) return;
    for (int signal : CleanupSignals) std::signal(signal, &RemovePendingAndDie);
    installed = true;
}

// Keeps its own copy of the name, so that moving the PendingFile cannot leave the handler a stale pointer.
void Register(const std::string& path) {
    char* copy = strdup(path.c_str());
    if (copy == nullptr) return;
    for (std::atomic<const char*>& name : PendingNames) {
        const char* empty = nullptr;
        if (name.compare_exchange_strong(empty, copy)) return;
    }
    std::free(copy);  // all places taken: this one file goes uncleaned after a signal
}

void Unregister(const std::string& path) {
    for (std::atomic<const char*>& name : PendingNames) {
        const char* held = name.load();
        if (held == nullptr || path != held) continue;
        name.store(nullptr);
        std::free(const_cast<char*>(held));
    }
}

std::string Failure(const std::string& path, int code) {
    return "cannot write " + QuotedPath(path) + ": " + std::strerror(code);
}

// The file the new one replaces. A link is followed, so that the link stays and what it names gets
// the new file; anything already there that is not a plain file (a folder, a device such as
// /dev/null, a pipe) is refused rather than renamed over. Returns 0 or the errno to report.
int ResolveTarget(const std::string& path, std::string& target) {
    target = path;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return 0;  // nothing there yet; a missing folder fails at mkstemp
    if (S_ISLNK(info.st_mode)) {
        char* real = realpath(path.c_str(), nullptr);
        if (real == nullptr) return errno;  // a link to nothing, or through a missing folder
        target = real;
        std::free(real);
        if (stat(target.c_str(), &info) != 0) return errno;
    }
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!S_ISREG(info.st_mode)) return EINVAL;
    return 0;
}

std::string TargetFailure(const std::string& path, int code) {
    if (code == EINVAL) return "cannot write " + QuotedPath(path) + ": not a plain file, so it is left as it is";
    return "cannot write " + QuotedPath(path) + ": " + std::strerror(code);
}

mode_t NewFileMode() {
    // The umask can only be read by setting it; put it straight back.
    mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

std::string PendingOpen(PendingFile& file, const std::string& path) {
    // Checked first: the rename at the end would fail only after all the work.
    std::string target;
    if (int problem = ResolveTarget(path, target); problem != 0) return TargetFailure(path, problem);
    InstallCleanup();
    // Held back until the name is registered, so that no signal can fall between creating and registering.
    sigset_t cleanup, previous;
    sigemptyset(&cleanup);
    for (int signal : CleanupSignals) sigaddset(&cleanup, signal);
    sigprocmask(SIG_BLOCK, &cleanup, &previous);
    std::string temp = target + ".tmp-XXXXXX";
    int fd = mkstemp(temp.data());
    int problem = errno;
    if (fd >= 0) Register(temp);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (fd < 0) return Failure(path, problem);
    file = PendingFile{target, temp, fd, 0};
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
    if (problem == 0 && fchmod(file.Fd, NewFileMode()) != 0) problem = errno;
    // close reports the errors of delayed writes, on network file systems among others.
    if (close(file.Fd) != 0 && problem == 0) problem = errno;
    file.Fd = -1;
    if (problem == 0 && std::rename(file.TempPath.c_str(), file.Path.c_str()) != 0) problem = errno;
    if (problem != 0) unlink(file.TempPath.c_str());
    Unregister(file.TempPath);
    return problem == 0 ? "" : Failure(file.Path, problem);
}

void PendingAbandon(PendingFile& file) {
    if (file.Fd < 0) return;
    close(file.Fd);
    file.Fd = -1;
    unlink(file.TempPath.c_str());
    Unregister(file.TempPath);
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
