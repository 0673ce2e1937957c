// varnotel-render against hostile scripts and surroundings: huge files, mangled lines and 16-bit
// extremes end with one clear line and exit code 2, or a correct run, never a signal; signals and file
// size limits from outside end a run without a partial file, and signals ignored by the caller stay so.
#include "render_test_support.h"

#include "render/render_options.h"
#include "render/render_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>
#include <utility>
#include <vector>
#include <string>
#include <unistd.h>

namespace {

/// Checks one run: exit 0 with nothing on standard error, or exit 2 with exactly one line there.
void ExpectCleanOutcome(const ToolRun& run, const std::string& name) {
    ASSERT_GE(run.Exit, 0) << name << ": killed by signal " << -run.Exit << "; standard error: " << run.Err;
    if (run.Exit == 0) {
        EXPECT_EQ(run.Err, "") << name;
        return;
    }
    EXPECT_EQ(run.Exit, 2) << name << ": " << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << name << ": " << run.Err.substr(0, 300);
    EXPECT_TRUE(run.Err.starts_with("varnotel-render: ")) << name << ": " << run.Err.substr(0, 300);
}

TEST(RenderHostile, HugeScriptsEndWithOneLineOrRun) {
    ScratchFolder folder;
    struct Case {
        const char* Name;
        std::string Script;
        int Exit;
        const char* Expected;  ///< part of the error line, or "" for a successful run
    };
    std::string tooMany, comments, manyEvents;
    for (int k = 0; k < 1000001; ++k) tooMany += "3 key 65\n";
    // 64 MiB of comment lines: read in constant memory per line, and a correct run.
    for (int k = 0; k < (1 << 20); ++k)
        comments += "# a comment of sixty-four bytes, padded out to that length......\n";
    for (int k = 0; k < 200000; ++k)
        manyEvents += std::to_string(1 + k % 3) + " mouse " + std::to_string(k % 800) + " 300 1\n";
    const Case cases[] = {
        {"a million and one events", tooMany, 2, "more than 1000000 events"},
        {"64 MiB of comments", comments, 0, ""},
        {"200000 mouse events in three frames", manyEvents, 0, ""},
    };
    for (const Case& c : cases) {
        WriteBytes(folder / "script.txt", c.Script);
        ToolRun run =
            RunRenderTool({"--frames", "3", "--script", folder / "script.txt", "--dots"}, folder / "dots.txt");
        ExpectCleanOutcome(run, c.Name);
        EXPECT_EQ(run.Exit, c.Exit) << c.Name << ": " << run.Err.substr(0, 300);
        EXPECT_NE(run.Err.find(c.Expected), std::string::npos) << c.Name << ": " << run.Err.substr(0, 300);
    }
}

// A valid line with one of its fields, or its spacing, replaced by something hostile.
std::string MangledLine(std::mt19937& random) {
    const char* const hostile[] = {"0",
                                   "-1",
                                   "4",
                                   "65535",
                                   "65536",
                                   "255",
                                   "256",
                                   "9223372036854775807",
                                   "9223372036854775808",
                                   "18446744073709551616",
                                   "1e3",
                                   "0x10",
                                   "+5",
                                   "",
                                   "99999999999999999999999999999999",
                                   "\t",
                                   "\xff\xfe",
                                   "1 2",
                                   "mouse",
                                   "key"};
    std::string fields[5] = {std::to_string(1 + random() % 4), random() % 2 ? "mouse" : "key",
                             std::to_string(random() % 65536), std::to_string(random() % 65536),
                             std::to_string(random() % 32)};
    fields[random() % 5] = hostile[random() % std::size(hostile)];
    std::string line;
    const int count = fields[1] == "key" ? 3 : 5;
    for (int f = 0; f < count; ++f) line += (f ? " " : "") + fields[f];
    if (random() % 8 == 0) line.insert(random() % (line.size() + 1), 1, static_cast<char>(random() % 256));
    return line;
}

// One run of the renderer inside this process, as main runs it after its option checks: the exit
// code and what it wrote to standard output and standard error.
ToolRun RunRenderHere(const std::vector<std::string>& args) {
    std::vector<std::string_view> views(args.begin(), args.end());
    RenderOptions options;
    ToolRun run;
    if (std::string error = ParseRenderOptions(views, options); !error.empty()) {
        run.Exit = ExitBadInput;
        run.Err = "varnotel-render: " + error + "\n";
        return run;
    }
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    run.Exit = RunRender(options, out, err);
    for (auto [file, text] : {std::pair{out, &run.Out}, std::pair{err, &run.Err}}) {
        std::fflush(file);
        std::rewind(file);
        char buffer[65536];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text->append(buffer, got);
        std::fclose(file);
    }
    return run;
}

TEST(RenderHostile, MangledScriptsNeverKillTheProgram) {
    // Each script: a few good lines, then one mangled line; the generator's fixed start fixes them all.
    // All 150 run in this process, through the parser, the frame loop and the dots; a crash there
    // ends this test program, and a sanitizer build reports it. A few of them, one refused, one run
    // and one with a stray byte, run as real processes too, which must end exactly as they did here.
    ScratchFolder folder;
    std::mt19937 random(2024);
    int refused = 0;
    bool processRefused = false, processRan = false, processStrayByte = false;
    for (int trial = 0; trial < 150; ++trial) {
        std::string script = "1 mouse 400 300 1\n2 mouse 600 100 2\n";
        const std::string bad = MangledLine(random);
        script += bad + "\n3 key 0\n3 key 107\n";
        WriteBytes(folder / "script.txt", script);
        const std::vector<std::string> args{"--frames", "4", "--script", folder / "script.txt", "--dots"};
        ToolRun run = RunRenderHere(args);
        std::string name = "trial " + std::to_string(trial) + ", line 3 \"" + bad + "\"";
        ExpectCleanOutcome(run, name);
        if (run.Exit == 2) {
            ++refused;
            EXPECT_NE(run.Err.find("line 3"), std::string::npos) << name << ": " << run.Err;
        }
        const bool strayByte = std::any_of(bad.begin(), bad.end(), [](char c) { return c < ' ' && c != '\t'; });
        bool& seen = strayByte ? processStrayByte : run.Exit == 2 ? processRefused : processRan;
        if (seen) continue;
        seen = true;
        ChildSetup piped;
        piped.StdoutPipe = true;
        ToolRun process = RunRenderTool(args, "", piped);
        ExpectCleanOutcome(process, name + " as a process");
        EXPECT_EQ(process.Exit, run.Exit) << name << " as a process: " << process.Err;
        EXPECT_EQ(process.Err, run.Err) << name << " as a process";
        EXPECT_EQ(BytesDifference(process.Out, run.Out), "") << name << " as a process: the dots";
    }
    EXPECT_TRUE(processRefused && processRan && processStrayByte) << "a kind of script never ran as a process";
    // Most mangled lines are refused; a few happen to stay valid (a key code of 65535 is not).
    EXPECT_GT(refused, 75) << "of 150 mangled scripts";
}

TEST(RenderHostile, ScriptWithNoLineEndStopsAtTheLimit) {
    // /dev/zero never ends: a reader that waits for the end of the line never answers.
    std::vector<std::string> args{"--frames", "3", "--script", "/dev/zero", "--png", "/dev/null"};
    int exit = WaitForRenderToolWithin(StartRenderTool(args), 60);
    ASSERT_EQ(exit, 2) << ShowArgs(args) << (exit == RunHung ? ": still reading after 60 s" : "");
    ToolRun run = RunRenderTool(args);
    EXPECT_NE(run.Err.find("line 1: longer than 4096 characters"), std::string::npos) << run.Err;
}

// A run writing a long GIF, caught once its temporary file exists; the folder holds nothing else.
int StartLongGif(const ScratchFolder& folder, const ChildSetup& setup = {}) {
    int pid = StartRenderTool({"--frames", "100000", "--gif", folder / "long.gif"}, setup);
    for (int wait = 0; wait < 1000 && folder.Names().empty(); ++wait) usleep(10000);
    return pid;
}

TEST(RenderHostile, EveryTerminatingSignalRemovesThePartialFile) {
    // qemu-user does not hand every signal on to the program it runs (the highest real-time ones
    // are its own), and a program that never sees one would render its 100,000 frames.
    if (const std::string emulator = VARNOTEL_TARGET_EMULATOR; !emulator.empty())
        GTEST_SKIP() << "not every signal reaches a program under " << emulator;
    // The processor's fault signals are left out: a sanitizer build reports them itself.
    const int signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGABRT,   SIGUSR1, SIGUSR2,  SIGPIPE,  SIGALRM,
                           SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,   SIGSYS,   SIGRTMIN + 2, SIGRTMAX};
    for (int signal : signals) {
        ScratchFolder folder;
        int pid = StartLongGif(folder);
        bool writing = !folder.Names().empty();
        kill(pid, signal);
        EXPECT_EQ(WaitForRenderTool(pid), -signal) << strsignal(signal);
        EXPECT_TRUE(writing) << strsignal(signal) << ": no temporary file seen within 10 s";
        EXPECT_EQ(folder.Names(), std::vector<std::string>{}) << "after " << strsignal(signal);
    }
}

