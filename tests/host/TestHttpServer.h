// A static HTTP server for tests: Python's http.server serving one folder
// on 127.0.0.1 at a port the system picks, for as long as the object lives.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

class TestHttpServer {
public:
    explicit TestHttpServer(const std::string& folder)
    {
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            static const char SCRIPT[] =
                "import http.server, os, sys\n"
                "os.chdir(sys.argv[1])\n"
                "class Quiet(http.server.SimpleHTTPRequestHandler):\n"
                "    def log_message(self, *args): pass\n"
                "server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Quiet)\n"
                "print(server.server_address[1], flush=True)\n"
                "server.serve_forever()\n";
            execlp("python3", "python3", "-c", SCRIPT, folder.c_str(), (char*)nullptr);
            _exit(127);
        }
        close(out[1]);
        // The port line, read whole: a read cut short by a signal goes on.
        std::string line;
        char byte;
        for (;;) {
            ssize_t got = read(out[0], &byte, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0 || byte == '\n') break;
            line += byte;
        }
        // The read end stays open while the server lives, so no late write
        // of the server's ends it with a broken pipe.
        portPipe = out[0];
        port = atoi(line.c_str());
    }
    ~TestHttpServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (portPipe >= 0) close(portPipe);
    }
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port = 0;  // 0 when the server did not start

private:
    pid_t pid = -1;
    int portPipe = -1;
};
