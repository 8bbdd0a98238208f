// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so relay-sim inherits the test's environment.
extern char **environ;

namespace simtest {

namespace {
using Clock = std::chrono::steady_clock;

// The 10 ms polling step shared by every waiting loop below.
void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

// Measured on the steady clock, so changes to wall-clock time neither shorten nor stretch a wait.
bool within(Clock::time_point start, double seconds)
{
    return std::chrono::duration<double>(Clock::now() - start).count() < seconds;
}
} // namespace

TempDir::TempDir()
{
    // mkdtemp replaces the trailing XXXXXX in place, which is why the template lives in a writable
    // string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "relay-sim-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

SimProcess::SimProcess(const std::vector<std::string> &args, const std::string &dir)
    : out_(dir + "/sim-output.txt")
{
    // posix_spawn takes argv[0] as the path itself, without searching PATH.
    std::vector<std::string> all{RELAY_SIM_EXECUTABLE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // The pointers stay valid because `all` is not changed again; posix_spawn needs the list to
    // end with nullptr.
    for (std::string &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's descriptor 1 is opened on the output file first, then copied onto 2, so both
    // streams land in one file in write order.
    posix_spawn_file_actions_addopen(&fa, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    const int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        throw std::runtime_error("cannot start relay-sim");
}

SimProcess::~SimProcess()
{
    if (pid_ > 0)
        stop();
}

int SimProcess::stop(int sig)
{
    if (pid_ <= 0)
        return -1;
    // The signal goes out once; the loop then reaps without blocking. A process that ignores
    // SIGTERM is killed after 5 s, reaped, and -1 is returned.
    kill(pid_, sig);
    const auto start = Clock::now();
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (!within(start, 5.0)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            pid_ = -1;
            return -1;
        }
        pause();
    }
    // Cleared so the destructor never signals a reaped pid that the system may have reused.
    pid_ = -1;
    return status;
}

int SimProcess::waitExit(double seconds)
{
    const auto start = Clock::now();
    int status = 0;
    // With no running child, the loop is skipped and status 0 is returned.
    while (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0) {
        // On time-out pid_ is kept, so the destructor still stops the process.
        if (!within(start, seconds))
            return -1;
        pause();
    }
    pid_ = -1;
    return status;
}

std::string SimProcess::output() const
{
    // Reads the whole file on each call while the child may still be appending to it.
    std::ifstream in(out_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int SimProcess::countOf(const std::string &needle) const
{
    const std::string text = output();
    int n = 0;
    // Searching again from at + 1 counts overlapping matches: "aa" occurs twice in "aaa".
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

bool SimProcess::waitFor(const std::string &needle, int count, double seconds) const
{
    const auto start = Clock::now();
    while (countOf(needle) < count) {
        if (!within(start, seconds))
            return false;
        pause();
    }
    return true;
}

bool waitForPath(const std::string &path, double seconds)
{
    const auto start = Clock::now();
    while (access(path.c_str(), F_OK) != 0) {
        if (!within(start, seconds))
            return false;
        pause();
    }
    return true;
}

void writeControl(SimProcess &sim, const std::string &path, const std::string &text)
{
    // Counted before writing, so an earlier "applied" line cannot satisfy the wait.
    const int before = sim.countOf("control file applied");
    {
        std::ofstream out(path + ".new");
        out << text;
    }
    // The rename swaps in the finished file, so the simulator never reads a half-written one.
    std::filesystem::rename(path + ".new", path);
    // A failed ASSERT returns only from writeControl; the calling test keeps running but is marked
    // failed.
    ASSERT_TRUE(sim.waitFor("control file applied", before + 1)) << sim.output();
}

Master Master::rtu(const std::string &device, double timeout)
{
    modbus_t *ctx = modbus_new_rtu(device.c_str(), 57600, 'N', 8, 1);
    if (!ctx || modbus_connect(ctx) != 0)
        throw std::runtime_error("cannot open " + device);
    // The constructor is private; the returned Master is moved out, and the move nulls the source
    // so the context is freed once.
    Master m(ctx);
    m.setTimeout(timeout);
    return m;
}

Master Master::tcp(int port, double timeout)
{
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", port);
    if (!ctx || modbus_connect(ctx) != 0)
        throw std::runtime_error("cannot connect to port " + std::to_string(port));
    Master m(ctx);
    m.setTimeout(timeout);
    return m;
}

Master::~Master()
{
    if (ctx_) {
        modbus_close(ctx_);
        modbus_free(ctx_);
    }
}

void Master::setTimeout(double seconds)
{
    // Splits the time into whole seconds and microseconds: 0.15 becomes 0 s and 150000 µs.
    const auto s = static_cast<std::uint32_t>(seconds);
    modbus_set_response_timeout(ctx_, s, static_cast<std::uint32_t>((seconds - s) * 1e6));
}

bool Master::reconnect()
{
    modbus_close(ctx_);
    return modbus_connect(ctx_) == 0;
}

int Master::read(int unit, int reg, int count, std::vector<std::uint16_t> &out)
{
    out.assign(static_cast<std::size_t>(count), 0);
    modbus_set_slave(ctx_, unit);
    // errno is saved before the flush can change it; the flush discards stray bytes so a late
    // reply is not taken as the next answer.
    if (modbus_read_registers(ctx_, reg, count, out.data()) == count)
        return 0;
    const int e = errno;
    modbus_flush(ctx_);
    return e;
}

int Master::write(int unit, int reg, int value)
{
    modbus_set_slave(ctx_, unit);
    if (modbus_write_register(ctx_, reg, static_cast<std::uint16_t>(value)) == 1)
        return 0;
    const int e = errno;
    modbus_flush(ctx_);
    return e;
}

int Master::value(int unit, int reg)
{
    std::vector<std::uint16_t> v;
    // -1 cannot be confused with a register value, which is always 0 to 65535.
    return read(unit, reg, 1, v) == 0 ? v[0] : -1;
}

} // namespace simtest
