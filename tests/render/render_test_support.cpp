// Running varnotel-render as a separate process, scratch folders, and decoding its PNG and GIF files.
#include "render_test_support.h"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <grp.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs the program under test in a forked child, collects its exit code and streams, and turns
// picture files into plain 0xRRGGBB pixels that tests can compare. Spawn is where a child is made:
// StartRenderTool and RunRenderTool both go through it, and the pid it returns has to be reaped by
// one of the waiting functions. Runs as another user share one copy of the program and an adjusted
// environment. A child whose streams, limits or user cannot be set exits with 127, while decoders
// report through an error string and comparisons through a message that is empty on equality.
extern char** environ;

namespace {

/// The program under test: the build's own, or the one VARNOTEL_RENDER_PROGRAM names (a test of
/// these helpers runs them with a copy of the program in a folder only its owner may enter).
std::string ProgramUnderTest() {
    const char* named = std::getenv("VARNOTEL_RENDER_PROGRAM");
    // A variable that is set but empty counts as unset.
    return named != nullptr && *named != '\0' ? named : VARNOTEL_RENDER_PATH;
}

// A run as another user needs a program that user can reach, and a clone in root's home (mode 700)
// is not reachable by nobody. So such runs start a copy made once in a fresh folder of mode 755 under
// the temporary folder, every folder above it open to all; the leak suppressions that LSAN_OPTIONS
// names are copied beside it, for the same reason, and the copies are removed when the tests end.
struct ReachableCopy {
    std::filesystem::path Folder;
    std::string Program;
    std::vector<std::string> Environment;  ///< the tester's, LSAN_OPTIONS pointing at the copied suppressions
    // Points into the strings of Environment, ending in the null that execve expects, so
    // Environment must not change once this is filled.
    std::vector<char*> EnvironmentPointers;