// The signals a process ignores, from the kernel's account of it: bit n - 1 stands for signal n.
std::uint64_t IgnoredSignals(int pid) {
    std::string status = ReadBytes("/proc/" + std::to_string(pid) + "/status");
    std::size_t at = status.find("SigIgn:");
    return at == std::string::npos ? 0 : std::stoull(status.substr(at + 7), nullptr, 16);
}

TEST(RenderHostile, SignalsIgnoredByTheCallerStayIgnored) {
    // qemu-user catches every signal itself and keeps the program's dispositions to itself, so the
    // kernel's list of ignored signals says nothing about the program under it.
    if (const std::string emulator = VARNOTEL_TARGET_EMULATOR; !emulator.empty())
        GTEST_SKIP() << "the ignored signals of a program under " << emulator << " cannot be read";
    // nohup ignores SIGHUP, a shell's background job SIGINT and SIGQUIT. Read while the GIF is being
    // written, when every clean-up is in place; then the ignored signal, and SIGTERM to end the run.
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGPIPE}) {
        ScratchFolder folder;
        ChildSetup setup;
        setup.Ignored = {signal};
        int pid = StartLongGif(folder, setup);
        EXPECT_FALSE(folder.Names().empty()) << strsignal(signal) << ": no temporary file seen within 10 s";
        EXPECT_TRUE(IgnoredSignals(pid) >> (signal - 1) & 1) << strsignal(signal) << " was ignored by the caller";
        kill(pid, signal);
        kill(pid, SIGTERM);
        EXPECT_EQ(WaitForRenderTool(pid), -SIGTERM) << strsignal(signal) << " was ignored by the caller";
        EXPECT_EQ(folder.Names(), std::vector<std::string>{}) << strsignal(signal);
    }
}

