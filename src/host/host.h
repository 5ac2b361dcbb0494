// The platform as TopScan sees it: one narrow interface per service the program needs from the
// operating system. The POSIX and Windows hosts implement them for real (files named *-posix.cc
// and *-win32.cc), each through its one system-call layer (system_calls-posix.h, which the
// bundled interpreter uses too, and system_calls-win32.h), whose wrappers answer a value or the
// call's name with its error (call_result.h). Tests replace the interfaces with scripted fakes,
// which is how the paths that a modern host never takes (an old operating-system version, a
// refused write, a device error) are exercised. The command interpreter is no part of the
// platform: the host only starts a program as a child (ProgramStarter); which interpreter runs a
// command is the run's business (system/interpreter_service.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/call_result.h"
#include "host/directory_files.h"
#include "host/directory_naming.h"
#include "host/file_permissions.h"
#include "host/full_path.h"
#include "host/interpreter_characters.h"
#include "host/name_rules.h"
#include "host/system_interpreter_work.h"

namespace topscan::host {

// The three standard handles and the printer, by their traditional handle numbers.
enum class StandardHandle : int { input = 0, output = 1, error = 2, printer = 4 };

struct OperatingSystemVersion {
    int major = 0;
    int minor = 0;
};

// How the operating system answered one file service call. A refusal carries the operating
// system's refusal code (2 file not found, 3 path not found, 4 no free handle, 5 access denied)
// and, where the system keeps one, the extended error (32 sharing violation, 33 lock violation,
// 82 no free directory entry). A device failure is what would reach a critical-error handler: its
// code is the critical error code (0 write-protected, 1 unknown unit, 2 not ready, 7 unknown
// medium, 9 out of paper, 10 write fault, anything else). A call that gives something back when
// it is done answers an Answer<T> instead, which carries that too.
struct SystemAnswer {
    enum class Outcome { done, refused, deviceFailure };

    Outcome outcome = Outcome::done;
    std::uint16_t code = 0;
    std::uint16_t extendedError = 0;
    bool onCharacterDevice = false;
    // The call the host could not make, with its error, behind a refusal or a device failure: so
    // that a failure report's number can be traced back to the call that met it.
    CallError origin;

    bool done() const { return outcome == Outcome::done; }

    static SystemAnswer success() { return {}; }
    static SystemAnswer refusal(std::uint16_t code, std::uint16_t extendedError = 0, CallError origin = {})
    {
        SystemAnswer answer;
        answer.outcome = Outcome::refused;
        answer.code = code;
        answer.extendedError = extendedError;
        answer.origin = origin;
        return answer;
    }
    static SystemAnswer deviceFailure(std::uint16_t criticalCode, bool onCharacterDevice = false, CallError origin = {})
    {
        SystemAnswer answer;
        answer.outcome = Outcome::deviceFailure;
        answer.code = criticalCode;
        answer.onCharacterDevice = onCharacterDevice;
        answer.origin = origin;
        return answer;
    }
};

// The answer of a call that gives back a `T` when it is done: the handle of an opening, the byte
// count of a transfer, the position after a positioning, the device information bits. A refusal or
// a device failure converts to it and has no value.
template <typename T>
class Answer : public SystemAnswer {
public:
    Answer(const SystemAnswer& failed) : SystemAnswer(failed) {}
    static Answer of(T value)
    {
        Answer answer{SystemAnswer::success()};
        answer.value_ = value;
        return answer;
    }

