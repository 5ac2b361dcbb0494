// What the summary file holds for each listed file.
#pragma once

namespace topscan {

enum class SummaryLines {
    firstLines,       // the first line of every non-empty file, nothing else
    namedFirstLines,  // every examined file's name, a TAB and its first line, empty files too
};

}  // namespace topscan
