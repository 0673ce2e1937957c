// Where an output file lands: its links followed to the file it replaces or creates, the temporary
// name beside it, and the copy into a file that has other names (hard links) too.
#include "render/output_target.h"

#include "render/numbers_and_quotes.h"
#include "render/output_signals.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Most links followed to the file a dangling link names; the kernel's own limit.
constexpr int MaxLinkHops = 40;
// Longest file name when the folder does not say, bytes.
constexpr long FallbackNameMax = 255;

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

}  // namespace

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
