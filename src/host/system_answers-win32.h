// What the file services answer for a call that Windows refused. Windows keeps DOS's own error
// numbers (2 file not found, 5 access denied, 32 sharing violation, ...), so most codes pass
// through as they are; the table only puts each into the place DOS gave it: a sharing or lock
// violation is an access refusal with that extended error, the errors 19 to 31 are the device
// failures that DOS handed to its critical-error handler (their critical code is the error less
// 19), and a full disk while creating is a directory without a free entry.
#pragma once

#include <cstdint>

#include "host/system_answers.h"

namespace topscan::host {

// The answer for `failure` (a call's name and GetLastError's number); the answer keeps it as its
// origin.
SystemFailure answerForSystemError(CallError failure, FileOperation, DeviceKind = DeviceKind::disk);

}  // namespace topscan::host
