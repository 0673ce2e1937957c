// varnotel-render's output files as a careless script and a hostile user meet them: one file named
// twice, links to nothing, standard output, names at the length limit, the mode and owner of a file
// replaced, and a folder the user may not write in.
#include "render_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// Size of the --lattice picture, pixels.
constexpr int LatticeWidth = 1600;
constexpr int LatticeHeight = 900;
/// The user nobody, for runs that must not be root.
constexpr int NobodyId = 65534;

// The PNG of the first frame at the defaults, as --png FILE writes it.
std::string DefaultPng(const ScratchFolder& folder) {
    std::vector<std::string> args{"--frames", "1", "--png", folder / "reference.png"};
    ToolRun run = RunRenderTool(args);
    EXPECT_EQ(run.Exit, 0) << ShowArgs(args) << "\nstderr: " << run.Err;
    std::string bytes = ReadBytes(folder / "reference.png");
    // The reference is removed so that the folder again holds only what the calling test put
    // there; some tests compare or search its list of names.
    std::filesystem::remove(folder.Path / "reference.png");
    return bytes;
}

// Each case names one file in two ways and expects the run to end with a one-line message, leaving
// the folder's names and the old content as they were.
TEST(RenderOutputFiles, OneFileNamedTwiceIsRefusedBeforeAnythingIsWritten) {
    ScratchFolder folder;
    WriteBytes(folder / "old.png", "old");
    // A relative link target is looked up from the folder that holds the link, so "old.png" means
    // the file beside it, whatever the working directory. new.png does not exist, and must not
    // after the runs either.
    std::filesystem::create_symlink("old.png", folder.Path / "link.png");
    std::filesystem::create_symlink("new.png", folder.Path / "dangling.png");
    std::filesystem::create_hard_link(folder.Path / "old.png", folder.Path / "hard.png");
    // The list is taken once the links exist, so a name added or lost by a run shows as a
    // difference.
    const std::vector<std::string> before = folder.Names();
    struct Case {
        const char* Name;
        std::vector<std::string> Args;
        std::string Expected;
    };
    // Comparing the paths as text would catch only the first case. The next needs the path tidied,
    // the symbolic links must be followed, a hard link can be told only by the identity of the
    // file, and the dangling link has no file to identify. In the --dots case the message names
    // --lattice first, although the command line has it second.
    const Case cases[] = {
        {"the same name", {"--png", folder / "a.png", "--gif", folder / "a.png"}, "--png and --gif both write to"},
        {"./ in one of them",
         {"--gif", folder / "a.png", "--lattice", (folder.Path / "." / "a.png").string()},
         "--gif and --lattice both write to"},
        {"a link and its file", {"--png", folder / "link.png", "--gif", folder / "old.png"}, "both write to"},
        {"a hard link and its file", {"--lattice", folder / "hard.png", "--png", folder / "old.png"}, "both write to"},
        {"a link to nothing and the file it names",
         {"--png", folder / "dangling.png", "--gif", folder / "new.png"},
         "both write to"},
        {"- twice", {"--png", "-", "--gif", "-"}, "--png and --gif both write to standard output"},
        {"- and --dots", {"--dots", "--lattice", "-"}, "--lattice and --dots both write to standard output"},
        {"- and --table", {"--table", "--png", "-"}, "--png and --table both write to standard output"},
    };
    for (const Case& c : cases) {
        ToolRun run = RunRenderTool(c.Args);
        // Status 2 stands for a command line that contradicts itself; the tests of outputs that
        // cannot be written expect 1.
        EXPECT_EQ(run.Exit, 2) << c.Name << ": " << ShowArgs(c.Args) << "\nstderr: " << run.Err;
        EXPECT_TRUE(run.Err.starts_with("varnotel-render: ") && run.Err.find(c.Expected) != std::string::npos)
            << c.Name << "\n expected a line with: " << c.Expected << "\n   actual: " << run.Err;
        // Exactly one line end means the reason stands alone, with no further text after it.
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << c.Name << ": " << run.Err;
        EXPECT_EQ(run.Out, "") << c.Name;
        // This catches a new file such as a.png or new.png, and a temporary file left behind.
        EXPECT_EQ(folder.Names(), before) << c.Name;
        EXPECT_TRUE(ReadBytes(folder / "old.png") == "old") << c.Name << ": old.png was replaced";
    }
}

