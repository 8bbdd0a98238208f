// SPDX-License-Identifier: GPL-3.0-or-later
#include "peer_support.h"

#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts the independent peers and helpers the client tests lean on. A ChildProcess spawns a
// program with its standard output on a pipe and hands that output back line by line; TcpPeer and
// RtuPeer use it to wait for the peer's "PORT n" or "READY" line before a test talks to it.
// PtyPair keeps socat running while its two links exist. closedTcpPort finds a loopback port with
// no listener, and runInWorker runs a function on a QThread and carries any exception back to the
// caller.
extern char **environ;

namespace calvetra::test {

namespace fs = std::filesystem;

ChildProcess::ChildProcess(const std::vector<std::string> &argv)
{
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the child; the dup2 action gives it a fresh copy of
    // the write end as stdout, and dup2 clears close-on-exec on that copy.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    // posix_spawn (not posix_spawnp) runs argv[0] as a path, with no PATH search.
    const int rc = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    out_ = pipeFds[0];
    if (rc != 0) {
        ::close(out_);
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status;
        // Retrying on EINTR makes sure the child is reaped and leaves no zombie.
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (out_ >= 0)
        ::close(out_);
}

std::string ChildProcess::readLine(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // pending_ keeps any bytes after the returned newline for the next call. An empty output line
    // also comes back as "", the same as a timeout or end of file.
    for (;;) {
        const auto nl = pending_.find('\n');
        if (nl != std::string::npos) {
            std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return {};
        pollfd p{out_, POLLIN, 0};
        // A timeout or an interrupted poll loops back, and the remaining time is computed again.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char chunk[256];
        const ssize_t n = ::read(out_, chunk, sizeof chunk);
        if (n <= 0)
            return {};
        pending_.append(chunk, static_cast<std::size_t>(n));
    }
}

PtyPair::PtyPair(const std::string &directory)
    : a_(directory + "/ttyClient"),
      b_(directory + "/ttyServer"),
      socat_({CALVETRA_SOCAT, "pty,raw,echo=0,link=" + a_, "pty,raw,echo=0,link=" + b_})
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // socat makes its links some time after it starts, so this checks every 5 ms for up to 5 s.
    while (!(fs::exists(a_) && fs::exists(b_))) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("socat did not make the pty links");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TcpPeer::TcpPeer() : process_({CALVETRA_LIBMODBUS_PEER, "tcp"})
{
    const std::string line = process_.readLine(std::chrono::seconds(5));
    // rfind at position 0 is a starts-with test; "PORT 40123" gives atoi("40123") = 40123.
    if (line.rfind("PORT ", 0) != 0)
        throw std::runtime_error("the TCP peer did not start");
    port_ = std::atoi(line.c_str() + 5);
}

RtuPeer::RtuPeer(const std::string &device, int slave)
    : process_({CALVETRA_LIBMODBUS_PEER, "rtu", device, std::to_string(slave)})
{
    if (process_.readLine(std::chrono::seconds(5)) != "READY")
        throw std::runtime_error("the RTU peer did not start");
}

int closedTcpPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Binding to port 0 lets the kernel pick a free port. Closing the socket releases it, so
    // nothing listens there until someone else binds it.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(a.sin_port);
}

void runInWorker(const std::function<void()> &fn)
{
    std::exception_ptr error;
    // error is captured by reference. It is only read after wait(), once the thread has finished.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            fn();
        } catch (...) {
            error = std::current_exception();
        }
    }));
    worker->start();
    worker->wait();
    if (error)
        std::rethrow_exception(error);
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace calvetra::test
