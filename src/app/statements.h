// The statements of the main program, each at a fixed address: a failure report names the
// statement whose service failed, the same way on every run.
#pragma once

#include <cstdint>

#include "report/program_location.h"

namespace topscan {

enum class Statement : std::uint16_t {
    // The front end.
    writeTitle,
    setVersion,
    writeAuthorLine,
    writeWebLine,
    setQuoteChar,
    setFileSpec,
    testEmpty,
    closeBeforeUsage,
    writeUsage,
    endAfterUsage,
    setLineCount,
    testClosingBracket,
    findBracket,
    testBracketPos,
    readCount,
    testCount,
    cutFileSpec,
    handOver,
    // The extraction.
    checkSelection,
    runListing,
    openListing,
    openSummary,
    testListingEnd,
    readListedName,
    testOwnFile,
    removeScratchCopy,
    runCopy,
    openScratchRandom,
    testScratchLength,
    closeScratchRandom,
    openScratchInput,
    testExcerptOpen,
    openExcerpt,
    readFirstLine,
    testExcerptWrite,
    writeFirstExcerptLine,
    setLoopLimit,
    setLineIndex,
    testFurtherLine,
    readNextLine,
    writeNextLine,
    addLineIndex,
    closeExcerpt,
    runExcerptCopy,
    writeSummaryLine,
    closeScratch,
    closeListing,
    closeSummary,
    closeAll,
    endRun,
    // Statements added later come last, so that every statement above keeps its address.
    setSelectionDirectory,
    addSelectionDirectory,
    testExaminable,
    removeListing,
    readOptions,
    writeVersion,
    endAfterVersion,
    writeHelp,
    lockDirectory,
    testBareName,
    splitSelection,
    testListingEndForExcerpts,
    readNameForExcerpts,
    reopenListing,
    testOwnExcerpt,
    testCommandLengths,
    learnSourceBits,
    checkScratchBits,
    narrowExcerptBits,
    setExcerptBits,
    narrowSummaryBits,
    testOwnDirectories,
    testExcerptTarget,
    writeUnknownOption,
    endAfterUnknownOption,
    writeEmptyFileLine,
    writeHeldOutputForCopy,
};

inline constexpr std::uint16_t mainProgramSegment = 0x0F3A;

constexpr ProgramLocation locationOf(Statement statement)
{
    // The place just after each statement's call; statements are laid out 12 bytes apart.
    return {mainProgramSegment, static_cast<std::uint16_t>(0x0034 + 12 * static_cast<std::uint16_t>(statement))};
}

}  // namespace topscan
