// How this host's error numbers read as the answers DOS would have given: the one table from
// errno to refusal codes, extended errors and critical device errors. A pure function of what it
// is told, so that every row can be checked in process.
#pragma once

#include "host/system_answers.h"

namespace topscan::host {

// For a name that the host reports missing (ENOENT): DOS tells a missing file from a missing
// directory on the way to it.
enum class MissingPart { file, directory };

// The answer for `failure` (a call's name and errno). The answer keeps `failure` as its origin.
SystemFailure answerForSystemError(CallError failure, FileOperation, MissingPart = MissingPart::file,
                                  DeviceKind = DeviceKind::disk);

// Whether a write that met `error` found the disk full: then it is a short write (what was stored
// stays stored) rather than a refusal.
bool errorMeansDiskFull(int error);

}  // namespace topscan::host