TEST(RenderOutputFiles, AnOutputInThePlaceOfTheScriptIsRefused) {
    ScratchFolder folder;
    const std::string script = "0 mouse 100 100 1\n";
    WriteBytes(folder / "moves.txt", script);
    std::filesystem::create_symlink("moves.txt", folder.Path / "link.png");
    std::filesystem::create_hard_link(folder.Path / "moves.txt", folder.Path / "hard.png");
    const std::vector<std::string> before = folder.Names();
    struct Case {
        const char* Name;
        std::vector<std::string> Args;  // after --script moves.txt
        std::string Expected;
        // The default lets the cases that leave standard output alone omit this field.
        bool StdoutToScript = false;  // standard output sent to the script, as "> moves.txt" would
    };
    // In the case of the link to the script, a.png would be a good output by itself. It must not
    // appear either, since the other output of the same run is refused; the comparison of names
    // below checks that.
    const Case cases[] = {
        {"the same name", {"--png", folder / "moves.txt"}, "--png would replace"},
        {"./ in the output", {"--gif", (folder.Path / "." / "moves.txt").string()}, "--gif would replace"},
        {"a link to the script", {"--png", folder / "a.png", "--gif", folder / "link.png"}, "--gif would replace"},
        {"a hard link to the script", {"--lattice", folder / "hard.png"}, "--lattice would replace"},
        {"standard output on the script", {"--table"}, "--table would replace", true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--script", folder / "moves.txt"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        // The second argument names the file that receives the program's standard output; an empty
        // one leaves it without a file.
        ToolRun run = RunRenderTool(args, c.StdoutToScript ? folder / "moves.txt" : "");
        EXPECT_EQ(run.Exit, 2) << c.Name << ": " << ShowArgs(args) << "\nstderr: " << run.Err;
        // The message must name both sides: the option that would write and the script that would
        // be lost.
        EXPECT_TRUE(run.Err.starts_with("varnotel-render: ") && run.Err.find(c.Expected) != std::string::npos &&
                    run.Err.find("which --script reads") != std::string::npos)
            << c.Name << "\n expected a line with: " << c.Expected << "\n   actual: " << run.Err;
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << c.Name << ": " << run.Err;
        EXPECT_EQ(folder.Names(), before) << c.Name;
        // Sent to the script by the shell, standard output has emptied it before the program starts.
        if (!c.StdoutToScript) {
            EXPECT_TRUE(ReadBytes(folder / "moves.txt") == script) << c.Name << ": the script was replaced";
        }
    }
    // A script that does not exist is only a script that cannot be read.
    std::vector<std::string> args{"--script", folder / "none.txt", "--png", folder / "none.txt"};
    ToolRun run = RunRenderTool(args);
    // The output names the same missing file, yet the complaint must be about reading the script
    // and not about replacing it. Only a failure is asked for, not a particular status.
    EXPECT_NE(run.Exit, 0) << ShowArgs(args);
    EXPECT_NE(run.Err.find("cannot read the script"), std::string::npos) << run.Err;
}

TEST(RenderOutputFiles, StandardOutputLinksToNothingAndNamesAtTheLimitAreWritten) {
    ScratchFolder folder;
    // The cases below write the same first frame by different routes, so one set of bytes serves
    // as the expected result for them.
    const std::string png = DefaultPng(folder);
    ASSERT_FALSE(png.empty());
    // 255 bytes, the longest name most file systems allow; the temporary name must fit too.
    const std::string longest = std::string(251, 'n') + ".png";
    // Both links point to nothing when they are made: this one by a relative target, the next by
    // an absolute one in a folder created just after it. Making a link does not look at its
    // target.
    std::filesystem::create_symlink("made.png", folder.Path / "dangling.png");
    std::filesystem::create_symlink(folder.Path / "sub" / "deep.png", folder.Path / "far.png");
    std::filesystem::create_directory(folder.Path / "sub");
    struct Case {
        const char* Name;
        std::vector<std::string> Args;  // after --frames 1
        bool Pipe;                      // standard output a pipe rather than a file
        std::string Written;            // the file that must hold the PNG, "" for standard output
    };
    const Case cases[] = {
        {"--png - into a pipe", {"--png", "-"}, true, ""},
        {"--png - into a file", {"--png", "-"}, false, ""},
        {"/dev/stdout into a file", {"--png", "/dev/stdout"}, false, ""},
        {"a name of 255 bytes", {"--png", folder / longest}, false, folder / longest},
        {"a link to nothing", {"--png", folder / "dangling.png"}, false, folder / "made.png"},
        {"an absolute link to nothing", {"--png", folder / "far.png"}, false, folder / "sub/deep.png"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--frames", "1"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        ChildSetup setup;
        // With a pipe the output comes back in run.Out; without one it is sent to the file
        // "stdout" in the folder and read from there.
        setup.StdoutPipe = c.Pipe;
        ToolRun run = RunRenderTool(args, c.Pipe ? "" : folder / "stdout", setup);
        EXPECT_EQ(run.Exit, 0) << c.Name << ": " << ShowArgs(args) << "\nstderr: " << run.Err;
        // Written decides where to look: a named file if given, otherwise standard output by
        // whichever way this case took it.
        std::string written =
            c.Written.empty() ? (c.Pipe ? run.Out : ReadBytes(folder / "stdout")) : ReadBytes(c.Written);
        // The comparison is made inside EXPECT_TRUE so that a failure prints the two sizes and not
        // the bytes of both pictures.
        EXPECT_TRUE(written == png) << c.Name << ": " << written.size() << " bytes, expected the " << png.size()
                                    << " bytes of --png FILE";
        // The next case must not find this file's old bytes. In the pipe case there is no such
        // file, and remove then simply returns false.
        std::filesystem::remove(folder.Path / "stdout");
        for (const std::string& name : folder.Names())
            EXPECT_EQ(name.find(".tmp-"), std::string::npos) << c.Name << ": left " << name;
    }
    // The program must write to the file a link names. Renaming a new file over the link itself
    // would have put a plain file in its place.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path / "dangling.png"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path / "far.png"));

    // The GIF and the lattice stream to standard output as well.
    for (const char* option : {"--gif", "--lattice"}) {
        // Two frames are asked for so that the GIF has a count to check: a stream that ended after
        // the first would not decode to two.
        std::vector<std::string> args{"--frames", "2", option, "-"};
        ChildSetup setup;
        setup.StdoutPipe = true;
        ToolRun run = RunRenderTool(args, "", setup);
        EXPECT_EQ(run.Exit, 0) << ShowArgs(args) << "\nstderr: " << run.Err;
        // The decoders read from a path, so the piped bytes are first saved to a file.
        WriteBytes(folder / "piped", run.Out);
        std::string error;
        // The option is made a std::string because == on two char pointers would compare addresses
        // and not text.
        if (std::string(option) == "--gif") {
            DecodedGif gif = DecodeGif(folder / "piped", error);
            EXPECT_EQ(gif.Frames.size(), 2u) << ShowArgs(args) << ": " << error;
        } else {
            Picture picture = DecodePng(folder / "piped", error);
            EXPECT_EQ(error, "") << ShowArgs(args);
            EXPECT_TRUE(picture.Width == LatticeWidth && picture.Height == LatticeHeight)
                << ShowArgs(args) << ": " << picture.Width << " x " << picture.Height;
        }
    }
}

TEST(RenderOutputFiles, RefusalsGiveTheTrueReason) {
    ScratchFolder folder;
    // The folder "none" is not created in this test, so the link leads to a place where no file
    // can be made.
    std::filesystem::create_symlink(folder.Path / "none" / "x.png", folder.Path / "lost.png");
    struct Case {
        const char* Name;
        std::vector<std::string> Args;
        bool Pipe;
        std::string Expected;
    };
    // The pipe that "-" may write to is refused under the name /dev/stdout, and the message points
    // to "-". In the expected texts / binds tighter than +, so the folder's path is joined first
    // and then set between the quotes.
    const Case cases[] = {
        {"/dev/stdout into a pipe",
         {"--png", "/dev/stdout"},
         true,
         "cannot write \"/dev/stdout\": a pipe, not a plain file, so it is left as it is; give - for standard output"},
        {"a missing folder",
         {"--gif", folder / "none/x.gif"},
         false,
         "its folder \"" + folder / "none/" + "\" does not exist"},
        {"a link into a missing folder",
         {"--png", folder / "lost.png"},
         false,
         "it links to \"" + folder / "none/x.png" + "\", and its folder \"" + folder / "none/" + "\" does not exist"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--frames", "1"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        ChildSetup setup;
        setup.StdoutPipe = c.Pipe;
        ToolRun run = RunRenderTool(args, "", setup);
        // These command lines are sound in themselves and fail only when the output is to be
        // written, hence status 1 and not 2.
        EXPECT_EQ(run.Exit, 1) << c.Name << ": " << ShowArgs(args);
        EXPECT_NE(run.Err.find(c.Expected), std::string::npos)
            << c.Name << "\n expected a line with: " << c.Expected << "\n   actual: " << run.Err;
        EXPECT_EQ(run.Out, "") << c.Name;
    }
}

TEST(RenderOutputFiles, AFolderTheUserMayNotWriteInIsNamed) {
    // The user owns the picture but not its folder: the new file cannot be made beside it.
    ScratchFolder folder;
    std::filesystem::create_directory(folder.Path / "shared");
    const std::string target = folder / "shared/mine.png";
    WriteBytes(target, "old");
    ChildSetup setup;
    if (geteuid() == 0) {
        // Root writes anywhere: the run is made as nobody, who owns the file and may pass through the folders.
        setup.User = NobodyId;
        ASSERT_EQ(chown(target.c_str(), NobodyId, NobodyId), 0);
        // The right to pass through lets nobody reach shared/ by its path, without the right to
        // list this folder or to write in it.
        std::filesystem::permissions(folder.Path,
                                     std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
    } else {
        // Without the write right no entry can be made or renamed in shared/, while the right to
        // pass through still lets the picture itself be opened.
        std::filesystem::permissions(folder.Path / "shared",
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    std::vector<std::string> args{"--frames", "1", "--png", target};
    ToolRun run = RunRenderTool(args, "", setup);
    // The right to write comes back before the checks, so that the files in shared/ can be removed
    // afterwards whatever the checks find.
    std::filesystem::permissions(folder.Path / "shared", std::filesystem::perms::owner_all);
    EXPECT_EQ(run.Exit, 1) << ShowArgs(args) << "\nstderr: " << run.Err;
    const std::string expected = "its folder \"" + folder / "shared/" + "\" is not writable";
    EXPECT_NE(run.Err.find(expected), std::string::npos)
        << "expected a line with: " << expected << "\n   actual: " << run.Err;
    // The user may write the picture itself, so this shows that the program did not fall back to
    // overwriting it where it stands.
    EXPECT_TRUE(ReadBytes(target) == "old") << target << " was replaced";
}

TEST(RenderOutputFiles, AReplacedFileKeepsItsModeAndOwnerANewOneFollowsTheUmask) {
    ScratchFolder folder;
    const bool root = geteuid() == 0;
    // Another user's file, when the tester may make one: only root can give a file away.
    const uid_t otherUser = root ? 4242 : geteuid();
    const gid_t otherGroup = root ? 4343 : getegid();
    struct Case {
        const char* Name;
        int OldMode;  ///< -1: no file there before
        int Umask;
        mode_t Expected;
    };
    // A replaced file must not have the umask applied: 0604 under 077 would come out as 0600, so
    // the expected 0604 tells the two apart. A new file starts from 0666: without the bits of 022
    // that is 0644, without those of 027 it is 0640.
    const Case cases[] = {
        {"a 0640 file", 0640, 022, 0640},
        {"a 0604 file under umask 077", 0604, 077, 0604},
        {"a 0755 file", 0755, 022, 0755},
        {"a new file under umask 022", -1, 022, 0644},
        {"a new file under umask 027", -1, 027, 0640},
    };
    for (const Case& c : cases) {
        const std::string target = folder / "out.png";
        // The cases share one name, so the picture of the case before must go, or a "new file"
        // case would find a file whose mode it keeps.
        std::filesystem::remove(target);
        if (c.OldMode >= 0) {
            WriteBytes(target, "old");
            // The mode is set by chmod because the mode of a newly created file depends on the
            // tester's own umask, and that of chmod does not.
            ASSERT_EQ(chmod(target.c_str(), static_cast<mode_t>(c.OldMode)), 0);
            ASSERT_EQ(chown(target.c_str(), otherUser, otherGroup), 0);
        }
        ChildSetup setup;
        // The umask is given to the program that is started, not to the test, so it has no effect
        // on the files made here.
        setup.Umask = c.Umask;
        std::vector<std::string> args{"--frames", "1", "--png", target};
        ToolRun run = RunRenderTool(args, "", setup);
        ASSERT_EQ(run.Exit, 0) << c.Name << ": " << ShowArgs(args) << "\nstderr: " << run.Err;
        struct stat info {};
        ASSERT_EQ(stat(target.c_str(), &info), 0) << c.Name;
        // st_mode also holds the kind of file; the mask 07777 keeps the permission bits and the
        // set-id and sticky bits.
        EXPECT_EQ(info.st_mode & 07777, c.Expected)
            << c.Name << ": mode " << std::oct << (info.st_mode & 07777) << ", expected " << c.Expected << std::dec;
        if (c.OldMode >= 0) {
            EXPECT_EQ(info.st_uid, otherUser) << c.Name;
            EXPECT_EQ(info.st_gid, otherGroup) << c.Name;
        } else {
            EXPECT_EQ(info.st_uid, geteuid()) << c.Name;
        }
        // Without this check a run that left the old file untouched would pass the tests of mode
        // and owner.
        EXPECT_NE(ReadBytes(target), "old") << c.Name;
    }
    // The skip comes last, after the modes have been checked: it marks what was left out, and a
    // failure recorded above still makes the test fail.
    if (!root) GTEST_SKIP() << "not root: the owner was the tester's own, so only the modes were tested";
}

TEST(RenderOutputFiles, AFileTheUserMayNotWriteIsRefusedAndLeftAsItIs) {
    // As > and cp refuse it. Root may write any file, so root runs the program as nobody, who owns
    // the folder (and could make and rename a file in it) and the write-protected files.
    ScratchFolder folder;
    ChildSetup setup;
    const bool root = geteuid() == 0;
    if (root) {
        setup.User = NobodyId;
        // Owning the folder, nobody could put a new file in the place of the protected one. The
        // refusal must therefore come from the rights of the file itself.
        ASSERT_EQ(chown(folder.Path.c_str(), NobodyId, NobodyId), 0);
    }
    const std::string precious = "precious\n";
    // Each option that takes an output file is tried, so that none of these kinds of output goes
    // round the check.
    for (const char* option : {"--impulse", "--wav", "--png", "--gif", "--lattice"}) {
        const std::string target = folder / "keep";
        WriteBytes(target, precious);
        // The content is written before the right to write is taken away; in the other order a
        // tester who is not root could not fill the file.
        ASSERT_EQ(chmod(target.c_str(), 0444), 0);
        if (root) {
            ASSERT_EQ(chown(target.c_str(), NobodyId, NobodyId), 0);
        }
        std::vector<std::string> args{"--frames", "1", option, target};
        ToolRun run = RunRenderTool(args, "", setup);
        EXPECT_EQ(run.Exit, 1) << ShowArgs(args) << "\nstderr: " << run.Err;
        // The whole text is compared, so nothing may be printed before or after this one line.
        EXPECT_EQ(run.Err, "varnotel-render: cannot write \"" + target + "\": Permission denied\n") << ShowArgs(args);
        EXPECT_TRUE(ReadBytes(target) == precious) << ShowArgs(args) << ": the file was replaced";
        struct stat info {};
        ASSERT_EQ(stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0444u) << ShowArgs(args);
        // Only the protected file may be there: a temporary file left by the refused run would be
        // a second name.
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"keep"}) << ShowArgs(args);
        // The file is read-only, and a tester who is not root could not fill it again for the next
        // option. Removing it needs the right to write in the folder, not in the file.
        std::filesystem::remove(target);
    }
}

TEST(RenderOutputFiles, AHardLinkedFileIsRewrittenSoEveryNameShowsIt) {
    // As > does; and a run that fails leaves both names the old content, as the rename does.
    ScratchFolder folder;
    struct Case {
        const char* Name;
        std::vector<std::string> Args;  // the output file last
        long long FileSizeLimit;        // -1: none
        int Exit;
    };
    // The last case sets a limit of 8192 bytes, which the animation of 11 frames is expected to
    // pass, so it must end with status 1. The others have no limit and must succeed.
    const Case cases[] = {
        {"a picture", {"--frames", "1", "--png"}, -1, 0},
        {"an animation written frame by frame", {"--frames", "3", "--gif"}, -1, 0},
        {"a sound shorter than the old file", {"--frames", "1", "--impulse"}, -1, 0},
        {"an animation stopped by a file-size limit", {"--frames", "11", "--gif"}, 8192, 1},
    };
    // Longer than some outputs, shorter than others: the file must end where the new content ends.
    const std::string old(100000, 'o');
    for (const Case& c : cases) {
        // The first two names become one file; "alone" is an ordinary name with no second link,
        // used to get the expected bytes.
        const std::string linked = folder / "a", other = folder / "b", alone = folder / "alone";
        WriteBytes(linked, old);
        std::filesystem::create_hard_link(linked, other);
        std::vector<std::string> args = c.Args, reference = c.Args;
        args.push_back(linked);
        reference.push_back(alone);
        ChildSetup setup;
        // The limit is set for this run only. The reference run below starts without a setup and
        // so has no limit.
        setup.FileSizeLimit = c.FileSizeLimit;
        ToolRun run = RunRenderTool(args, "", setup);
        EXPECT_EQ(run.Exit, c.Exit) << c.Name << ": " << ShowArgs(args) << "\nstderr: " << run.Err;
        struct stat a {
        }, b{};
        ASSERT_EQ(stat(linked.c_str(), &a), 0) << c.Name;
        ASSERT_EQ(stat(other.c_str(), &b), 0) << c.Name;
        // A new file renamed over the first name would have an inode of its own and leave the
        // other name as the single link to the old one. The same inode with a count of 2 shows
        // that the file was rewritten in place.
        EXPECT_TRUE(a.st_ino == b.st_ino && a.st_nlink == 2) << c.Name << ": the two names are no longer one file";
        // A failing run must leave the old 100000 bytes. For the others a second run with the same
        // options writes to an unlinked name and gives the bytes to expect, which relies on the
        // program making the same output each time.
        std::string expected = old;
        if (c.Exit == 0) {
            ToolRun alsoRun = RunRenderTool(reference);
            ASSERT_EQ(alsoRun.Exit, 0) << ShowArgs(reference) << "\nstderr: " << alsoRun.Err;
            expected = ReadBytes(alone);
        }
        // Comparing the bytes to the end also finds a tail of old content behind a shorter output,
        // as a rewrite without cutting the file would leave.
        EXPECT_EQ(BytesDifference(ReadBytes(other), expected), "") << c.Name << ": the other name";
        EXPECT_EQ(BytesDifference(ReadBytes(linked), expected), "") << c.Name << ": the name given";
        for (const std::string& name : folder.Names())
            EXPECT_EQ(name.find(".tmp-"), std::string::npos) << c.Name << ": left " << name;
        // The folder is emptied for the next case: create_hard_link throws if the second name
        // already exists.
        for (const std::string& name : folder.Names()) std::filesystem::remove(folder.Path / name);
    }
}

TEST(RenderOutputFiles, AHardLinkedFileInAFolderTheUserMayNotWriteInIsWrittenAll) {
    // Rewritten where it is, the file needs no new name beside it: its temporary file goes elsewhere.
    ScratchFolder folder;
    std::filesystem::create_directory(folder.Path / "shared");
    // Both names lie in the folder that will be closed to writing, so the program can reach the
    // file but can neither make nor rename an entry beside it.
    const std::string target = folder / "shared/a.png", other = folder / "shared/b.png";
    WriteBytes(target, "old");
    std::filesystem::create_hard_link(target, other);
    ChildSetup setup;
    namespace fs = std::filesystem;
    if (geteuid() == 0) {
        // Root writes anywhere: the run is made as nobody, who owns the file but not its folder.
        setup.User = NobodyId;
        ASSERT_EQ(chown(target.c_str(), NobodyId, NobodyId), 0);
        fs::permissions(folder.Path, fs::perms::owner_all | fs::perms::others_exec);
        // Nobody may list and pass through shared/ but not write in it. The write right on the
        // file comes from the chown above.
        fs::permissions(folder.Path / "shared", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    } else {
        // The tester keeps the write right on the file itself and loses only that on the folder,
        // which is what a rewrite in place can do without.
        fs::permissions(folder.Path / "shared", fs::perms::owner_read | fs::perms::owner_exec);
    }
    std::vector<std::string> args{"--frames", "1", "--png", target};
    ToolRun run = RunRenderTool(args, "", setup);
    // The folder is opened again before the checks, so that its files can be removed whatever they
    // find.
    fs::permissions(folder.Path / "shared", fs::perms::owner_all);
    // An unlinked picture in such a folder is refused with status 1 in the test above; the second
    // link makes the difference, since a file rewritten in place needs no entry in its folder.
    EXPECT_EQ(run.Exit, 0) << ShowArgs(args) << "\nstderr: " << run.Err;
    // The reference is written to the scratch folder itself and by the tester, so the closed
    // folder plays no part in it.
    EXPECT_EQ(BytesDifference(ReadBytes(target), DefaultPng(folder)), "");
    EXPECT_EQ(BytesDifference(ReadBytes(other), ReadBytes(target)), "") << "the other name";
}

}  // namespace
