#include "host/program_starter-posix.h"

#include "host/child_wait-posix.h"
#include "host/process_environment-posix.h"
#include "host/signals_around_command-posix.h"
#include "host/system_calls-posix.h"

#include <cerrno>
#include <spawn.h>

namespace topscan::host {

namespace {

std::uint16_t refusalFor(int error)
{
    if (error == ENOENT)
        return refusal::fileNotFound;
    if (error == ENOMEM || error == EAGAIN)
        return refusal::notEnoughMemory;
    return refusal::accessDenied;
}

// The attributes a child starts with. A call that fails is kept with its error: the child is
// then not started, since it would start with signals the program does not mean it to have.
class SpawnAttributes {
public:
    explicit SpawnAttributes(const SignalsAroundChild& signals)
    {
        initialised_ = made("posix_spawnattr_init", posix_spawnattr_init(&attributes_));
        if (initialised_ && made("posix_spawnattr_setsigdefault",
                                 posix_spawnattr_setsigdefault(&attributes_, &signals.defaultsForChild()))
            && made("posix_spawnattr_setsigmask", posix_spawnattr_setsigmask(&attributes_, &signals.maskForChild())))
            made("posix_spawnattr_setflags",
                 posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));
    }
    ~SpawnAttributes()
    {
        if (initialised_)
            posix_spawnattr_destroy(&attributes_);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* get() const { return &attributes_; }
    // The call that failed and its error; code 0 when every call was made.
    const CallError& failure() const { return failure_; }

private:
    bool made(std::string_view call, int error)
    {
        if (error != 0)
            failure_ = {call, error};
        return error == 0;
    }

    posix_spawnattr_t attributes_;
    bool initialised_ = false;
    CallError failure_;
};

}  // namespace

InterpreterAnswer PosixProgramStarter::runChildProgram(const std::string& path, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    SignalsAroundChild signals;
    SpawnAttributes attributes(signals);
    // Not the interpreter's fault, nor a lack of memory to load it: refused as not runnable.
    if (attributes.failure().code != 0)
        return InterpreterAnswer::refused(refusal::accessDenied, attributes.failure());
    pid_t child = 0;
    int error = ::posix_spawn(&child, path.c_str(), nullptr, attributes.get(), argv.data(), processEnvironmentBlock());
    if (error != 0)
        return InterpreterAnswer::refused(refusalFor(error), {"posix_spawn", error});
    return InterpreterAnswer::ran(waitForChild(child));
}

InterpreterAnswer PosixProgramStarter::runInterpreter(const std::string& path, std::string_view commandTail)
{
    constexpr std::string_view runOnce = "/C ";
    if (commandTail.empty())
        return runChildProgram(path, {});
    if (commandTail.starts_with(runOnce))
        return runChildProgram(path, {"/C", std::string(commandTail.substr(runOnce.size()))});
    return runChildProgram(path, {std::string(commandTail)});
}

}  // namespace topscan::host
