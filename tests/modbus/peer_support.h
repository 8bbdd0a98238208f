// SPDX-License-Identifier: GPL-3.0-or-later
// Test scaffolding around independent peers: child processes, a socat
// pseudo-terminal pair, the libmodbus peer on TCP or RTU,
// and a worker thread that runs without an event loop as the poll worker does.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace calvetra::test {

// A child process with its standard output on a pipe; stopped (SIGTERM) and
// reaped when destroyed. Throws std::runtime_error if it cannot be started.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string> &argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // One line of its output without the newline; "" at the end or after the time limit.
    std::string readLine(std::chrono::milliseconds limit);

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
};

// Two linked pseudo-terminals made by socat, reachable by two symbolic links
// in a directory of the test's own (their names must not meet another test's).
class PtyPair {
public:
    explicit PtyPair(const std::string &directory);
    const std::string &clientEnd() const { return a_; }
    const std::string &serverEnd() const { return b_; }

private:
    std::string a_, b_;
    ChildProcess socat_;
};

// The libmodbus peer serving Modbus TCP on 127.0.0.1.
class TcpPeer {
public:
    TcpPeer();
    int port() const { return port_; }

private:
    ChildProcess process_;
    int port_ = 0;
};

// The libmodbus peer serving Modbus RTU as one slave on a serial device.
class RtuPeer {
public:
    RtuPeer(const std::string &device, int slave);

private:
    ChildProcess process_;
};

// A TCP port on 127.0.0.1 where nothing listens (just released).
int closedTcpPort();

// Runs fn on a QThread that has no event loop running; rethrows what fn threw.
void runInWorker(const std::function<void()> &fn);

double secondsSince(std::chrono::steady_clock::time_point start);

} // namespace calvetra::test
