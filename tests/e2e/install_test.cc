// The installed tree, the manual pages and the Debian package, made from the build directory the
// tests were built in. Each test skips, saying so, when a tool it needs is not installed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include "e2e/e2e.h"

namespace topscan::e2e {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

// The build tree is taken to be the directory that holds the tested binary. `cmake --install .`
// and cpack both run there, since each reads the files that configuring wrote at the top of that
// tree.
const fs::path buildDirectory = fs::path(topscan).parent_path();
const fs::path sourceDirectory = TOPSCAN_SOURCE_DIR;
// Compared with the whole output of `--version`, CR LF included. A new version number must also
// reach the changelog check in expectTheDocumentation and the package's Version field below.
const std::string versionBytes = "TopScan (C) the TopScan developers, version 1.1 of 7 October 2007\r\n";

// Walks PATH in order and returns the first entry holding an executable of that name, much as a
// shell would find it. An unset PATH falls back to the two standard directories, while one set to
// nothing gives no result.
std::optional<std::string> programOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream directories(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string directory; std::getline(directories, directory, ':');) {
        // An empty entry in PATH means the current directory: ":/bin" tries "./name" before
        // "/bin/name".
        fs::path candidate = fs::path(directory.empty() ? "." : directory) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return std::nullopt;
}

// A macro rather than a function, because GTEST_SKIP returns from the function it stands in, and
// that must be the test itself. It declares `variable` in the test's scope, so past this point the
// optional can be dereferenced. `name` must be a string literal, as it is joined to the message by
// the preprocessor's rules, and the last semicolon comes from the place of use.
#define NEED_PROGRAM(variable, name)                                  \
    const auto variable = programOnPath(name);                         \
    if (!variable)                                                      \
        GTEST_SKIP() << name " is not installed, so this is not tested"

// The regular files under `root`, by their paths relative to it.
std::vector<std::string> filesUnder(const fs::path& root)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            found.push_back(fs::relative(entry.path(), root).string());
    }
    // Directory iteration has no promised order. Sorting makes the result comparable with
    // installedFiles, which therefore has to stay in byte order itself.
    std::sort(found.begin(), found.end());
    return found;
}

bool isExecutable(const fs::path& file)
{
    return ::access(file.c_str(), X_OK) == 0;
}

// What an installed tree holds under its prefix (the package's under /usr).
const std::vector<std::string> installedFiles = {
    "bin/topscan",
    "bin/topscan-cmd",
    "share/bash-completion/completions/topscan",
    "share/doc/topscan/README.md",
    "share/doc/topscan/changelog.gz",
    "share/doc/topscan/copyright",
    "share/lintian/overrides/topscan",
    "share/man/man1/topscan-cmd.1.gz",
    "share/man/man1/topscan.1.gz",
};

// The prefix is joined as plain text, so it is either empty or ends in a slash: "usr/" gives
// "usr/bin/topscan". A common prefix leaves the sorted order as it was.
std::vector<std::string> underPrefix(const std::string& prefix)
{
    std::vector<std::string> files;
    for (const std::string& file : installedFiles)
        files.push_back(prefix + file);
    return files;
}

// The uncompressed bytes of a gzip file.
std::string gunzipped(const fs::path& file)
{
    const auto gzip = programOnPath("gzip");
    if (!gzip)
        return "<gzip is not installed>";
    // gzip writes to standard output, so the compressed file stays in the tree under test and
    // nothing is added beside it.
    TemporaryDirectory scratch;
    return testing::runIn(scratch.path(), {*gzip, "-dc", file.string()}).standardOutput;
}

// The installed documentation is the source's: the manual pages, the completion, the copyright;
// the changelog's latest entry is the version the package has.
void expectTheDocumentation(const fs::path& prefix)
{
    EXPECT_EQ(gunzipped(prefix / "share/man/man1/topscan.1.gz"), testing::readFile(sourceDirectory / "man/topscan.1"));
    EXPECT_EQ(gunzipped(prefix / "share/man/man1/topscan-cmd.1.gz"),
              testing::readFile(sourceDirectory / "man/topscan-cmd.1"));
    EXPECT_EQ(testing::readFile(prefix / "share/bash-completion/completions/topscan"),
              testing::readFile(sourceDirectory / "packaging/topscan.bash-completion"));
    EXPECT_EQ(testing::readFile(prefix / "share/doc/topscan/copyright"),
              testing::readFile(sourceDirectory / "packaging/copyright"));
    EXPECT_TRUE(gunzipped(prefix / "share/doc/topscan/changelog.gz").starts_with("topscan (1.1) "));
}