    // What the call gave back; only for an answer that is done.
    T value() const { return value_; }

private:
    T value_{};
};

// The device information bits, as the device-information call reports them (device_information).
struct DeviceInformation {
    std::int64_t bits = 0;
};

using HandleAnswer = Answer<int>;
using ByteCountAnswer = Answer<std::size_t>;
using PositionAnswer = Answer<std::int64_t>;
using DeviceInformationAnswer = Answer<DeviceInformation>;

// Refusal codes and extended errors the program branches on.
namespace refusal {
inline constexpr std::uint16_t fileNotFound = 2;
inline constexpr std::uint16_t pathNotFound = 3;
inline constexpr std::uint16_t noFreeHandle = 4;
inline constexpr std::uint16_t accessDenied = 5;
inline constexpr std::uint16_t notEnoughMemory = 8;
inline constexpr std::uint16_t nameTooLong = 206;  // no such code under DOS; reported as a bad name
}  // namespace refusal
namespace extended_error {
inline constexpr std::uint16_t sharingViolation = 32;
inline constexpr std::uint16_t lockViolation = 33;
inline constexpr std::uint16_t noFreeDirectoryEntry = 82;
}  // namespace extended_error
namespace critical_error {
inline constexpr std::uint16_t writeProtected = 0;
inline constexpr std::uint16_t unknownUnit = 1;
inline constexpr std::uint16_t notReady = 2;
inline constexpr std::uint16_t unknownMedium = 7;
inline constexpr std::uint16_t outOfPaper = 9;
inline constexpr std::uint16_t writeFault = 10;
inline constexpr std::uint16_t other = 12;  // general failure
}  // namespace critical_error

// Device information bits, as the device-information call reports them.
namespace device_information {
inline constexpr std::int64_t isCharacterDevice = 0x80;
inline constexpr std::int64_t isStandardInput = 0x01;
inline constexpr std::int64_t isStandardOutput = 0x02;
}  // namespace device_information

// Where a handle leads: a file on a disk, or a character device (a terminal, a printer), whose
// failures DOS reports differently.
enum class DeviceKind { disk, characterDevice };

enum class Access { readOnly, writeOnly, readWrite };

enum class OpeningStep { opening, creating, closingAfterCreating, openingAfterCreating };
struct OpeningAnswer {
    HandleAnswer answer;
    OpeningStep step = OpeningStep::opening;
};
enum class SeekOrigin { start, current, end };

// File services. Paths are the full paths that `fullPath` makes. Handles are small integers that
// stay valid until closed. The program's own files are always regular files: an opening never
// follows a symbolic link at the name and never waits (for the other end of a FIFO, for a
// device); a link, FIFO or device found at the name is removed, its target untouched, and the
// name answers as missing (so an opening that creates makes a regular file in its place). A
// directory at the name is refused as before.
class FileServices {
public:
    virtual ~FileServices() = default;

    // The full path of a name the program passes to an opening, as this host spells it.
    virtual FullPath fullPath(std::string_view name) = 0;
    virtual HandleAnswer open(const std::string& path, Access) = 0;
    // Opens `path`, making it first (empty) when it is missing, in one step where the host can;
    // DOS takes three calls for it (open, create, close and open again). The answer says at which
    // of them it stopped, since a refusal means something else at each.
    virtual OpeningAnswer openCreatingMissing(const std::string& path, Access) = 0;
    virtual SystemAnswer close(int handle) = 0;
    virtual ByteCountAnswer read(int handle, char* buffer, std::size_t size) = 0;
    // Answers the byte count stored: fewer than `size` when the disk is full.
    virtual ByteCountAnswer write(int handle, const char* bytes, std::size_t size) = 0;
    // Cuts the file at its current position (what DOS does for a write of zero bytes).
    virtual SystemAnswer cutAtCurrentPosition(int handle) = 0;
    virtual PositionAnswer seek(int handle, std::int64_t offset, SeekOrigin) = 0;  // the new position
    virtual DeviceInformationAnswer deviceInformation(int handle) = 0;
    virtual SystemAnswer remove(const std::string& path) = 0;
    // Whether `name`, read as a command interpreter reads names (from the current directory
    // unless it is absolute, "\\" separating as well as the host's own separator), names a
    // directory; false when it names nothing or something else.
    virtual bool isDirectory(const std::string& name) = 0;
    // What ends the directory part of a name as this host's command interpreter reads it.
    virtual DirectoryNaming directoryNaming() const = 0;
    // Which listed names this host's interpreter can be handed back as files of the listed directory.
    virtual NameRules nameRules() const = 0;
    // Takes an exclusive lock on the current directory, held until the program ends, that
    // another run in the same directory sees: refused (5, lock violation) while another run holds
    // it. Where the file system has no locks the answer is done: the run goes on.
    virtual SystemAnswer lockCurrentDirectory() = 0;
    // Whether two open handles reach one file, whatever names led to them (links, for one).
    virtual bool sameFile(int handle, int otherHandle) = 0;
};

// The console device: the standard handles as the program's console output sees them.
class ConsoleDevice {
public:
    virtual ~ConsoleDevice() = default;

    virtual bool isTerminal(StandardHandle) = 0;
    virtual int terminalColumns() = 0;  // 0 when no width is known
    // The column of the cursor on the terminal at start, 1 for the first; 0 when it cannot be
    // learnt safely (then the console counts from column 1).
    virtual int cursorColumnAtStart() = 0;
    // Writes the bytes as they stand (code page 437); false when the write was refused or short.
    virtual bool write(StandardHandle, std::string_view bytes) = 0;
    // Whether `name`, read as the interpreter reads names ("\" separating, a link followed), is
    // the regular file that standard output goes to; false where that cannot be told.
    virtual bool isFileOfStandardOutput(const std::string& name)
    {
        static_cast<void>(name);
        return false;
    }
};

// Flags that the key hook sets at interrupt (signal) time and the statement check collects.
struct KeyEventFlags;

// Keys and signals. `takeOver` installs the program's key hook, which records requests into the
// flags; `giveBack` puts the terminal settings and signal dispositions back as they were found.
class KeyboardDevice {
public:
    virtual ~KeyboardDevice() = default;

