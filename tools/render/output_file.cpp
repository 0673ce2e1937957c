// Output files that appear whole or not at all.
#include "render/output_file.h"

#include "render/render_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Failure(const std::string& path, int code) {
    return "cannot write " + QuotedPath(path) + ": " + std::strerror(code);
}

// A new, empty file beside `path` with a name no one else uses; fd is -1 when it cannot be made.
struct TempFile {
    int Fd = -1;
    std::string Path;
};

TempFile MakeTempBeside(const std::string& path) {
    TempFile temp;
    std::string pattern = path + ".tmp-XXXXXX";
    temp.Fd = mkstemp(pattern.data());
    if (temp.Fd >= 0) temp.Path = pattern;
    return temp;
}

mode_t NewFileMode() {
    // The umask can only be read by setting it; put it straight back.
    mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string CheckWritable(const std::string& path) {
    if (IsFolder(path)) return Failure(path, EISDIR);
    TempFile temp = MakeTempBeside(path);
    if (temp.Fd < 0) return Failure(path, errno);
    close(temp.Fd);
    unlink(temp.Path.c_str());
    return "";
}

std::string WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (IsFolder(path)) return Failure(path, EISDIR);
    TempFile temp = MakeTempBeside(path);
    if (temp.Fd < 0) return Failure(path, errno);
    int problem = 0;
    std::size_t done = 0;
    while (problem == 0 && done < bytes.size()) {
        ssize_t wrote = write(temp.Fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) problem = wrote < 0 ? errno : EIO;
        else done += static_cast<std::size_t>(wrote);
    }
    if (problem == 0 && fchmod(temp.Fd, NewFileMode()) != 0) problem = errno;
    // close reports the errors of delayed writes, on network file systems among others.
    if (close(temp.Fd) != 0 && problem == 0) problem = errno;
    if (problem == 0 && std::rename(temp.Path.c_str(), path.c_str()) != 0) problem = errno;
    if (problem != 0) {
        unlink(temp.Path.c_str());
        return Failure(path, problem);
    }
    return "";
}
