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

const fs::path buildDirectory = fs::path(topscan).parent_path();
const fs::path sourceDirectory = TOPSCAN_SOURCE_DIR;
const std::string versionBytes = "TopScan (C) die TopScan-Entwickler, Version 1.1 vom 7. Oktober 2007\r\n";

std::optional<std::string> programOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream directories(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string directory; std::getline(directories, directory, ':');) {
        fs::path candidate = fs::path(directory.empty() ? "." : directory) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return std::nullopt;
}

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
    std::sort(found.begin(), found.end());
    return found;
}

bool isExecutable(const fs::path& file)
{
    return ::access(file.c_str(), X_OK) == 0;
}

// Runs the installed or unpacked programs on real files: a DOS run through the program named by
// COMSPEC, then a --unix run with the bundled interpreter.
void expectWorkingPrograms(const fs::path& bin)
{
    TemporaryDirectory work;
    work.write("a.txt", "eins\r\nzwei\r\ndrei\r\n");
    auto version = testing::runIn(work.path(), {(bin / "topscan").string(), "--version"}, withoutComspec());
    EXPECT_EQ(version.standardOutput, versionBytes);

    auto dos = testing::runIn(work.path(), {(bin / "topscan").string(), "*.txt [2]"},
                              testing::environmentWith({"COMSPEC=" + (bin / "topscan-cmd").string(), "LANG=C", "LC_ALL"}));
    EXPECT_EQ(dos.exitCode, 0) << dos.standardOutput;
    EXPECT_EQ(work.read("topscan.out"), "eins\r\n");
    EXPECT_EQ(work.read("a.txt.lns"), "eins\r\nzwei\r\n");

    work.write("b.txt", "eins\nzwei\ndrei\n");
    auto unix = testing::runIn(work.path(), {(bin / "topscan").string(), "--unix", "b.txt [2]"}, withoutComspec());
    EXPECT_EQ(unix.exitCode, 0) << unix.standardOutput;
    EXPECT_EQ(work.read("topscan.out"), "eins\n");
    EXPECT_EQ(work.read("b.txt.lns"), "eins\nzwei\n");
}

TEST(InstallTest, InstallPutsTheProgramsManualPagesAndReadmeInPlace)
{
    NEED_PROGRAM(cmake, "cmake");
    TemporaryDirectory prefix;
    auto install = testing::runIn(buildDirectory, {*cmake, "--install", ".", "--prefix", prefix.path().string()});
    ASSERT_EQ(install.exitCode, 0) << install.standardOutput << install.standardError;
    EXPECT_EQ(filesUnder(prefix.path()),
              (std::vector<std::string>{"bin/topscan", "bin/topscan-cmd", "share/doc/topscan/README.md",
                                        "share/man/man1/topscan-cmd.1", "share/man/man1/topscan.1"}));
    EXPECT_TRUE(isExecutable(prefix.path() / "bin/topscan"));
    EXPECT_TRUE(isExecutable(prefix.path() / "bin/topscan-cmd"));
    EXPECT_EQ(prefix.read("share/doc/topscan/README.md"), testing::readFile(sourceDirectory / "README.md"));
    EXPECT_EQ(prefix.read("share/man/man1/topscan.1"), testing::readFile(sourceDirectory / "man/topscan.1"));
    expectWorkingPrograms(prefix.path() / "bin");
}

struct ManualPage {
    const char* file;
    std::vector<std::string> headings;
};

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
        auto rendered = testing::runIn(scratch.path(), {*man, "--warnings", "-l", page},
                                       testing::environmentWith({locale, "LC_ALL", "MANWIDTH=80", "MANPAGER=cat", "PAGER=cat"}));
        EXPECT_EQ(rendered.exitCode, 0);
        EXPECT_EQ(rendered.standardError, "") << "warnings";
        for (const std::string& heading : GetParam().headings)
            EXPECT_NE(rendered.standardOutput.find("\n" + heading + "\n"), std::string::npos) << heading;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ManualPageTest,
    ::testing::Values(ManualPage{"topscan.1",
                                 {"SYNOPSIS", "OPTIONS", "SELECTION", "QUOTING ON UNIX SHELLS", "FILES", "LINE RULES",
                                  "COMMAND INTERPRETER", "KEYS AND SIGNALS", "EXIT STATUS", "MESSAGES", "EXAMPLES"}},
                      ManualPage{"topscan-cmd.1", {"SYNOPSIS", "COMMANDS", "EXIT STATUS", "MESSAGES", "EXAMPLES"}}),
    [](const ::testing::TestParamInfo<ManualPage>& tested) { return tested.index == 0 ? "topscan" : "topscanCmd"; });

TEST(DebianPackageTest, PackageHoldsBothProgramsAndPagesAndItsProgramsRun)
{
    NEED_PROGRAM(cpack, "cpack");
    NEED_PROGRAM(dpkgDeb, "dpkg-deb");
    NEED_PROGRAM(shlibdeps, "dpkg-shlibdeps");
    TemporaryDirectory out;
    auto packed = testing::runIn(buildDirectory, {*cpack, "-G", "DEB", "-B", out.path().string()});
    ASSERT_EQ(packed.exitCode, 0) << packed.standardOutput << packed.standardError;
    std::optional<fs::path> package;
    for (const auto& entry : fs::directory_iterator(out.path())) {
        std::string name = entry.path().filename().string();
        if (name.starts_with("topscan_") && name.ends_with(".deb"))
            package = entry.path();
    }
    ASSERT_TRUE(package) << packed.standardOutput;

    auto field = [&](const std::string& name) {
        return testing::runIn(out.path(), {*dpkgDeb, "-f", package->string(), name}).standardOutput;
    };
    EXPECT_EQ(field("Package"), "topscan\n");
    EXPECT_EQ(field("Section"), "utils\n");
    EXPECT_EQ(field("Version"), "1.1\n");
    EXPECT_NE(field("Depends").find("libc6"), std::string::npos) << "computed dependencies: " << field("Depends");

    TemporaryDirectory unpacked;
    auto extracted = testing::runIn(out.path(), {*dpkgDeb, "-x", package->string(), unpacked.path().string()});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.standardError;
    EXPECT_EQ(filesUnder(unpacked.path()),
              (std::vector<std::string>{"usr/bin/topscan", "usr/bin/topscan-cmd", "usr/share/doc/topscan/README.md",
                                        "usr/share/man/man1/topscan-cmd.1", "usr/share/man/man1/topscan.1"}));
    expectWorkingPrograms(unpacked.path() / "usr/bin");
}

}  // namespace
}  // namespace topscan::e2e