    virtual void takeOver(KeyEventFlags&) = 0;
    virtual void giveBack() = 0;
    // While paused: waits until a key is typed (which is consumed and reported as true) or a
    // signal arrives (false).
    virtual bool waitForKeyWhilePaused() = 0;
    virtual void discardTypeAhead() = 0;
    // The key prompt: once the prompt is shown, discards the type-ahead, then reads one key
    // without echo. A request to end
    // the run (a break or an end signal) ends the wait as a key would.
    virtual void readOneKey() = 0;
    // Whether a key typed now would reach the key prompt: standard input is a terminal and the
    // program is in its foreground (a background job would be stopped by reading it).
    virtual bool promptCanBeAnswered() = 0;
};

// What the interpreter said of a command it ran. The program carries on either way; a failed
// command only leaves the result incomplete.
enum class CommandStatus { succeeded, failed };

// How handing a command line to an interpreter went.
struct InterpreterAnswer {
    std::uint16_t refusal = 0;  // 0: the interpreter ran; else why it could not be started
    CommandStatus status = CommandStatus::succeeded;
    CallError origin;  // the call that could not start it, with its error

    static InterpreterAnswer ran(CommandStatus status) { return {0, status, {}}; }
    static InterpreterAnswer refused(std::uint16_t refusal, CallError origin = {})
    {
        return {refusal, CommandStatus::failed, origin};
    }
};

// Starting the command interpreter.
class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;

    // Runs the command interpreter at `path` as a child, in the current directory with the
    // standard handles and the environment, and waits for it. `commandTail` is what DOS put in
    // the interpreter's command tail: "/C", a blank and the command text, byte for byte, or
    // nothing for an empty text; each host hands it over in its own way. The answer's refusal is
    // 0 when it ran, otherwise 2 (not found), 5 (not runnable), 8 (not enough memory); its status
    // is what the interpreter said of the command: failed for a non-zero exit status.
    virtual InterpreterAnswer runInterpreter(const std::string& path, std::string_view commandTail) = 0;
    // The bytes that this host's interpreter reads specially in a command line, so that the
    // program never hands it a name it would change.
    virtual InterpreterCharacters interpreterCharacters() const = 0;
    // Whether a COMSPEC value names its program in full, as this host spells a full path: a
    // program looked for from the current directory could be one that someone else put there.
    virtual bool namesProgramInFull(std::string_view path) const = 0;
};

// The processor's divide fault. A host that stands in for the trap throws it from the service
// during which the fault struck.
struct DivideFault {};

// What a DOS machine could refuse at start-up or around a command; a modern host never does.
enum class MemoryAnswer { granted, notEnough, controlBlocksDestroyed, otherError };

class MachineServices {
public:
    virtual ~MachineServices() = default;

    virtual OperatingSystemVersion operatingSystemVersion() = 0;
    virtual bool dataAreaFits() = 0;
    virtual MemoryAnswer claimFarMemory() = 0;
    virtual MemoryAnswer reclaimMemoryAfterCommand() = 0;
    virtual std::size_t textStorageSize() = 0;  // 0: the text storage cannot be set up
    virtual bool startFloatingPoint() = 0;
};

// Everything the program gets from its platform.
class Host {
public:
    virtual ~Host() = default;

    // The command tail as the operating system hands it over, before `commandTail` reads it (DOS:
    // the bytes at offset 81h of the program segment prefix). A POSIX host joins the arguments
    // with one blank; Windows gives the raw command line after the program's name.
    virtual std::string rawCommandTail() = 0;
    // Whether every character of the command tail has a byte of its own there. Where the system
    // hands the command line over as characters (Windows), one that the code page of names cannot
    // hold would otherwise stand as another letter or a "?" and select other files.
    virtual bool commandTailHeldExactly() { return true; }
    // Hands the "NAME=value" entries of the environment to `visit` in order until it answers
    // true, without a copy of the whole environment.
    virtual void walkEnvironment(const std::function<bool(std::string_view entry)>& visit) = 0;
    virtual MachineServices& machine() = 0;
    virtual FileServices& files() = 0;
    virtual ConsoleDevice& console() = 0;
    virtual KeyboardDevice& keyboard() = 0;
    virtual ProgramStarter& programs() = 0;
    // Files reached through their directory's descriptor; null where the host offers none.
    virtual DirectoryFiles* directoryFiles() { return nullptr; }
    virtual FilePermissions& permissions() = 0;
    // The system interpreter's listing and copies done in this process; none where the host
    // leaves them to the interpreter it starts.
    virtual SystemInterpreterWork* systemInterpreterWork() { return nullptr; }
};

}  // namespace topscan::host
