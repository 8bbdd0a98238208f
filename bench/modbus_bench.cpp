// SPDX-License-Identifier: GPL-3.0-or-later
// Single-register reads per second: our ModbusClient against libmodbus's
// client, both talking to the same libmodbus server, over TCP loopback and
// over a socat pty pair. The two clients take turns in short phases within
// one run, so that both see the same machine load, and each phase opens its
// own connection (the server serves one at a time).
//
//   modbus_bench [--rounds N] [--phase SECONDS] [--only tcp|pty]
#include "libmodbus_peer.h"
#include "modbusCliente.h"

#include <modbus.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

int g_readyPipe = -1;

void reportReady(int port)
{
    const int value = port;
    if (::write(g_readyPipe, &value, sizeof value) != sizeof value)
        std::_Exit(1);
}

// Runs a server in a child process; returns its pid and what it reported when ready.
pid_t startServer(const std::function<int()> &serve, int *ready)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::close(fds[0]);
        g_readyPipe = fds[1];
        std::_Exit(serve());
    }
    ::close(fds[1]);
    const bool ok = pid > 0 && ::read(fds[0], ready, sizeof *ready) == sizeof *ready;
    ::close(fds[0]);
    return ok ? pid : -1;
}

void stop(pid_t pid)
{
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
}

struct Tally {
    long reads = 0;
    long errors = 0;
    double seconds = 0;
    double rate() const { return seconds > 0 ? reads / seconds : 0; }
};

// Reads register 0 for `phase` seconds with one client; opening and closing are not timed.
template <class Open, class Read, class Close>
void phase(Tally &t, double phaseSeconds, Open open, Read read, Close close)
{
    if (!open()) {
        std::fprintf(stderr, "cannot open a client\n");
        std::exit(1);
    }
    const std::uint16_t want = peer_holding_value(0);
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(phaseSeconds);
    long reads = 0, errors = 0;
    while (Clock::now() < end) {
        for (int i = 0; i < 64; ++i) {  // look at the clock now and then only
            if (read() == want)
                ++reads;
            else
                ++errors;
        }
    }
    t.seconds += std::chrono::duration<double>(Clock::now() - start).count();
    t.reads += reads;
    t.errors += errors;
    close();
}

struct Result {
    Tally ours, theirs;
    std::vector<double> roundRatios;  // ours / libmodbus within each round

    // The middle round ratio: robust against load from elsewhere that hits
    // some phases and not others.
    double medianRatio() const
    {
        if (roundRatios.empty())
            return 0;
        std::vector<double> v = roundRatios;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    }
};

// One transport: `oursFor` makes our client, `theirsFor` libmodbus's.
template <class Ours, class Theirs>
Result compare(int rounds, double phaseSeconds, Ours oursFor, Theirs theirsFor)
{
    Result r;
    std::unique_ptr<calvetra::ModbusClient> ours;
    modbus_t *theirs = nullptr;
    auto runOurs = [&] {
        phase(
            r.ours, phaseSeconds,
            [&] {
                ours = oursFor();
                try {
                    ours->connect();
                    return true;
                } catch (const std::exception &e) {
                    std::fprintf(stderr, "%s\n", e.what());
                    return false;
                }
            },
            [&]() -> int {
                try {
                    return ours->read_holdingregisters(0, 1)[0];
                } catch (const calvetra::ModbusException &) {
                    return -1;
                }
            },
            [&] { ours.reset(); });
    };
    auto runTheirs = [&] {
        phase(
            r.theirs, phaseSeconds,
            [&] {
                theirs = theirsFor();
                return theirs && modbus_connect(theirs) == 0;
            },
            [&]() -> int {
                std::uint16_t v;
                return modbus_read_registers(theirs, 0, 1, &v) == 1 ? v : -1;
            },
            [&] {
                modbus_close(theirs);
                modbus_free(theirs);
                theirs = nullptr;
            });
    };
    for (int i = 0; i < rounds; ++i) {
        const Tally oursBefore = r.ours, theirsBefore = r.theirs;
        // Alternate who goes first, so neither always follows the other.
        if (i % 2 == 0) {
            runOurs();
            runTheirs();
        } else {
            runTheirs();
            runOurs();
        }
        const double ours = (r.ours.reads - oursBefore.reads) / (r.ours.seconds - oursBefore.seconds);
        const double theirs = (r.theirs.reads - theirsBefore.reads) / (r.theirs.seconds - theirsBefore.seconds);
        if (theirs > 0)
            r.roundRatios.push_back(ours / theirs);
    }
    return r;
}