// Runs the installed or unpacked programs on real files: a DOS run through the program named by
// COMSPEC, then a --unix run with the bundled interpreter.
void expectWorkingPrograms(const fs::path& bin)
{
    // Both runs below share this directory and both write topscan.out, so the results of the first
    // have to be read before the second starts.
    TemporaryDirectory work;
    work.write("a.txt", "eins\r\nzwei\r\ndrei\r\n");
    auto version = testing::runIn(work.path(), {(bin / "topscan").string(), "--version"}, withoutComspec());
    EXPECT_EQ(version.standardOutput, versionBytes);

    // "[2]" puts the first two of the three lines into a.txt.lns, while topscan.out gets the first
    // line alone. COMSPEC names the topscan-cmd lying beside the program, so the pair is tested as
    // installed.
    auto dos = testing::runIn(work.path(), {(bin / "topscan").string(), "*.txt [2]"},
                              testing::environmentWith({"COMSPEC=" + (bin / "topscan-cmd").string(), "LANG=C", "LC_ALL"}));
    EXPECT_EQ(dos.exitCode, 0) << dos.standardOutput;
    EXPECT_EQ(work.read("topscan.out"), "eins\r\n");
    EXPECT_EQ(work.read("a.txt.lns"), "eins\r\nzwei\r\n");

    work.write("b.txt", "eins\nzwei\ndrei\n");
    // Names b.txt alone, since a pattern would take in a.txt as well. The expected bytes end in a
    // bare LF, where the DOS run has CR LF.
    auto unix = testing::runIn(work.path(), {(bin / "topscan").string(), "--unix", "b.txt [2]"}, withoutComspec());
    EXPECT_EQ(unix.exitCode, 0) << unix.standardOutput;
    EXPECT_EQ(work.read("topscan.out"), "eins\n");
    EXPECT_EQ(work.read("b.txt.lns"), "eins\nzwei\n");
}

TEST(InstallTest, InstallPutsTheProgramsManualPagesAndReadmeInPlace)
{
    NEED_PROGRAM(cmake, "cmake");
    TemporaryDirectory prefix;
    // `--prefix` overrides the prefix set when the build was configured, so the install goes to
    // the temporary directory.
    auto install = testing::runIn(buildDirectory, {*cmake, "--install", ".", "--prefix", prefix.path().string()});
    ASSERT_EQ(install.exitCode, 0) << install.standardOutput << install.standardError;
    // The lists are compared whole: a file installed without an entry in installedFiles fails the
    // test just as a missing one does.
    EXPECT_EQ(filesUnder(prefix.path()), underPrefix(""));
    EXPECT_TRUE(isExecutable(prefix.path() / "bin/topscan"));
    EXPECT_TRUE(isExecutable(prefix.path() / "bin/topscan-cmd"));
    EXPECT_EQ(prefix.read("share/doc/topscan/README.md"), testing::readFile(sourceDirectory / "README.md"));
    expectTheDocumentation(prefix.path());
    expectWorkingPrograms(prefix.path() / "bin");
}

struct ManualPage {
    const char* file;
    std::vector<std::string> headings;
};

// GoogleTest finds this by argument-dependent lookup and prints the file name for a parameter
// instead of its raw bytes.
void PrintTo(const ManualPage& page, std::ostream* out)
{
    *out << page.file;
}

class ManualPageTest : public ::testing::TestWithParam<ManualPage> {};

TEST_P(ManualPageTest, RendersWithoutAWarningAndHoldsItsSections)
{
    NEED_PROGRAM(man, "man");
    TemporaryDirectory scratch;
    const std::string page = (sourceDirectory / "man" / GetParam().file).string();
    for (const char* locale : {"LANG=C", "LANG=C.UTF-8"}) {
        SCOPED_TRACE(locale);
        // `-l` renders the given source file, not a page installed on the system. The fixed width
        // and `cat` as pager keep the output independent of the terminal and stop man from waiting
        // for a key.
        auto rendered = testing::runIn(scratch.path(), {*man, "--warnings", "-l", page},
                                       testing::environmentWith({locale, "LC_ALL", "MANWIDTH=80", "MANPAGER=cat", "PAGER=cat"}));
        EXPECT_EQ(rendered.exitCode, 0);
        // Formatter warnings arrive on standard error and need not change the exit code, so both
        // are checked.
        EXPECT_EQ(rendered.standardError, "") << "warnings";
        // The newlines on both sides demand the heading alone on its line at the left margin; a
        // mention within a paragraph does not count.
        for (const std::string& heading : GetParam().headings)
            EXPECT_NE(rendered.standardOutput.find("\n" + heading + "\n"), std::string::npos) << heading;
    }
}

