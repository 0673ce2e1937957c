// Output files that appear whole or not at all.
#include "render/output_file.h"

#include "render/numbers_and_quotes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Temporary names to remove if a signal ends the process: only what a signal handler may touch.
constexpr int MaxPendingFiles = 8;
std::atomic<const char*> PendingNames[MaxPendingFiles];

// Every signal whose default action ends the process and that a handler can catch, but SIGXFSZ, which
// is ignored so that a file-size limit shows as a failed write. The real-time signals are added at run
// time: their range is not a constant.
constexpr int FixedCleanupSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                       SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
#ifdef SIGSTKFLT
                                       SIGSTKFLT,
#endif
                                       SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
// Signals the processor raises at a faulting instruction: returning from the handler runs it again.
constexpr int FaultSignals[] = {SIGILL, SIGTRAP, SIGBUS, SIGFPE, SIGSEGV};

// What each signal did before the clean-up took it over, restored before the signal is passed on.
struct sigaction PreviousAction[NSIG];

// Most links followed to the file a dangling link names; the kernel's own limit.
constexpr int MaxLinkHops = 40;
// Longest file name when the folder does not say, bytes.
constexpr long FallbackNameMax = 255;
constexpr char TempSuffix[] = ".tmp-XXXXXX";
constexpr std::size_t TempSuffixLength = sizeof TempSuffix - 1;

bool IsFault(int signal) {
    for (int fault : FaultSignals)
        if (signal == fault) return true;
    return false;
}

extern "C" void RemovePendingAndPassOn(int signal, siginfo_t* info, void*) {
    for (std::atomic<const char*>& name : PendingNames)
        if (const char* path = name.load()) unlink(path);
    sigaction(signal, &PreviousAction[signal], nullptr);
    // A fault the processor raised happens again on return, now under the previous action and with
    // its own address, which a sanitizer's report needs; one sent by kill has to be sent again.
    if (info != nullptr && info->si_code > 0 && IsFault(signal)) return;
    raise(signal);
}

std::vector<int> CleanupSignals() {
    std::vector<int> signals(std::begin(FixedCleanupSignals), std::end(FixedCleanupSignals));
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    return signals;
}

sigset_t CleanupSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : CleanupSignals()) sigaddset(&set, signal);
    return set;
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

bool IsStandardOutput(const std::string& path) { return path == StandardOutputName; }

std::string Named(const std::string& path) {
    return IsStandardOutput(path) ? std::string("standard output") : QuotedPath(path);
}

std::string Failure(const std::string& path, int code) {
    return "cannot write " + Named(path) + ": " + std::strerror(code);
}

// "dir/" of "dir/name", "" of a bare name: the folder a new file beside `path` goes into.
std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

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

const char* KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

// The name a link leads to, relative to the link's folder when the link says so; "" when unreadable.
std::string ReadLink(const std::string& link) {
    std::vector<char> buffer(PATH_MAX + 1);
    ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size() - 1);
    if (length <= 0) return "";
    std::string to(buffer.data(), static_cast<std::size_t>(length));
    return to[0] == '/' ? to : FolderOf(link) + to;
}

// The file the new one replaces or creates. Links are followed, so that a link stays and what it names
// gets the new file, even when that does not exist yet; anything already there that is not a plain
// file (a folder, a device such as /dev/null, a pipe such as /dev/stdout into one) is refused rather
// than renamed over. Returns "" or the reason.
std::string ResolveTarget(const std::string& path, PendingFile& file) {
    file.Path = path;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return Failure(path, EISDIR);
        if (!S_ISREG(info.st_mode))
            return "cannot write " + QuotedPath(path) + ": " + KindOf(info.st_mode) +
                   ", not a plain file, so it is left as it is; give - for standard output";
        // Refused as the shell's > and cp refuse it: the rename needs only the folder's permission,
        // and would quietly replace a file its owner protected. Root may write any file, as with >.
        if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return Failure(path, errno);
        char* real = realpath(path.c_str(), nullptr);
        if (real == nullptr) return Failure(path, errno);
        file.Path = real;
        std::free(real);
        file.Replaces = true;
        file.InPlace = info.st_nlink > 1;
        file.Mode = info.st_mode & 07777;
        file.Owner = info.st_uid;
        file.Group = info.st_gid;
        return "";
    }
    if (errno != ENOENT) return Failure(path, errno);
    // Nothing there, or a link to nothing: follow the links by hand to the name to create.
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        if (lstat(file.Path.c_str(), &info) != 0) return "";  // a missing folder is reported by CreateFailure
        if (!S_ISLNK(info.st_mode)) return "";
        std::string next = ReadLink(file.Path);
        if (next.empty()) return Failure(path, errno != 0 ? errno : ENOENT);
        file.Path = next;
    }
    return Failure(path, ELOOP);
}

// The temporary name beside `target`: its own name cut short where needed, so that the suffix never
// takes a name at the length limit over it.
std::string TempNameFor(const std::string& target) {
    std::string folder = FolderOf(target);
    std::string name = target.substr(folder.size());
    long nameMax = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0) nameMax = FallbackNameMax;
    std::size_t keep = static_cast<std::size_t>(nameMax) - TempSuffixLength;
    if (name.size() > keep) name.resize(keep);
    return folder + name + TempSuffix;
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

