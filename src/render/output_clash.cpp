// The check that no two outputs of a run, nor an output and the file the run reads, are one file.
#include "render/output_clash.h"

#include "render/numbers_and_quotes.h"
#include "render/output_target.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Finds clashes by turning each path into an identity text and comparing the texts. An existing
// file is known by device and inode, so links to it match; a path with no file yet is known by its
// real folder and its name. DistinctOutputs compares outputs with each other, OutputsSpareInput
// with the input. The answer holds for the file system as it is at the call.
std::string FileIdentity(const struct stat& info) {
    return "file " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

// What identifies the file an output lands in: device and inode when it exists, else its folder,
// links resolved, and its name.
std::string Identity(const std::string& path) {
    struct stat info {};
    // Standard output redirected to a file gets that file's identity, so "-" clashes with the same
    // file given by name.
    bool exists = IsStandardOutput(path) ? fstat(STDOUT_FILENO, &info) == 0 : stat(path.c_str(), &info) == 0;
    if (exists) return FileIdentity(info);
    if (IsStandardOutput(path)) return "standard output";
    PendingFile resolved;
    ResolveTarget(path, resolved);
    std::string folder = FolderOf(resolved.Path);
    std::string name = resolved.Path.substr(folder.size());
    // Only the folder can be resolved, as the file is not there yet. With an existing folder a,
    // "a/../x.png" and "x.png" come out equal.
    char* real = realpath(folder.empty() ? "." : folder.c_str(), nullptr);
    if (real == nullptr) return "name " + resolved.Path;
    std::string identity = "name " + std::string(real) + "/" + name;
    // realpath allocated this text because it was given no buffer.
    std::free(real);
    return identity;
}

}  // namespace

std::string DistinctOutputs(std::span<const NamedOutput> outputs) {
    std::vector<std::string> identities;
    for (const NamedOutput& output : outputs) identities.push_back(Identity(output.Path));
    // Each pair is compared once; fewer than two outputs give no pairs and so no clash.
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
        // An output that does not exist yet can never match, since its identity does not begin
        // with "file ".
        if (Identity(output.Path) != read) continue;
        return std::string(output.Option) + " would replace " + QuotedPath(input.Path) + ", which " +
               std::string(input.Option) + " reads: give the output a file of its own";
    }
    return "";
}
