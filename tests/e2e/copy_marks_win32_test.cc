// What cmd's copies leave beside the bytes, with their work done in process: each copy's target
// gets its source's attributes and last write time, as CopyFileW gives them; an excerpt gets the
// scratch excerpt's, which was written during the run; the scratch copy gets the listed file's,
// less the read-only attribute. The same at the end of a run and after a failure in its middle,
// for an excerpt made anew and one kept because it held the bytes already, for a file too large
// to be read at once among small ones, for an empty file and for files of another directory.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/windows_program_runner.h"
#include "support/windows_real_cmd.h"

namespace topscan::e2e {
namespace {

using testing::ProgramRun;
using testing::ScratchDirectory;

ProgramRun runTopscan(const ScratchDirectory& dir, std::string_view tail)
{
    return testing::runProgramIn(dir, testing::buildPath(TOPSCAN_BINARY), tail);
}

struct Marks {
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    std::uint64_t lastWriteTime = 0;
};

std::uint64_t timeValue(const FILETIME& time)
{
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

Marks marksOf(const ScratchDirectory& dir, const std::string& name)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(dir.pathOf(name).c_str(), GetFileExInfoStandard, &data))
        return {};
    return {data.dwFileAttributes, timeValue(data.ftLastWriteTime)};
}

std::uint64_t now()
{
    FILETIME time{};
    ::GetSystemTimeAsFileTime(&time);
    return timeValue(time);
}

// A time long before any run: 1998.
constexpr std::uint64_t oldTime = std::uint64_t{0x01c00000} << 32;

void setWriteTime(const ScratchDirectory& dir, const std::string& name, std::uint64_t value)
{
    HANDLE file = ::CreateFileW(dir.pathOf(name).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
    FILETIME time{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
    ::SetFileTime(file, nullptr, nullptr, &time);
    ::CloseHandle(file);
}

void setAttributes(const ScratchDirectory& dir, const std::string& name, DWORD attributes)
{
    ASSERT_TRUE(::SetFileAttributesW(dir.pathOf(name).c_str(), attributes)) << name;
}

constexpr DWORD readOnly = FILE_ATTRIBUTE_READONLY;
constexpr DWORD hidden = FILE_ATTRIBUTE_HIDDEN;
constexpr DWORD archive = FILE_ATTRIBUTE_ARCHIVE;

const std::string bigFile = [] {
    std::string bytes;
    for (int line = 0; bytes.size() <= 70 * 1024; ++line)
        bytes += "line " + std::to_string(line) + " of the big file\r\n";
    return bytes;
}();

struct MarksCase {
    const char* name;
    std::function<void(ScratchDirectory&)> fixture;
    std::string tail;
    DWORD exitCode;
    // The listed file whose copy is the last one made, and its excerpt (with [n] above 1).
    std::string lastSource;
    std::string lastExcerptBytes;
    // The excerpts made by the run, each with the bytes it holds.
    std::vector<std::pair<std::string, std::string>> excerpts;
};

void PrintTo(const MarksCase& c, std::ostream* out)
{
    *out << c.name;
}

class CopyMarksTest : public ::testing::TestWithParam<MarksCase> {};

TEST_P(CopyMarksTest, EachTargetCarriesItsSourcesAttributesAndTime)
{
    const MarksCase& c = GetParam();
    ScratchDirectory dir;
    c.fixture(dir);
    const Marks source = marksOf(dir, c.lastSource);
    const std::uint64_t before = now();
    const ProgramRun run = runTopscan(dir, c.tail);
    const std::uint64_t after = now();
    ASSERT_EQ(run.exitCode, c.exitCode) << run.standardOutput << run.standardError;

    // The scratch copy: the last source's bytes, attributes (never read-only) and time.
    EXPECT_EQ(dir.read("topscan.sng"), dir.read(c.lastSource));
    const Marks scratch = marksOf(dir, "topscan.sng");
    EXPECT_EQ(scratch.lastWriteTime, source.lastWriteTime);
    // Wine keeps an existing target's attributes in its own copy.
    if (!testing::everyCommandInRealCmd()) {
        EXPECT_EQ(scratch.attributes, source.attributes & ~readOnly);
    }
    EXPECT_EQ(scratch.attributes & readOnly, 0u);

    // The scratch excerpt was written during the run; each excerpt made from it carries its time.
    EXPECT_EQ(dir.read("topscan.ous"), c.lastExcerptBytes);
    const Marks excerptFile = marksOf(dir, "topscan.ous");
    EXPECT_GE(excerptFile.lastWriteTime + 10'000'000, before);  // a second's grace for the file system's clock
    EXPECT_LE(excerptFile.lastWriteTime, after + 10'000'000);
    EXPECT_EQ(excerptFile.attributes & readOnly, 0u);
    for (const auto& [name, bytes] : c.excerpts) {
        EXPECT_EQ(dir.read(name), bytes) << name;
        const Marks excerpt = marksOf(dir, name);
        EXPECT_GE(excerpt.lastWriteTime + 10'000'000, before) << name;
        EXPECT_LE(excerpt.lastWriteTime, excerptFile.lastWriteTime) << name;
        if (!testing::everyCommandInRealCmd()) {
            EXPECT_EQ(excerpt.attributes, excerptFile.attributes) << name;
        }
    }
    if (!c.excerpts.empty() && c.excerpts.back().second == c.lastExcerptBytes) {
        EXPECT_EQ(marksOf(dir, c.excerpts.back().first).lastWriteTime, excerptFile.lastWriteTime);
    }
}

const std::string threeLines = "one\r\ntwo\r\nthree\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyMarksTest,
    ::testing::Values(
        MarksCase{"ReadOnlyAndHiddenSourcesOfAnOldTime",
                  [](ScratchDirectory& d) {
                      d.write("a.txt", "a1\r\na2\r\na3\r\n");
                      d.write("b.txt", threeLines);
                      setWriteTime(d, "b.txt", oldTime);
                      setAttributes(d, "b.txt", readOnly | archive);
                  },
                  "a.txt b.txt [2]",
                  0,
                  "b.txt",
                  "one\r\ntwo\r\n",
                  {{"a.txt.lns", "a1\r\na2\r\n"}, {"b.txt.lns", "one\r\ntwo\r\n"}}},
        // An excerpt that holds the bytes already is kept, and still gets what a copy gives:
        // the scratch excerpt's time and attributes (its own system attribute goes).
        MarksCase{"RerunWithIdenticalExcerpts",
                  [](ScratchDirectory& d) {
                      d.write("a.txt", threeLines);
                      d.write("b.txt", "b1\r\nb2\r\n");
                      d.write("a.txt.lns", "one\r\ntwo\r\n");
                      d.write("b.txt.lns", "b1\r\nb2\r\n");
                      d.write("topscan.sng", "stale\r\n");
                      d.write("topscan.ous", "stale\r\n");
                      for (const char* name : {"a.txt.lns", "b.txt.lns", "topscan.sng", "topscan.ous"})
                          setWriteTime(d, name, oldTime);
                      setAttributes(d, "a.txt.lns", FILE_ATTRIBUTE_SYSTEM);
                  },
                  "*.txt [2]",
                  0,
                  "b.txt",
                  "b1\r\nb2\r\n",
                  {{"a.txt.lns", "one\r\ntwo\r\n"}, {"b.txt.lns", "b1\r\nb2\r\n"}}},
        // Read whole by the steps, the big file's copies are cmd's own; the files around it are
        // done in process.
        MarksCase{"FileOver64KiBAmongSmallOnes",
                  [](ScratchDirectory& d) {
                      d.write("a.txt", "a\r\n");
                      d.write("b.txt", bigFile);
                      d.write("c.txt", "c1\r\nc2\r\nc3\r\n");
                  },
                  "a.txt b.txt c.txt [2]",
                  0,
                  "c.txt",
                  "c1\r\nc2\r\n",
                  {{"a.txt.lns", "a\r\n"},
                   {"b.txt.lns", "line 0 of the big file\r\nline 1 of the big file\r\n"},
                   {"c.txt.lns", "c1\r\nc2\r\n"}}},
        MarksCase{"BigFileLast",
                  [](ScratchDirectory& d) {
                      d.write("a.txt", "a\r\n");
                      d.write("b.txt", bigFile);
                  },
                  "a.txt b.txt [2]",
                  0,
                  "b.txt",
                  "line 0 of the big file\r\nline 1 of the big file\r\n",
                  {{"a.txt.lns", "a\r\n"}, {"b.txt.lns", "line 0 of the big file\r\nline 1 of the big file\r\n"}}},
        // An empty file is copied and gets no excerpt: the scratch excerpt keeps the one before.
        MarksCase{"EmptyFileLast",
                  [](ScratchDirectory& d) {
                      d.write("a.txt", threeLines);
                      d.write("b.txt", "");
                      setWriteTime(d, "b.txt", oldTime);
                  },
                  "a.txt b.txt [2]",
                  0,
                  "b.txt",
                  "one\r\ntwo\r\n",
                  {{"a.txt.lns", "one\r\ntwo\r\n"}}},
        MarksCase{"FilesOfAnotherDirectory",
                  [](ScratchDirectory& d) {
                      d.makeDirectory("docs");
                      d.write("docs\\one.txt", "first of one\r\nsecond\r\nthird\r\n");
                      d.write("docs\\two.txt", threeLines);
                      d.write("docs\\two.txt.lns", "one\r\ntwo\r\n");
                      setWriteTime(d, "docs\\two.txt.lns", oldTime);
                      d.write("top.txt", "top\r\n");
                  },
                  "docs\\*.txt top.txt [2]",
                  0,
                  "top.txt",
                  "top\r\n",
                  {{"docs\\one.txt.lns", "first of one\r\nsecond\r\n"},
                   {"docs\\two.txt.lns", "one\r\ntwo\r\n"},
                   {"top.txt.lns", "top\r\n"}}},
        // A file that is not empty but holds no line (its first byte is the end mark) ends the
        // run with failure 62 at the reading of its first line: its copy is made, and the scratch
        // excerpt was emptied already.
        MarksCase{"FailureInTheMiddleOfTheRun",
                  [](ScratchDirectory& d) {
                      d.write("a.txt", threeLines);
                      d.write("b.txt", "b1\r\nb2\r\nb3\r\n");
                      d.write("c.txt", "\x1a" "after the mark\r\n");
                      setWriteTime(d, "c.txt", oldTime);
                      d.write("d.txt", "never\r\n");
                  },
                  "a.txt b.txt c.txt d.txt [2]",
                  62,
                  "c.txt",
                  "",
                  {{"a.txt.lns", "one\r\ntwo\r\n"}, {"b.txt.lns", "b1\r\nb2\r\n"}}}),
    [](const auto& tested) { return std::string(tested.param.name); });

// A read-only or a hidden excerpt of an earlier run is refused by cmd's copy on Windows, among
// excerpts made and kept around it, and keeps its bytes, attributes and time.
TEST(CopyMarksTest, RefusedExcerptsKeepWhatTheyHad)
{
    if (testing::everyCommandInRealCmd())
        GTEST_SKIP() << "Wine's copy writes over a read-only (for the superuser) and a hidden target";
    for (const DWORD refused : {readOnly, hidden, readOnly | hidden}) {
        ScratchDirectory dir;
        dir.write("a.txt", "a1\r\na2\r\n");
        dir.write("b.txt", threeLines);
        dir.write("c.txt", "c1\r\nc2\r\n");
        dir.write("a.txt.lns", "a1\r\na2\r\n");
        dir.write("b.txt.lns", "one\r\ntwo\r\n");
        setWriteTime(dir, "b.txt.lns", oldTime);
        setAttributes(dir, "b.txt.lns", refused);
        const Marks had = marksOf(dir, "b.txt.lns");
        ASSERT_EQ(had.attributes & refused, refused);
        const ProgramRun run = runTopscan(dir, "a.txt b.txt c.txt [2]");
        EXPECT_EQ(run.exitCode, 2u) << refused << run.standardOutput << run.standardError;
        EXPECT_EQ(dir.read("topscan.out"), "a1\r\none\r\nc1\r\n") << refused;
        EXPECT_EQ(dir.read("b.txt.lns"), "one\r\ntwo\r\n") << refused;
        EXPECT_EQ(marksOf(dir, "b.txt.lns").attributes, had.attributes) << refused;
        EXPECT_EQ(marksOf(dir, "b.txt.lns").lastWriteTime, oldTime) << refused;
        EXPECT_EQ(dir.read("c.txt.lns"), "c1\r\nc2\r\n") << refused;
        EXPECT_NE(run.standardOutput.find("        0 file(s) copied.\r\n"), std::string::npos) << run.standardOutput;
        // The system's own text for the refusal.
        EXPECT_FALSE(run.standardError.empty());
    }
}

}  // namespace
}  // namespace topscan::e2e
