// An HTTP server for tests, on 127.0.0.1 at a port the system picks, for as
// long as the object lives: Python's http.server serving one folder (HTTP
// 1.1, kept-alive connections), and under "/_/" replies made to order:
//   /_/echo           200: "METHOD PATH\n", the request's header lines, an
//                     empty line, then the request's body; reply headers
//                     X-Reply: yes, X-Twice: first and X-Twice: second
//   /_/status/N       status N with the body "status body"
//   /_/redirect       302 to /_/echo
//   /_/close          announces 1000 bytes, sends 10 and closes
//   /_/slow/S         waits S seconds before replying "late"
//   /_/large/N        N bytes, byte i being i % 251
//   /_/zero           the body "ab\0cd"
// Every method reaches the "/_/" replies.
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
        static const char SCRIPT[] = R"py(
import http.server, os, sys, time
os.chdir(sys.argv[1])
PATTERN = bytes(range(251))
class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *args): pass
    def reply(self, code, body, headers=()):
        self.send_response(code)
        for name, value in headers: self.send_header(name, value)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        if self.command != 'HEAD': self.wfile.write(body)
    def made(self):
        length = int(self.headers.get('Content-Length') or 0)
        body = self.rfile.read(length) if length else b''
        parts = self.path[3:].split('/')
        name = parts[0]
        if name == 'echo':
            text = self.command + ' ' + self.path + '\n'
            text += ''.join('%s: %s\n' % item for item in self.headers.items()) + '\n'
            self.reply(200, text.encode() + body, [('Content-Type', 'text/plain'), ('X-Reply', 'yes'),
                                                   ('X-Twice', 'first'), ('X-Twice', 'second')])
        elif name == 'status': self.reply(int(parts[1]), b'status body')
        elif name == 'redirect': self.reply(302, b'', [('Location', '/_/echo')])
        elif name == 'close':
            self.send_response(200)
            self.send_header('Content-Length', '1000')
            self.end_headers()
            self.wfile.write(b'x' * 10)
            self.wfile.flush()
            self.close_connection = True
        elif name == 'slow':
            time.sleep(float(parts[1]))
            self.reply(200, b'late')
        elif name == 'large':
            count = int(parts[1])
            self.reply(200, (PATTERN * (count // 251 + 1))[:count])
        elif name == 'zero': self.reply(200, b'ab\0cd')
        else: self.reply(404, b'no such reply')
    def serve(self):
        try:
            if self.path.startswith('/_/'): self.made()
            elif self.command in ('GET', 'HEAD'): getattr(super(), 'do_' + self.command)()
            else: self.reply(405, b'')
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True
    do_GET = do_HEAD = do_POST = do_PUT = do_DELETE = do_PATCH = serve
class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 128
server = Server(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)py";
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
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
