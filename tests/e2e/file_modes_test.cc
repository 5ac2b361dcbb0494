// What is written from a file is never readable by more people than the file: the excerpt gets
// its source's bits as cp gives them, the scratch copies no more than their source's, and the
// summary no more than every file whose line it holds. Every case runs with the bundled
// interpreter in this process and with topscan-cmd as the child.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "e2e/e2e.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;

std::uint32_t modeOf(const TemporaryDirectory& dir, const std::string& name)
{
    struct stat status {};
    if (::stat((dir / name).c_str(), &status) != 0)
        return 07777 + 1;  // no file: no mode a test expects
    return status.st_mode & 07777;
}

// The process's umask for the runs of one test, put back at its end.
class UmaskForTheRuns {
public:
    explicit UmaskForTheRuns(mode_t mask) : previous_(::umask(mask)) {}
    UmaskForTheRuns(const UmaskForTheRuns&) = delete;
    UmaskForTheRuns& operator=(const UmaskForTheRuns&) = delete;
    ~UmaskForTheRuns() { ::umask(previous_); }

private:
    mode_t previous_;
};

struct ModeCase {
    mode_t umask;
    std::uint32_t source;
    std::uint32_t excerpt;  // the source's bits less the umask, its owner reading and writing
    std::uint32_t summary;  // a new summary's 0666 less the umask, narrowed to the source's
};

TEST(FileModesTest, ExcerptScratchCopiesAndSummaryAllowNoMoreThanTheSource)
{
    const ModeCase cases[] = {
        {022, 0600, 0600, 0600}, {022, 0640, 0640, 0640}, {022, 0644, 0644, 0644}, {022, 0755, 0755, 0644},
        {077, 0600, 0600, 0600}, {077, 0640, 0600, 0600}, {077, 0644, 0600, 0600}, {002, 0660, 0660, 0660},
        {022, 0444, 0644, 0644},  // a read-only source: its owner still writes the excerpt again
    };
    for (const auto& environment : {withoutComspec(), withoutComspec({"COMSPEC=" + topscanCmd})}) {
        const bool child = environment != withoutComspec();
        for (const ModeCase& c : cases) {
            UmaskForTheRuns mask(c.umask);
            TemporaryDirectory dir;
            dir.write("a.txt", "first\r\nsecond\r\n");
            ::chmod((dir / "a.txt").c_str(), c.source);
            char where[64];
            std::snprintf(where, sizeof where, "%s, umask %03o, source %04o", child ? "child" : "in process",
                          static_cast<unsigned>(c.umask), c.source);
            auto run = runTopscan(dir, "a.txt [2]", environment);
            ASSERT_EQ(run.exitCode, 0) << where << "\n" << run.standardOutput;
            EXPECT_EQ(modeOf(dir, "a.txt.lns"), c.excerpt) << where;
            EXPECT_EQ(modeOf(dir, "topscan.ous"), c.excerpt) << where;
            EXPECT_EQ(modeOf(dir, "topscan.out"), c.summary) << where;
            EXPECT_EQ(modeOf(dir, "topscan.sng") & 077 & ~c.source, 0u) << where << ": topscan.sng";
            EXPECT_EQ(dir.read("a.txt.lns"), "first\r\nsecond\r\n") << where;

            // A rerun keeps the excerpt, which holds the same bytes, or writes it over: it gets
            // the source's bits all the same, and the summary is never widened.
            ::chmod((dir / "a.txt.lns").c_str(), 0666);
            ::chmod((dir / "topscan.ous").c_str(), 0666);
            auto again = runTopscan(dir, "a.txt [2]", environment);
            ASSERT_EQ(again.exitCode, 0) << where << "\n" << again.standardOutput;
            EXPECT_EQ(modeOf(dir, "a.txt.lns"), c.excerpt) << where << ", rerun";
            EXPECT_EQ(modeOf(dir, "topscan.out"), c.summary) << where << ", rerun";
        }
    }
}

// A summary that holds the lines of a public and a private file is private; each excerpt has its
// own file's bits, also when the private file comes first and the excerpt file held its lines.
TEST(FileModesTest, TheSummaryAllowsWhatEveryFileWhoseLineItHoldsAllows)
{
    UmaskForTheRuns mask(022);
    for (const auto& environment : {withoutComspec(), withoutComspec({"COMSPEC=" + topscanCmd})}) {
        TemporaryDirectory dir;
        dir.write("a-private.txt", "private\r\n");
        dir.write("b-public.txt", "public\r\n");
        dir.write("c-group.txt", "group\r\n");
        dir.write("d-empty.txt", "");
        ::chmod((dir / "a-private.txt").c_str(), 0600);
        ::chmod((dir / "c-group.txt").c_str(), 0640);
        ::chmod((dir / "d-empty.txt").c_str(), 0600);
        dir.write("topscan.out", "an earlier summary\r\n");
        ::chmod((dir / "topscan.out").c_str(), 0666);
        auto run = runTopscan(dir, "*.txt [2]", environment);
        ASSERT_EQ(run.exitCode, 0) << run.standardOutput;
        EXPECT_EQ(dir.read("topscan.out"), "private\r\npublic\r\ngroup\r\n");
        EXPECT_EQ(modeOf(dir, "topscan.out"), 0600u);
        EXPECT_EQ(modeOf(dir, "a-private.txt.lns"), 0600u);
        EXPECT_EQ(modeOf(dir, "b-public.txt.lns"), 0644u);
        EXPECT_EQ(modeOf(dir, "c-group.txt.lns"), 0640u);

        // Public files alone: the summary is not widened again.
        auto publicOnly = runTopscan(dir, "b-public.txt", environment);
        ASSERT_EQ(publicOnly.exitCode, 0) << publicOnly.standardOutput;
        EXPECT_EQ(dir.read("topscan.out"), "public\r\n");
        EXPECT_EQ(modeOf(dir, "topscan.out"), 0600u);
    }
}

}  // namespace
}  // namespace topscan::e2e
