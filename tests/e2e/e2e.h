// Shared pieces of the end-to-end tests: the built programs and the bytes every run writes.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "e2e/banner_bytes.h"
#include "e2e/failure_report.h"
#include "support/program_runner.h"

namespace topscan::e2e {

inline const std::string topscan = TOPSCAN_BINARY;
inline const std::string topscanCmd = TOPSCAN_CMD_BINARY;

inline const std::string copied = "        1 Datei(en) kopiert\r\n";

// The environment of a run that uses the bundled interpreter in-process, with `more` changes
// made after it: a COMSPEC among them names the interpreter after all.
inline std::vector<std::string> withoutComspec(const std::vector<std::string>& more = {})
{
    std::vector<std::string> changes = {"COMSPEC", "LANG=C", "LC_ALL"};
    changes.insert(changes.end(), more.begin(), more.end());
    return testing::environmentWith(changes);
}

// Where a run's commands go: the bundled interpreter in this process, or topscan-cmd as the
// child that COMSPEC names.
enum class Interpreter { inProcess, child };

inline std::vector<std::string> environmentFor(Interpreter interpreter)
{
    return interpreter == Interpreter::child ? withoutComspec({"COMSPEC=" + topscanCmd}) : withoutComspec();
}

inline const char* nameOf(Interpreter interpreter)
{
    return interpreter == Interpreter::child ? "child" : "in process";
}

inline testing::ProgramResult runTopscan(const testing::TemporaryDirectory& directory, const std::string& arguments,
                                         const std::vector<std::string>& environment = withoutComspec())
{
    return testing::runIn(directory.path(), {topscan, arguments}, environment);
}

// The names of the many files some runs select: f000.txt, f001.txt and so on, listed in order.
inline std::string numberedFileName(int index)
{
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.txt", index);
    return name;
}

// A command interpreter of the test's own, a shell script that TopScan runs with "/C" and the
// command text.
inline std::string writeInterpreter(const testing::TemporaryDirectory& tools, const std::string& body)
{
    const std::string path = tools / "interpreter.sh";
    tools.write("interpreter.sh", "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

// The absolute path of a program found on PATH, for starting it without a shell; empty when
// there is none.
inline std::string programOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream directories(path ? path : "/usr/bin:/bin");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        const std::string candidate = directory + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// A run under a tracer: the leak checker of a sanitizer build cannot work there and would end
// the run with its own exit code.
inline std::vector<std::string> tracedEnvironment()
{
    return withoutComspec({"ASAN_OPTIONS=detect_leaks=0"});
}

}  // namespace topscan::e2e