    ReachableCopy() {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "varnotel-render-program-XXXXXX").string();
        // mkdtemp replaces the X's in place, so afterwards the pattern holds the folder's real
        // name.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder for the program");
        Folder = pattern;
        // For /tmp/varnotel-render-program-abc123 this checks /tmp and stops at the root, which is
        // its own parent. Only the execute bit for others counts: passing through a folder by a
        // known path does not need the right to list it.
        for (fs::path above = Folder.parent_path(); above != above.parent_path(); above = above.parent_path()) {
            struct stat info{};
            if (stat(above.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0)
                throw std::runtime_error("the temporary folder " + above.string() +
                                         " is closed to other users: set TMPDIR to one that is open");
        }
        // mkdtemp makes the folder with mode 700, which would shut the other user out.
        fs::permissions(Folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        Program = (Folder / "varnotel-render").string();
        fs::copy_file(ProgramUnderTest(), Program);
        fs::permissions(Program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
        for (char** variable = environ; *variable != nullptr; ++variable) {
            std::string entry = *variable;
            const std::string key = "LSAN_OPTIONS=", option = "suppressions=";
            if (entry.starts_with(key)) {
                std::size_t start = entry.find(option);
                if (start != std::string::npos) {
                    start += option.size();
                    // Without a further option find gives npos, which min cuts to the entry's end.
                    // In "LSAN_OPTIONS=suppressions=/a/b:x=1" start is 26 and end is 30, so only
                    // "/a/b" is replaced and the other options stay.
                    const std::size_t end = std::min(entry.find(':', start), entry.size());
                    const fs::path copy = Folder / "lsan-suppressions.txt";
                    fs::copy_file(entry.substr(start, end - start), copy);
                    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                              fs::perms::others_read);
                    entry.replace(start, end - start, copy.string());
                }
            }
            Environment.push_back(entry);
        }
        // A pass of its own, after the last push_back: a growing vector moves its strings and
        // would leave earlier pointers dangling.
        for (std::string& entry : Environment) EnvironmentPointers.push_back(entry.data());
        EnvironmentPointers.push_back(nullptr);
    }
    ~ReachableCopy() {
        std::error_code ignored;
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::filesystem::remove_all(Folder, ignored);
    }
};

// Built at the first call, so a test program that never changes user copies nothing and does not
// need an open temporary folder.
const ReachableCopy& Reachable() {
    static const ReachableCopy copy;
    return copy;
}

// Forked rather than spawned: the child sets its limits, signals and user before it runs the program.
int Spawn(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath,
          const ChildSetup& setup, int stdoutFd = -1) {
    // User 0 also takes the copied program and environment; only a negative id means the tester.
    const bool otherUser = setup.User >= 0;
    std::vector<std::string> argv{otherUser ? Reachable().Program : ProgramUnderTest()};
    char* const* environment = otherUser ? Reachable().EnvironmentPointers.data() : environ;
    // Under an emulator the program is started through it.
    if (const std::string emulator = VARNOTEL_TARGET_EMULATOR; !emulator.empty()) argv.insert(argv.begin(), emulator);
    argv.insert(argv.end(), args.begin(), args.end());
    // All strings and pointer lists are built before the fork, because allocating memory is not
    // async-signal-safe in the child. With an emulator pointers[0] is the emulator and the program
    // is its first argument.
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    pid_t child = fork();
    if (child < 0) throw std::runtime_error(std::string("cannot start varnotel-render: ") + std::strerror(errno));
    if (child > 0) return child;
    // Only async-signal-safe calls from here to exec.
    int in = open("/dev/null", O_RDONLY);
    // A given descriptor wins over outPath. The files are opened while the child is still the
    // tester, under the tester's umask, so the other user needs no right to write in the scratch
    // folder, which has mode 700.
    int out = stdoutFd >= 0 ? stdoutFd : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit and not exit: the child holds a copy of the tester's state, and exit would run its
    // static destructors, among them the one that removes the shared program folder.
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    // No core files in the tester's folder from the signals that would write them.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // An ignored signal stays ignored across exec, whereas a handler would be reset to the
    // default.
    for (int signal : setup.Ignored) std::signal(signal, SIG_IGN);
    if (setup.FileSizeLimit >= 0) {
        // Soft and hard limit are equal, so an ordinary user's run cannot raise it again. A write
        // past it raises SIGXFSZ or, with that signal ignored, fails with EFBIG.
        rlimit limit{static_cast<rlim_t>(setup.FileSizeLimit), static_cast<rlim_t>(setup.FileSizeLimit)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (setup.CpuSeconds >= 0) {
        rlimit limit{static_cast<rlim_t>(setup.CpuSeconds), static_cast<rlim_t>(setup.CpuSeconds)};
        if (setrlimit(RLIMIT_CPU, &limit) != 0) _exit(127);
    }
    if (setup.Umask >= 0) umask(static_cast<mode_t>(setup.Umask));
    // Groups first, then group id, then user id: once setuid has given up root, the other two
    // calls would be refused.
    if (setup.User >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(setup.User)) != 0 ||
                            setuid(static_cast<uid_t>(setup.User)) != 0))
        _exit(127);
    // execve returns only when it fails, so reaching the next line means the program did not
    // start.
    execve(pointers[0], pointers.data(), environment);
    _exit(127);
}

}  // namespace

int StartRenderTool(const std::vector<std::string>& args, const ChildSetup& setup) {
    return Spawn(args, "/dev/null", "/dev/null", setup);
}

int WaitForRenderTool(int pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {}
    // Exit code 3 gives 3 and death by SIGKILL gives -9, so the sign tells the two endings apart.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Polls every 10 ms, so 2 seconds allow 200 polls. Only the sleeps are counted, which makes the
// real limit slightly longer; with 0 seconds the run is killed without a poll.
int WaitForRenderToolWithin(int pid, int seconds) {
    constexpr int PollMs = 10;
    for (int waited = 0; waited < seconds * 1000; waited += PollMs) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        usleep(PollMs * 1000);
    }
    kill(pid, SIGKILL);
    // The killed child still has to be reaped, or it stays a zombie. Its status is dropped for
    // RunHung, which lies outside the exit codes 0 to 255 and the negated signals.
    WaitForRenderTool(pid);
    return RunHung;
}

ToolRun RunRenderTool(const std::vector<std::string>& args, const std::string& stdoutPath, const ChildSetup& setup) {
    ScratchFolder streams;
    ToolRun run;
    if (setup.StdoutPipe) {
        int ends[2];
        if (pipe(ends) != 0) throw std::runtime_error("cannot make a pipe");
        int pid = Spawn(args, "", streams / "err", setup, ends[1]);
        // The pipe reports its end only when no write end is open, so the tester's own must go
        // before reading starts.
        close(ends[1]);
        char buffer[65536];
        // Reads to the end before waiting: a program that writes more than the pipe holds would
        // otherwise block and never exit. A read interrupted by a signal is tried again.
        for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) != 0;)
            if (got > 0) run.Out.append(buffer, static_cast<std::size_t>(got));
            else if (errno != EINTR) break;
        close(ends[0]);
        run.Exit = WaitForRenderTool(pid);
    } else {
        std::string outPath = stdoutPath.empty() ? streams / "out" : stdoutPath;
        run.Exit = WaitForRenderTool(Spawn(args, outPath, streams / "err", setup));
        if (stdoutPath.empty()) run.Out = ReadBytes(outPath);
    }
    // Read after the wait, when the program has written all it will, and before the scratch folder
    // goes.
    run.Err = ReadBytes(streams / "err");
    return run;
}

