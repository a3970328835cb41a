// The runner run as a child process on a game file, for tests that play
// whole games: headless (no display), OpenAL Soft's null device, in a folder
// that is also the game's save area; both output streams collected; killed
// when it overruns its time. And a loopback port nobody listens on, for
// games that serve or connect.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

struct RunnerRun {
    int status = -1;  // the exit status, or 128 + the signal's number
    bool timedOut = false;
    std::string output;

    int Count(const std::string& text) const
    {
        int count = 0;
        for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) count++;
        return count;
    }
    bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
};

// A port of 127.0.0.1 that the system picked and nobody listens on now
// (type SOCK_STREAM or SOCK_DGRAM).
inline int FreeLoopbackPort(int type)
{
    int fd = socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Runs the runner (LC_RUNNER, else the one built beside the tests) in folder
// with the arguments (the game file first) and the environment's additions;
// behind a wrapper command when one is given (a virtual display), which is
// looked up in PATH. onOutput sees the output so far and the runner's pid
// each time it grows.
inline RunnerRun RunRunner(const std::string& folder, const std::vector<std::string>& arguments,
                           const std::vector<std::pair<std::string, std::string>>& environment, int seconds,
                           const std::vector<std::string>& wrapper = {},
                           const std::function<void(const std::string&, pid_t)>& onOutput = {})
{
    int out[2];
    if (pipe(out) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        if (chdir(folder.c_str()) != 0) _exit(126);
        setenv("LOOMCRAFT_SAVE_DIR", folder.c_str(), 1);
        unsetenv("LOOMCRAFT_BUNDLE_DIR");
        setenv("ALSOFT_DRIVERS", "null", 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        const char* runner = getenv("LC_RUNNER") ? getenv("LC_RUNNER") : LC_RUNNER_PATH;
        std::vector<char*> argv;
        for (const std::string& word : wrapper) argv.push_back((char*)word.c_str());
        argv.push_back((char*)runner);
        for (const std::string& argument : arguments) argv.push_back((char*)argument.c_str());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    RunnerRun result;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        pollfd poller = {out[0], POLLIN, 0};
        if (poll(&poller, 1, (int)std::min<long long>(left.count(), 200)) <= 0) continue;
        char buffer[4096];
        ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0) break;
        result.output.append(buffer, (size_t)got);
        if (onOutput) onOutput(result.output, child);
    }
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}