void print(const char *transport, const Result &r)
{
    std::printf("%-4s  ours %8.0f reads/s  libmodbus %8.0f reads/s  ratio ours/libmodbus %.3f"
                " (median of rounds %.3f)  [%ld + %ld reads, %ld + %ld errors]\n",
                transport, r.ours.rate(), r.theirs.rate(),
                r.theirs.rate() > 0 ? r.ours.rate() / r.theirs.rate() : 0.0, r.medianRatio(),
                r.ours.reads, r.theirs.reads, r.ours.errors, r.theirs.errors);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = 40;
    double phaseSeconds = 0.1;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--phase"))
            phaseSeconds = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--only"))
            only = argv[i + 1];
    }

    // Servers first, before this process has any thread to fork with.
    int tcpPort = 0;
    pid_t tcpServer = -1;
    if (only != "pty") {
        tcpServer = startServer([] { return peer_serve_tcp(0, reportReady); }, &tcpPort);
        if (tcpServer < 0) {
            std::fprintf(stderr, "the TCP server did not start\n");
            return 1;
        }
    }

    namespace fs = std::filesystem;
    std::string dir = (fs::temp_directory_path() / "calvetra-bench-XXXXXX").string();
    pid_t socat = -1, rtuServer = -1;
    int holder = -1;
    std::string a, b;
    if (only != "tcp") {
        if (!::mkdtemp(dir.data()))
            return 1;
        a = dir + "/ttyClient";
        b = dir + "/ttyServer";
        const std::string la = "pty,raw,echo=0,link=" + a, lb = "pty,raw,echo=0,link=" + b;
        const char *args[] = {CALVETRA_SOCAT, la.c_str(), lb.c_str(), nullptr};
        if (::posix_spawnp(&socat, CALVETRA_SOCAT, nullptr, nullptr, const_cast<char **>(args), environ) != 0) {
            std::fprintf(stderr, "cannot start socat\n");
            return 1;
        }
        for (int i = 0; i < 500 && !(fs::exists(a) && fs::exists(b)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Keeps the client end open between phases, so the pair never sees it hang up.
        holder = ::open(a.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        int ignored = 0;
        rtuServer = startServer([&] { return peer_serve_rtu(b.c_str(), 1, reportReady); }, &ignored);
        if (holder < 0 || rtuServer < 0) {
            std::fprintf(stderr, "the pty pair or the RTU server did not start\n");
            return 1;
        }
    }

    QCoreApplication app(argc, argv);
    std::printf("modbus_bench: %d rounds of %.2f s per client and transport, register 0, unit 1\n",
                rounds, phaseSeconds);

    if (tcpServer > 0) {
        const Result r = compare(
            rounds, phaseSeconds,
            [&] { return std::make_unique<calvetra::ModbusClient>(QStringLiteral("127.0.0.1"), tcpPort); },
            [&] { return modbus_new_tcp("127.0.0.1", tcpPort); });
        print("tcp", r);
    }
    if (rtuServer > 0) {
        const Result r = compare(
            rounds, phaseSeconds,
            [&] {
                auto c = std::make_unique<calvetra::ModbusClient>(QString::fromStdString(a));
                c->baudrate(115200);
                c->parity(calvetra::Parity::none);
                c->timeout(1.0);
                return c;
            },
            [&] {
                modbus_t *ctx = modbus_new_rtu(a.c_str(), 115200, 'N', 8, 1);
                if (ctx)
                    modbus_set_slave(ctx, 1);
                return ctx;
            });
        print("pty", r);
    }

    stop(tcpServer);
    stop(rtuServer);
    if (holder >= 0)
        ::close(holder);
    stop(socat);
    if (socat > 0) {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    return 0;
}
