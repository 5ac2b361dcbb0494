// The version is said once, in the build (project() in CMakeLists.txt): the program's banner takes
// it from there, and the documents that name it must follow.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temporary_directory.h"

namespace topscan::e2e {
namespace {

namespace fs = std::filesystem;

const fs::path sourceDirectory = TOPSCAN_SOURCE_DIR;
const std::string version = TOPSCAN_VERSION;

std::string firstLineOf(const fs::path& file)
{
    const std::string bytes = testing::readFile(file);
    return bytes.substr(0, bytes.find('\n'));
}

TEST(VersionTest, TheManualPagesAndTheChangelogNameTheBuildsVersion)
{
    for (const char* page : {"man/topscan.1", "man/topscan-cmd.1"}) {
        const std::string header = firstLineOf(sourceDirectory / page);
        EXPECT_NE(header.find("\"TopScan " + version + "\""), std::string::npos) << page << ": " << header;
    }
    const std::string newest = firstLineOf(sourceDirectory / "packaging/changelog");
    EXPECT_EQ(newest.rfind("topscan (" + version + ") ", 0), 0u) << newest;
}

}  // namespace
}  // namespace topscan::e2e