std::string ShowArgs(const std::vector<std::string>& args) {
    std::string shown = "varnotel-render";
    // Quotes keep spaces and empty arguments visible: "a b" and "" show as 'a b' ''.
    for (const std::string& arg : args) shown += " '" + arg + "'";
    return shown;
}

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnotel-render-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
    Path = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
}

std::vector<std::string> ScratchFolder::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Path))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives names in no specified order, so sorting makes lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadBytes(const std::string& path) {
    // A file that cannot be opened gives the same empty string as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

Picture DecodePng(const std::string& path, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = image.message;
        return {};
    }
    // Must be set between the two read calls: PNG_IMAGE_SIZE below depends on it, and it makes
    // libpng convert grey or palette files to three bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        error = image.message;
        return {};
    }
    Picture picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    // Rows are packed without padding, so one loop covers the picture: bytes 12 34 56 (hex) become
    // 0x123456.
    for (std::size_t k = 0; k + 2 < rgb.size(); k += 3)
        picture.Pixels.push_back(std::uint32_t{rgb[k]} << 16 | std::uint32_t{rgb[k + 1]} << 8 | rgb[k + 2]);
    return picture;
}

DecodedGif DecodeGif(const std::string& path, std::string& error) {
    int code = 0;
    GifFileType* file = DGifOpenFileName(path.c_str(), &code);
    if (file == nullptr) {
        error = GifErrorString(code);
        return {};
    }
    DecodedGif gif;
    if (DGifSlurp(file) == GIF_ERROR) {
        // The message is taken before closing, which frees the structure holding the error code.
        error = GifErrorString(file->Error);
        DGifCloseFile(file, &code);
        return {};
    }
    gif.Width = file->SWidth;
    gif.Height = file->SHeight;
    for (int f = 0; f < file->ImageCount; ++f) {
        const SavedImage& image = file->SavedImages[f];
        // The loop request is an application block "NETSCAPE2.0" followed by the sub-block 1, count (0: forever).
        for (int b = 0; b + 1 < image.ExtensionBlockCount; ++b) {
            const ExtensionBlock& name = image.ExtensionBlocks[b];
            const ExtensionBlock& data = image.ExtensionBlocks[b + 1];
            if (name.Function == APPLICATION_EXT_FUNC_CODE && name.ByteCount == 11 &&
                std::memcmp(name.Bytes, "NETSCAPE2.0", 11) == 0 && data.Function == CONTINUE_EXT_FUNC_CODE &&
                data.ByteCount == 3 && data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0)
                gif.LoopsForever = true;
        }
        const GifImageDesc& desc = image.ImageDesc;
        if (desc.Left != 0 || desc.Top != 0 || desc.Width != gif.Width || desc.Height != gif.Height || desc.Interlace) {
            error = "frame " + std::to_string(f + 1) + " does not cover the screen in plain row order";
            // Leaves only the frame loop: frames decoded so far are returned along with the error,
            // unlike the colour failure below, which returns an empty result.
            break;
        }
        // A frame's own colour table goes before the file's shared one; with neither, map is null
        // and the first pixel reports the error.
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : file->SColorMap;
        Picture picture{gif.Width, gif.Height, {}};
        for (int k = 0; k < gif.Width * gif.Height; ++k) {
            if (map == nullptr || image.RasterBits[k] >= map->ColorCount) {
                error = "frame " + std::to_string(f + 1) + " has a pixel outside its colour table";
                DGifCloseFile(file, &code);
                return {};
            }
            const GifColorType& c = map->Colors[image.RasterBits[k]];
            picture.Pixels.push_back(std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue);
        }
        gif.Frames.push_back(std::move(picture));
        GraphicsControlBlock control{};
        // A frame without a graphics control block gets -1, which keeps DelaysCs the same length
        // as Frames.
        gif.DelaysCs.push_back(DGifSavedExtensionToGCB(file, f, &control) == GIF_OK ? control.DelayTime : -1);
    }
    DGifCloseFile(file, &code);
    return gif;
}

