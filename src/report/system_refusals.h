// How the operating system's answers to file calls become failure numbers. Each file operation
// reads its answer in its own way, but the rules they share live here once: the access denied
// rule, the refused transfer, the refused positioning and the critical device error table.
#pragma once

#include "host/host.h"
#include "report/failure.h"

namespace topscan {

using host::DeviceKind;

// A refusal with access denied: a sharing or lock violation gives failure 70, anything else 75.
// Systems before version 3.0 keep no extended error, so they always give 75.
FailureCode accessDeniedFailure(const host::SystemAnswer& refusal, host::OperatingSystemVersion);

// A device failure that reached the critical-error handler, by its critical error code and by
// whether it struck a disk or a character device. A sharing or lock violation overrides the code.
FailureCode criticalErrorFailure(const host::SystemAnswer& deviceFailure, host::OperatingSystemVersion);

// A read, write or close the system did not carry out: refused on a character device gives 57,
// refused on a disk follows the access denied rule, a device failure the critical error table.
FailureCode transferFailure(const host::SystemAnswer&, DeviceKind, host::OperatingSystemVersion);

// A write that stored fewer bytes than it was given: the disk is full, or a device gave up.
FailureCode shortWriteFailure(DeviceKind);

// A positioning the system did not carry out.
FailureCode positioningFailure(const host::SystemAnswer&, host::OperatingSystemVersion);

}  // namespace topscan