// Writes all of `bytes` at `offset`; returns 0 or the errno of the failure.
int WriteAllAt(int fd, const char* bytes, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t wrote = pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return wrote < 0 ? errno : EIO;
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

// Reads up to `size` bytes from `offset` into `bytes`, fewer at the end of the file; returns 0 or the errno.
int ReadUpTo(int fd, std::vector<char>& bytes, std::size_t size, off_t offset) {
    bytes.resize(size);
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = pread(fd, bytes.data() + done, size - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return 0;
}

// Bytes copied from the temporary file into a linked one at a time.
constexpr std::size_t CopyChunk = 1 << 16;

// Rewrites a file that has other names where it is, from the complete temporary file, so that every
// name shows the new content. The bytes it overwrites are read first and written back if any write
// fails, and the signals that would end the process wait until the copy is over: a failure leaves the
// old content, as the rename would.
int CopyIntoPlace(const PendingFile& file) {
    struct stat fresh {};
    if (fstat(file.Fd, &fresh) != 0) return errno;
    const auto freshSize = static_cast<std::size_t>(fresh.st_size);
    int target = open(file.Path.c_str(), O_RDWR | O_CLOEXEC);
    if (target < 0) return errno;
    struct stat info {};
    std::vector<char> old;
    int problem = fstat(target, &info) != 0 ? errno : 0;
    if (problem == 0) problem = ReadUpTo(target, old, std::min(static_cast<std::size_t>(info.st_size), freshSize), 0);
    sigset_t cleanup = CleanupSignalSet(), previous;
    sigprocmask(SIG_BLOCK, &cleanup, &previous);
    const bool started = problem == 0;
    std::vector<char> chunk;
    for (std::size_t at = 0; problem == 0 && at < freshSize; at += chunk.size()) {
        problem = ReadUpTo(file.Fd, chunk, std::min(CopyChunk, freshSize - at), static_cast<off_t>(at));
        if (problem == 0 && chunk.empty()) problem = EIO;  // the temporary file shrank under us
        if (problem == 0) problem = WriteAllAt(target, chunk.data(), chunk.size(), static_cast<off_t>(at));
    }
    if (problem == 0 && ftruncate(target, fresh.st_size) != 0) problem = errno;
    if (problem != 0 && started) {
        // Only the bytes up to the new size were overwritten, and the length is still the old one.
        (void)WriteAllAt(target, old.data(), old.size(), 0);
        (void)ftruncate(target, info.st_size);
    }
    // close reports the errors of delayed writes.
    if (close(target) != 0 && problem == 0) problem = errno;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return problem;
}

std::string FileIdentity(const struct stat& info) {
    return "file " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

// What identifies the file an output lands in: device and inode when it exists, else its folder,
// links resolved, and its name.
std::string Identity(const std::string& path) {
    struct stat info {};
    bool exists = IsStandardOutput(path) ? fstat(STDOUT_FILENO, &info) == 0 : stat(path.c_str(), &info) == 0;
    if (exists) return FileIdentity(info);
    if (IsStandardOutput(path)) return "standard output";
    PendingFile resolved;
    ResolveTarget(path, resolved);
    std::string folder = FolderOf(resolved.Path);
    std::string name = resolved.Path.substr(folder.size());
    char* real = realpath(folder.empty() ? "." : folder.c_str(), nullptr);
    if (real == nullptr) return "name " + resolved.Path;
    std::string identity = "name " + std::string(real) + "/" + name;
    std::free(real);
    return identity;
}

}  // namespace

void PrepareOutputSignals() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    // A signal ignored when the program started stays ignored: nohup and background jobs rely on it.
    struct sigaction current {};
    if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGXFSZ, SIG_IGN);
    sigset_t all = CleanupSignalSet();
    for (int signal : CleanupSignals()) {
        if (sigaction(signal, nullptr, &PreviousAction[signal]) != 0) continue;
        if (PreviousAction[signal].sa_handler == SIG_IGN) continue;
        struct sigaction cleanup {};
        cleanup.sa_sigaction = &RemovePendingAndPassOn;
        cleanup.sa_flags = SA_SIGINFO;
        cleanup.sa_mask = all;  // two signals at once remove the files once and pass the first on
        sigaction(signal, &cleanup, nullptr);
    }
}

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
    if (opened.Fd >= 0) Register(opened.TempPath);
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
    Unregister(file.TempPath);
    return problem == 0 ? "" : Failure(file.Path, problem);
}

void PendingAbandon(PendingFile& file) {
    if (file.Fd < 0) return;
    close(file.Fd);
    file.Fd = -1;
    if (file.TempPath.empty()) return;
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

std::string DistinctOutputs(std::span<const NamedOutput> outputs) {
    std::vector<std::string> identities;
    for (const NamedOutput& output : outputs) identities.push_back(Identity(output.Path));
    for (std::size_t later = 1; later < outputs.size(); ++later)
        for (std::size_t earlier = 0; earlier < later; ++earlier) {
            if (identities[earlier] != identities[later]) continue;
            const NamedOutput& a = outputs[earlier];
            const NamedOutput& b = outputs[later];
            std::string where = IsStandardOutput(a.Path) || IsStandardOutput(b.Path)
                                    ? std::string("standard output")
                                    : QuotedPath(b.Path);
            return std::string(a.Option) + " and " + std::string(b.Option) + " both write to " + where +
                   ": give each output its own file";
        }
    return "";
}

std::string OutputsSpareInput(const NamedOutput& input, std::span<const NamedOutput> outputs) {
    struct stat info {};
    if (stat(input.Path.c_str(), &info) != 0) return "";
    const std::string read = FileIdentity(info);
    for (const NamedOutput& output : outputs) {
        if (Identity(output.Path) != read) continue;
        return std::string(output.Option) + " would replace " + QuotedPath(input.Path) + ", which " +
               std::string(input.Option) + " reads: give the output a file of its own";
    }
    return "";
}