Picture PictureFromDots(const std::string& dots, int width, int height) {
    Picture picture{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), 0)};
    std::istringstream lines(dots);
    int x = 0, y = 0;
    // Stops at the first text that is not a pair of numbers; dots outside the picture are skipped.
    while (lines >> x >> y)
        if (x >= 0 && x < width && y >= 0 && y < height)
            picture.Pixels[static_cast<std::size_t>(y * width + x)] = 0xA8A8A8;
    return picture;
}

std::vector<LatticeImage> LatticeImages(double sourceX, double sourceY) {
    // With s = 0.3, index 0 gives 0.3, index 1 gives 1.7 and index -1 gives -0.3. In C++ -1 % 2 is
    // -1, so comparing with 0 is right for negative cells too.
    auto coordinate = [](int index, double s) { return index % 2 == 0 ? index + s : index + 1 - s; };
    std::vector<LatticeImage> images;
    // Rows of 1, 3, 5, 7, 5, 3 and 1 cells, starting at (0, -3); the source itself, cell (0, 0),
    // lands at index 12.
    for (int j = -3; j <= 3; ++j)
        for (int i = -3; i <= 3; ++i)
            if (std::abs(i) + std::abs(j) <= 3)
                images.push_back({i, j, coordinate(i, sourceX), coordinate(j, sourceY)});
    return images;
}

double ImageMetres(const LatticeImage& image, double listenerX, double listenerY, double widthMetres) {
    // A room unit is the full width in x but the full depth in y: at a width of 7.99 m, images 1
    // apart in y are 5.99 m apart.
    return std::hypot((image.X - listenerX) * widthMetres, (image.Y - listenerY) * widthMetres * 599.0 / 799.0);
}

std::string PictureDifference(const Picture& actual, const Picture& expected) {
    // Sizes go first because the loop below indexes both pixel lists by the length of the actual
    // one.
    if (actual.Width != expected.Width || actual.Height != expected.Height)
        return std::to_string(actual.Width) + " x " + std::to_string(actual.Height) + ", expected " +
               std::to_string(expected.Width) + " x " + std::to_string(expected.Height);
    std::size_t differing = 0, first = 0;
    for (std::size_t k = 0; k < actual.Pixels.size(); ++k) {
        if (actual.Pixels[k] == expected.Pixels[k]) continue;
        if (differing++ == 0) first = k;
    }
    if (differing == 0) return "";
    char text[160];
    // The index turns back into a position: 805 in a picture 800 wide is (5, 1).
    std::snprintf(text, sizeof text, "%zu pixels differ, first (%d, %d) = 0x%06X, expected 0x%06X", differing,
                  static_cast<int>(first % static_cast<std::size_t>(actual.Width)),
                  static_cast<int>(first / static_cast<std::size_t>(actual.Width)),
                  static_cast<unsigned>(actual.Pixels[first]), static_cast<unsigned>(expected.Pixels[first]));
    return text;
}

std::string BytesDifference(const std::string& actual, const std::string& expected) {
    if (actual == expected) return "";
    std::size_t k = 0;
    while (k < actual.size() && k < expected.size() && actual[k] == expected[k]) ++k;
    // When one string is the start of the other, k is the shorter length: "abc" against "abcd"
    // differs at byte 3.
    return std::to_string(actual.size()) + " bytes against " + std::to_string(expected.size()) +
           ", first difference at byte " + std::to_string(k);
}
