// A file table on the in-memory file system, with the current directory /work.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "files/file_table.h"
#include "support/failure_of.h"
#include "support/fake_file_services.h"
#include "support/fake_machine.h"
#include "text/string_space.h"

namespace topscan {

// Member order matters here: the table is built last, on files and machine that already exist, and
// goes before them. Tests script answers on files before the call that should meet them.
class FileTableTest : public ::testing::Test {
protected:
    static Text text(std::string_view bytes) { return Text(bytes); }

    void SetUp() override { StringSpace::setCapacity(StringSpace::defaultCapacity); }
    void TearDown() override
    {
        // The table goes first, so that memory its channels hold is not counted as lost.
        table.reset();
        EXPECT_EQ(StringSpace::inUse(), spaceInUseBefore) << "channel or text memory was not given back";
        StringSpace::setCapacity(StringSpace::defaultCapacity);
    }

    void open(const char* mode, int number, const std::string& name)
    {
        table->openFile(text(mode), number, text(name));
    }
    FailureCode openingFailure(const char* mode, int number, const std::string& name,
                               int recordLength = FileTable::defaultRecordLength)
    {
        // Gives 0 when the opening succeeds.
        return testing::failureOf([&] { table->openFile(text(mode), number, text(name), recordLength); });
    }
    std::size_t writeCount(const std::string& path) { return files.callsOf(testing::FileCallKind::write, path).size(); }

    testing::FakeFileServices files;
    testing::FakeMachine machine;
    // Measured before the table below is built, so whatever the table takes has to be back by
    // TearDown.
    std::size_t spaceInUseBefore = StringSpace::inUse();
    // Held in an optional so that TearDown can destroy it ahead of the fixture.
    std::optional<FileTable> table{std::in_place, files, machine};
};

}  // namespace topscan
