// A real terminal for the end-to-end tests: a tmux server of the test's own (its own socket, so
// tests running in parallel never share one) with one pane that runs an interactive shell. Tests
// type into it, read the screen back and look at the pane's terminal settings.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace topscan::testing {

// The full path of `name` on PATH; empty when it is not there.
inline std::string findOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        std::size_t colon = rest.find(':');
        std::filesystem::path candidate = std::filesystem::path(std::string(rest.substr(0, colon))) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return {};
}

// Polls `condition` until it holds or `limit` has passed; true when it held. The limit is only a
// guard against a hang, far above what any step takes.
template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class TmuxSession {
public:
    static std::string tmuxPath()
    {
        static const std::string path = findOnPath("tmux");
        return path;
    }

    // Starts a pane of `columns` by 30 in `directory` running `sh -i` with exactly `environment`
    // ("NAME=value") and a plain "$ " prompt.
    TmuxSession(const std::filesystem::path& directory, const std::vector<std::string>& environment, int columns = 100)
        : socket_("topscan-test-" + std::to_string(::getpid()) + "-" + std::to_string(nextNumber()))
    {
        std::vector<std::string> command = {"new-session", "-d", "-x", std::to_string(columns), "-y", "30", "-c",
                                            directory.string(), "env", "-i"};
        command.insert(command.end(), environment.begin(), environment.end());
        command.insert(command.end(), {"PS1=$ ", "sh", "-i"});
        if (tmux(command).status != 0)
            throw std::runtime_error("tmux did not start a session");
        terminalPath_ = trimmed(tmux({"display-message", "-p", "#{pane_tty}"}).output);
    }
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;
    ~TmuxSession() { tmux({"kill-server"}); }

    // Types `text` as it stands, key by key.
    void type(const std::string& text) { tmux({"send-keys", "-l", text}); }
    // Presses one named key: "Enter", "C-c", "C-z", or a single character.
    void press(const std::string& key) { tmux({"send-keys", key}); }
    void typeLine(const std::string& text)
    {
        type(text);
        press("Enter");
    }

    // The visible screen as UTF-8 text, one line per row, with lines that wrapped joined again.
    std::string screen() { return tmux({"capture-pane", "-p", "-J"}).output; }
    bool waitForScreen(std::string_view text)
    {
        return waitUntil([&] { return screen().find(text) != std::string::npos; });
    }

    // The pane's terminal settings as the programs running in it see them.
    termios terminalSettings() const
    {
        termios settings{};
        int terminal = ::open(terminalPath_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (terminal >= 0) {
            ::tcgetattr(terminal, &settings);
            ::close(terminal);
        }
        return settings;
    }

private:
    struct Answer {
        int status = -1;
        std::string output;
    };

    static int nextNumber()
    {
        static int number = 0;
        return ++number;
    }

    static std::string trimmed(std::string text)
    {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    }

    // Runs one tmux client command against our server and collects what it printed. No config
    // file, and UTF-8 forced, so the screen reads the same whatever the test's own locale.
    Answer tmux(const std::vector<std::string>& command) const
    {
        std::vector<std::string> argv = {tmuxPath(), "-f", "/dev/null", "-u", "-L", socket_};
        argv.insert(argv.end(), command.begin(), command.end());
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            std::string_view e = *entry;
            if (!e.starts_with("TMUX=") && !e.starts_with("TMUX_PANE="))
                environment.emplace_back(e);
        }
        environment.emplace_back("LC_ALL=C.UTF-8");
        std::vector<char*> env;
        for (const auto& e : environment)
            env.push_back(const_cast<char*>(e.c_str()));
        env.push_back(nullptr);

        int channel[2];
        if (::pipe2(channel, O_CLOEXEC) != 0)
            return {};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, channel[1], 1);
        pid_t child = 0;
        int error = ::posix_spawn(&child, args[0], &actions, nullptr, args.data(), env.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(channel[1]);
        Answer answer;
        if (error == 0) {
            char buffer[4096];
            ssize_t got;
            while ((got = ::read(channel[0], buffer, sizeof buffer)) != 0) {
                if (got > 0)
                    answer.output.append(buffer, static_cast<std::size_t>(got));
                else if (errno != EINTR)
                    break;
            }
            int status = 0;
            while (::waitpid(child, &status, 0) < 0) {
            }
            answer.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        ::close(channel[0]);
        return answer;
    }

    std::string socket_;
    std::string terminalPath_;
};

}  // namespace topscan::testing