TEST(RenderHostile, FileSizeLimitIsAFailedWrite) {
    // 4 KiB: less than any of the pictures, more than the one line of standard error.
    constexpr long long LimitBytes = 4096;
    struct Case {
        const char* Name;
        std::vector<std::string> Args;
        const char* Expected;
    };
    ScratchFolder folder;
    const Case cases[] = {
        {"PNG", {"--png", folder / "keep.png"}, "cannot write \""},
        {"GIF", {"--gif", folder / "keep.png"}, "cannot write \""},
        {"lattice", {"--lattice", folder / "keep.png"}, "cannot write \""},
        {"dots to a file", {"--dots", "--frames", "30"}, "cannot write the dots to standard output"},
    };
    for (const Case& c : cases) {
        WriteBytes(folder / "keep.png", "old");
        ChildSetup setup;
        setup.FileSizeLimit = LimitBytes;
        ToolRun run = RunRenderTool(c.Args, folder / "dots.txt", setup);
        EXPECT_EQ(run.Exit, 1) << c.Name << ": " << ShowArgs(c.Args) << "\nstderr: " << run.Err;
        EXPECT_TRUE(run.Err.starts_with("varnotel-render: ") && run.Err.find(c.Expected) != std::string::npos &&
                    run.Err.find(std::strerror(EFBIG)) != std::string::npos)
            << c.Name << ": " << run.Err;
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << c.Name << ": " << run.Err;
        EXPECT_TRUE(ReadBytes(folder / "keep.png") == "old") << c.Name << ": keep.png was replaced";
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"dots.txt", "keep.png"})) << c.Name;
    }
}

}  // namespace