// Test names may hold only letters, digits and underscores, so the file names cannot serve. The
// generator goes by index, and a third page would need a name of its own, as names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Pages, ManualPageTest,
    ::testing::Values(ManualPage{"topscan.1",
                                 {"SYNOPSIS", "OPTIONS", "SELECTION", "QUOTING ON UNIX SHELLS", "FILES", "LINE RULES",
                                  "COMMAND INTERPRETER", "KEYS AND SIGNALS", "EXIT STATUS", "MESSAGES", "EXAMPLES"}},
                      ManualPage{"topscan-cmd.1", {"SYNOPSIS", "COMMANDS", "EXIT STATUS", "MESSAGES", "EXAMPLES"}}),
    [](const ::testing::TestParamInfo<ManualPage>& tested) { return tested.index == 0 ? "topscan" : "topscanCmd"; });

// The Debian package that cpack makes of the build, in `out`; none when cpack fails.
std::optional<fs::path> debianPackage(const std::string& cpack, const TemporaryDirectory& out)
{
    // EXPECT and not ASSERT, because ASSERT's bare return does not compile in a function that
    // returns a value. Callers stop on the empty optional instead.
    auto packed = testing::runIn(buildDirectory, {cpack, "-G", "DEB", "-B", out.path().string()});
    EXPECT_EQ(packed.exitCode, 0) << packed.standardOutput << packed.standardError;
    // cpack may leave its working directory in `out` too, so the package is picked by its name's
    // beginning and ending.
    for (const auto& entry : fs::directory_iterator(out.path())) {
        std::string name = entry.path().filename().string();
        if (name.starts_with("topscan_") && name.ends_with(".deb"))
            return entry.path();
    }
    ADD_FAILURE() << "no package: " << packed.standardOutput << packed.standardError;
    return std::nullopt;
}

TEST(DebianPackageTest, PackageHoldsBothProgramsAndPagesAndItsProgramsRun)
{
    NEED_PROGRAM(cpack, "cpack");
    NEED_PROGRAM(dpkgDeb, "dpkg-deb");
    // Not called here: cpack runs it to compute the dependencies that the Depends check below
    // looks for.
    NEED_PROGRAM(shlibdeps, "dpkg-shlibdeps");
    TemporaryDirectory out;
    const std::optional<fs::path> package = debianPackage(*cpack, out);
    ASSERT_TRUE(package);

    // Asked for a single field, dpkg-deb prints the value without the field's name, followed by a
    // newline.
    auto field = [&](const std::string& name) {
        return testing::runIn(out.path(), {*dpkgDeb, "-f", package->string(), name}).standardOutput;
    };
    EXPECT_EQ(field("Package"), "topscan\n");
    EXPECT_EQ(field("Section"), "utils\n");
    EXPECT_EQ(field("Version"), "1.1\n");
    EXPECT_NE(field("Depends").find("libc6"), std::string::npos) << "computed dependencies: " << field("Depends");

    TemporaryDirectory unpacked;
    // `-x` unpacks only the package's files, without its control data, so the tree can be compared
    // with installedFiles under "usr/".
    auto extracted = testing::runIn(out.path(), {*dpkgDeb, "-x", package->string(), unpacked.path().string()});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.standardError;
    EXPECT_EQ(filesUnder(unpacked.path()), underPrefix("usr/"));
    expectTheDocumentation(unpacked.path() / "usr");
    expectWorkingPrograms(unpacked.path() / "usr/bin");

    // Every override says why, in the comment lines right before it.
    std::istringstream overrides(testing::readFile(unpacked.path() / "usr/share/lintian/overrides/topscan"));
    bool reasonGiven = false;
    for (std::string line; std::getline(overrides, line);) {
        if (line.starts_with("#")) {
            reasonGiven = true;
        } else if (!line.empty()) {
            EXPECT_TRUE(reasonGiven) << "an override without its reason: " << line;
            // Each reason serves one override: after a comment and two overrides in a row, the
            // first passes and the second fails. Blank lines leave the flag as it is.
            reasonGiven = false;
        }
    }
}

TEST(DebianPackageTest, LintianFindsNoErrorAndNoWarning)
{
    NEED_PROGRAM(cpack, "cpack");
    NEED_PROGRAM(shlibdeps, "dpkg-shlibdeps");
    NEED_PROGRAM(lintian, "lintian");
    TemporaryDirectory out;
    const std::optional<fs::path> package = debianPackage(*cpack, out);
    ASSERT_TRUE(package);
    // By default lintian's exit code reflects errors only; `--fail-on` makes warnings count too.
    // The loop below then reports each offending tag line by itself.
    auto checked = testing::runIn(out.path(), {*lintian, "--fail-on", "error,warning", package->string()});
    EXPECT_EQ(checked.exitCode, 0) << checked.standardOutput << checked.standardError;
    std::istringstream tags(checked.standardOutput);
    for (std::string line; std::getline(tags, line);)
        EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;
}

}  // namespace
}  // namespace topscan::e2e
