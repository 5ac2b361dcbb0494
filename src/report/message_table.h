// The program's own texts by failure code, code page 437 bytes written as they stand.
#pragma once

#include <optional>
#include <string_view>

#include "report/failure.h"

namespace topscan {

namespace message {
inline constexpr FailureCode numberedBase = 0x1000;  // a failure number n is looked up as 1000h + n
inline constexpr FailureCode cannotBeShown = 0x10FF;
inline constexpr FailureCode keyPrompt = 0x8007;
inline constexpr FailureCode in = 0x8008;
inline constexpr FailureCode line = 0x800A;
inline constexpr FailureCode module = 0x800B;
inline constexpr FailureCode atAddress = 0x800C;
inline constexpr FailureCode interrupted = 0x800D;
inline constexpr FailureCode noLineNumber = 0x9400;
inline constexpr FailureCode fatalHead = 0x9AFF;
inline constexpr FailureCode fatalBase = 0x9A00;
}  // namespace message

// The text of the first entry whose code equals `code` exactly.
std::optional<std::string_view> findMessage(FailureCode code);

}  // namespace topscan
