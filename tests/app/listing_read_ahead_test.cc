// Which listed names are hinted ahead of their turn, in which order and how far ahead (by helpers
// given, or by the host in this thread), and how long the hints live: from the first file that
// has its turn to the end of its listing.
#include "app/listing_read_ahead.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/fake_directory_files.h"

namespace topscan {
namespace {

constexpr std::size_t ahead = ListingReadAhead::filesAhead;
constexpr std::size_t aheadInThisThread = ListingReadAhead::filesAheadInThisThread;
constexpr std::size_t batch = ListingReadAhead::filesPerBatch;
constexpr int directory = 7;

// A listing of `count` names n0, n1, ..., kept with the views of it the read-ahead is given.
struct Listing {
    explicit Listing(std::size_t count)
    {
        for (std::size_t index = 0; index < count; ++index)
            texts.push_back("n" + std::to_string(index));
        for (const std::string& text : texts)
            names.push_back(text);
    }
    std::vector<std::string> texts;
    std::vector<std::string_view> names;
};

std::vector<std::string> numbered(std::size_t from, std::size_t to)
{
    std::vector<std::string> names;
    for (std::size_t index = from; index < to; ++index)
        names.push_back("n" + std::to_string(index));
    return names;
}

class ListingReadAheadTest : public ::testing::Test {
protected:
    testing::FakeDirectoryFiles files;
    // Helpers of the test's own, which record into the same events.
    testing::FakeDirectoryFiles::RecordedHints helpers{files.events};
    ListingReadAhead readAhead{files, host::posixNameRules};
};

TEST_F(ListingReadAheadTest, NothingIsAskedBeforeAFileHasItsTurn)
{
    const Listing listing(300);
    readAhead.enterWord(listing.names, directory);
    readAhead.leaveWord();
    EXPECT_TRUE(files.events.empty());
}

// The first file to have its turn starts the hints, of the window after it, in the listing's
// order, at once; from then on they follow the files a batch at a time, never further ahead than
// the window.
TEST_F(ListingReadAheadTest, TheWindowAfterTheFileAtHandIsHintedInOrderABatchAtATime)
{
    const Listing listing(1000);
    readAhead.enterWord(listing.names, directory, &helpers);
    readAhead.reach("n0");
    ASSERT_FALSE(files.events.empty());
    EXPECT_EQ(files.events.front(), "hint n1");
    EXPECT_EQ(files.takeHinted(), numbered(1, 1 + ahead));
    for (std::size_t index = 1; index < batch; ++index) {
        readAhead.reach(listing.names[index]);
        EXPECT_TRUE(files.events.empty()) << index;
    }
    readAhead.reach(listing.names[batch]);
    EXPECT_EQ(files.takeHinted(), numbered(1 + ahead, 1 + ahead + batch));
    // Files passed over (left out by the extraction) move the window as far as the file at hand.
    readAhead.reach("n100");
    EXPECT_EQ(files.takeHinted(), numbered(1 + ahead + batch, 101 + ahead));
    EXPECT_TRUE(files.events.empty());
}

// Hints begin wherever the first file that has its turn is listed; the last batch of a listing is
// what is left of it, and at its end nothing more is asked.
TEST_F(ListingReadAheadTest, HintsBeginAtTheFirstFileReachedAndEndWithTheListing)
{
    const Listing listing(200);
    readAhead.enterWord(listing.names, directory, &helpers);
    readAhead.reach("n50");
    EXPECT_EQ(files.takeHinted(), numbered(51, 51 + ahead));
    readAhead.reach("n70");
    EXPECT_EQ(files.takeHinted(), numbered(51 + ahead, 71 + ahead));
    readAhead.reach("n80");
    EXPECT_EQ(files.takeHinted(), numbered(71 + ahead, 200));
    for (const char* name : {"n120", "n199"}) {
        readAhead.reach(name);
        EXPECT_TRUE(files.events.empty()) << name;
    }
}

// A name the extraction would not examine as a file of the directory is not hinted, whatever its
// place in the window.
TEST_F(ListingReadAheadTest, OnlyNamesTheExtractionExaminesAreHinted)
{
    std::vector<std::string> texts = {"first", "..", "sub/file", "back\\slash", "quote\"d", "tab\tname", "", ".",
                                      "plain", "nul"};
    std::vector<std::string_view> names(texts.begin(), texts.end());
    readAhead.enterWord(names, directory, &helpers);
    readAhead.reach("first");
    // POSIX has no device names: "nul" is a file like any other.
    EXPECT_EQ(files.takeHinted(), (std::vector<std::string>{"plain", "nul"}));

    testing::FakeDirectoryFiles windowsFiles;
    ListingReadAhead windowsReadAhead(windowsFiles, host::windowsNameRules);
    texts = {"first", "con.txt", "c:stream", "plain"};
    names.assign(texts.begin(), texts.end());
    windowsReadAhead.enterWord(names, directory);
    windowsReadAhead.reach("first");
    EXPECT_EQ(windowsFiles.takeHinted(), (std::vector<std::string>{"plain"}));
    windowsReadAhead.leaveWord();
}

// A file that the listing does not hold where it is expected, within the window, means the names
// no longer follow the files: nothing more is hinted in this listing, but the next one starts anew.
TEST_F(ListingReadAheadTest, AFileNotInTheWindowEndsTheHintsOfItsListing)
{
    const Listing listing(1000);
    readAhead.enterWord(listing.names, directory, &helpers);
    readAhead.reach("n0");
    files.events.clear();
    for (const char* name : {"elsewhere", "n1", "n100", "n400"}) {
        readAhead.reach(name);
        EXPECT_TRUE(files.events.empty()) << name;
    }
    // Beyond the window is as good as not listed.
    ListingReadAhead other(files, host::posixNameRules);
    other.enterWord(listing.names, directory, &helpers);
    other.reach("n0");
    files.events.clear();
    other.reach("n500");
    other.reach("n501");
    EXPECT_TRUE(files.takeHinted().empty());

    readAhead.enterWord(listing.names, directory, &helpers);
    readAhead.reach("n10");
    EXPECT_EQ(files.takeHinted(), numbered(11, 11 + ahead));
}

// Without helpers the host makes the hints in this thread, where each waits for the disk before
// the next: they go less far ahead.
TEST_F(ListingReadAheadTest, WithoutHelpersTheHostsHintsGoLessFarAhead)
{
    const Listing listing(1000);
    readAhead.enterWord(listing.names, directory);
    readAhead.reach("n0");
    ASSERT_FALSE(files.events.empty());
    EXPECT_EQ(files.events.front(), "start 7");
    EXPECT_EQ(files.lastLength, ListingReadAhead::bytesHinted);
    EXPECT_EQ(files.lastQueued, aheadInThisThread);
    EXPECT_EQ(files.takeHinted(), numbered(1, 1 + aheadInThisThread));
    readAhead.reach(listing.names[batch]);
    EXPECT_EQ(files.takeHinted(), numbered(1 + aheadInThisThread, 1 + batch + aheadInThisThread));
}

TEST_F(ListingReadAheadTest, WithoutADirectoryOrNamesNothingIsHinted)
{
    const Listing listing(10);
    readAhead.enterWord(listing.names, -1, &helpers);
    readAhead.reach("n0");
    readAhead.enterWord({}, directory, &helpers);
    readAhead.reach("n0");
    EXPECT_TRUE(files.events.empty());
}

// The hints of a listing are stopped before its names may go: when the listing is left, when the
// next one is entered, and when the read-ahead itself goes (a run that ends by a break or a
// failure); the next listing's hints are made anew, of its own names.
TEST_F(ListingReadAheadTest, TheHintsOfAListingStopBeforeItsNamesGo)
{
    auto first = std::make_unique<Listing>(50);
    readAhead.enterWord(first->names, directory);
    readAhead.reach("n0");
    readAhead.leaveWord();
    first.reset();
    ASSERT_FALSE(files.events.empty());
    EXPECT_EQ(files.events.back(), "stop");
    files.events.clear();

    auto second = std::make_unique<Listing>(3);
    readAhead.enterWord(second->names, 8);
    readAhead.reach("n0");
    EXPECT_EQ(files.events, (std::vector<std::string>{"start 8", "hint n1", "hint n2"}));
    files.events.clear();
    const Listing third(2);
    readAhead.enterWord(third.names, directory);
    EXPECT_EQ(files.events, (std::vector<std::string>{"stop"}));
    second.reset();
    files.events.clear();
    readAhead.reach("n0");
    EXPECT_EQ(files.events, (std::vector<std::string>{"start 7", "hint n1"}));
    files.events.clear();
    {
        ListingReadAhead ending(files, host::posixNameRules);
        ending.enterWord(third.names, directory);
        ending.reach("n0");
        files.events.clear();
    }
    EXPECT_EQ(files.events, (std::vector<std::string>{"stop"}));

    // Helpers given are the giver's: once the listing is left they are asked nothing more.
    readAhead.enterWord(third.names, directory, &helpers);
    files.events.clear();
    readAhead.reach("n0");
    EXPECT_EQ(files.events, (std::vector<std::string>{"hint n1"}));
    readAhead.leaveWord();
    readAhead.reach("n0");
    readAhead.reach("n1");
    EXPECT_EQ(files.events, (std::vector<std::string>{"hint n1"}));
}

}  // namespace
}  // namespace topscan
