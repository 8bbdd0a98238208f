// SPDX-License-Identifier: GPL-3.0-or-later
// Test scaffolding: a relay-sim process in a temporary directory, its output
// in a file there, its control file, and plain libmodbus masters to talk to it.
#pragma once

#include <modbus/modbus.h>

#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

namespace simtest {

// A fresh directory, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// relay-sim with the given arguments; standard output and error go to files
// in `dir`. Stopped with SIGTERM (SIGKILL after 5 s) when destroyed.
class SimProcess {
public:
    SimProcess(const std::vector<std::string> &args, const std::string &dir);
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    std::string output() const;
    // Waits until the output holds `needle` at least `count` times.
    bool waitFor(const std::string &needle, int count = 1, double seconds = 10.0) const;
    int countOf(const std::string &needle) const;
    // Sends `sig` and waits for the end; the exit status as waitpid gives it, -1 on time-out.
    int stop(int sig = SIGTERM);
    // Waits for the process to end by itself; the status, or -1 after the time limit.
    int waitExit(double seconds = 10.0);

private:
    std::string out_;
    pid_t pid_ = -1;
};

// Waits until path exists (a link the simulator makes).
bool waitForPath(const std::string &path, double seconds = 10.0);

// Writes the control file atomically and waits until the simulator has applied it.
void writeControl(SimProcess &sim, const std::string &path, const std::string &text);

// A libmodbus master. Each call returns 0 or the errno libmodbus left (EMBXILADD, ETIMEDOUT, ...).
class Master {
public:
    static Master rtu(const std::string &device, double timeout = 0.15);
    static Master tcp(int port, double timeout = 0.5);
    Master(Master &&o) noexcept : ctx_(o.ctx_) { o.ctx_ = nullptr; }
    ~Master();

    int read(int unit, int reg, int count, std::vector<std::uint16_t> &out);
    int write(int unit, int reg, int value);
    // One register, for tables of expectations; -1 when the read fails.
    int value(int unit, int reg);
    bool reconnect();
    void setTimeout(double seconds);
    modbus_t *ctx() { return ctx_; }

private:
    explicit Master(modbus_t *ctx) : ctx_(ctx) {}
    modbus_t *ctx_;
};

} // namespace simtest
