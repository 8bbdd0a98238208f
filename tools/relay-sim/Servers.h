// SPDX-License-Identifier: GPL-3.0-or-later
// The two front ends of the simulator: the RS-485 bus (Modbus RTU, several
// unit ids on one line) and the Modbus TCP gateway. Both are driven by one
// poll() loop: they add their descriptors, then handle what poll() found and
// whatever falls due (late replies, the end of an RTU frame).
// Fault injection (Faults.h) sits between a request and its reply.
#pragma once

#include "Faults.h"
#include "ModbusPdu.h"
#include "RegisterSpaces.h"
#include "SerialLine.h"

#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace relaysim {

// A non-blocking listening socket on bind:port (0: any free port, given back
// in boundPort); -1 and why on failure.
int openListener(const std::string &bind, int port, int &boundPort, std::string &error);

// Accepts every pending connection (non-blocking, no Nagle delay) and hands it
// to `take`; while `room` says no, new connections are closed at once.
void acceptPending(int listenFd, const std::function<bool()> &room, const std::function<void(int)> &take);

// Seconds on a monotonic clock: the time of bytes on the line, not the relays' time.
double realTime();

// What the faults make of one request, rolled once per request.
struct FaultRoll {
    bool silent = false;     // no reply, request not executed
    bool failure = false;    // an exception reply instead of executing
    std::uint8_t code = 4;   // its code
    bool badCrc = false;
    bool cut = false;        // reply cut short
    double delay = 0.0;      // seconds
};
FaultRoll rollFaults(Dice &dice, const TargetSettings &faults);
// Applies a roll's damage to a framed reply (the CRC only on RTU frames).
void damage(Bytes &frame, const FaultRoll &roll, bool rtu);

// The time a real RS-485 line takes: every byte 11 bits (start, 8 data,
// parity or a second stop bit, stop) at `baud`, 3.5 characters of silence
// after each frame, and the relay's own time to answer. One line carries one
// exchange at a time. baud 0 and no latency: answers go out at once.
class LineTime {
public:
    LineTime() = default;
    LineTime(int baud, double latency) : baud_(baud), latency_(latency) {}
    bool instant() const { return baud_ <= 0 && latency_ <= 0.0; }
    // Seconds one character takes on the line (0 without a bit rate).
    double character() const { return baud_ > 0 ? 11.0 / baud_ : 0.0; }
    // An exchange of RTU frames of `requestBytes` and `replyBytes` bytes
    // (no reply: 0) whose request was handed over at `now`: when its reply
    // has been sent whole. The line is busy until then, and for the silence
    // after it; an exchange handed over meanwhile waits for it.
    double exchange(double now, std::size_t requestBytes, std::size_t replyBytes);

private:
    int baud_ = 0;
    double latency_ = 0.0;
    double freeAt_ = 0.0;
};

class Server {
public:
    virtual ~Server() = default;
    // Appends this server's descriptors.
    virtual void addPollFds(std::vector<pollfd> &fds) = 0;
    // fds: what addPollFds appended, with poll()'s results.
    virtual void handle(const pollfd *fds, std::size_t n, double now) = 0;
    // When handle() has to run even if no descriptor is ready (+infinity: never).
    virtual double deadline() const = 0;
    std::uint64_t served() const { return served_; }

protected:
    std::uint64_t served_ = 0;   // replies sent (or withheld by a fault)
};

// A listening socket and its clients (`Conn` has an `fd`), the gateways' and
// the database's alike: at most kMaxClients at once, all closed with the server.
template <class Conn>
class ClientServer : public Server {
public:
    static constexpr std::size_t kMaxClients = 16;
    ~ClientServer() override
    {
        for (auto &c : conns_)
            close(c->fd);
        if (listen_ >= 0)
            close(listen_);
    }
    int port() const { return port_; }
    void setFaults(const TargetSettings &faults) { faults_ = faults; }

protected:
    // False, and why, when bind:port cannot be listened on.
    bool openOn(const std::string &bind, int port, std::string &error)
    {
        listen_ = openListener(bind, port, port_, error);
        return listen_ >= 0;
    }
    // Takes the clients waiting on the listening socket; they are polled from
    // the next round on.
    void acceptClients()
    {
        acceptPending(listen_, [this] { return conns_.size() < kMaxClients; }, [this](int fd) {
            auto c = std::make_unique<Conn>();
            c->fd = fd;
            conns_.push_back(std::move(c));
        });
    }

    TargetSettings faults_;
    int listen_ = -1;
    int port_ = 0;
    std::vector<std::unique_ptr<Conn>> conns_;
};

class RtuServer final : public Server {
public:
    // gap: the line silence that ends a frame, in seconds.
    RtuServer(SerialLine &line, double gap, Dice &dice, LineTime time = {});
    void addRelay(Relay &relay, int offset, bool gapsReadZero = false);
    void setFaults(int address, const TargetSettings &faults);

    void addPollFds(std::vector<pollfd> &fds) override;
    void handle(const pollfd *fds, std::size_t n, double now) override;
    double deadline() const override;

private:
    struct Slave {
        Slave(Relay &r, int offset, bool gapsReadZero) : space(r, offset, gapsReadZero) {}
        RelayRegisters space;
        TargetSettings faults;
    };
    void request(const Bytes &frame, double now);
    void send(const Bytes &frame);

    SerialLine &line_;
    RtuFramer framer_;
    Dice &dice_;
    LineTime time_;
    std::map<int, std::unique_ptr<Slave>> slaves_;   // by bus address
    std::multimap<double, Bytes> late_;               // delayed replies by due time
    double quietUntil_ = 0.0;                         // after a hang-up of a real device
};

// One Modbus TCP client of the gateway.
struct TcpConnection {
    int fd = -1;
    Bytes in, out;
    int requests = 0;
    bool closing = false;   // drop-after reached: close once the replies are out
    std::multimap<double, Bytes> late;
};

// A Modbus TCP gateway. Each unit id it knows has a register space: the
// mirror gateway has unit 1 and its image of read slots; a transparent
// gateway passes unit N to the relay at bus address N, with the relay's own
// register numbers. Other units get exception 11. `time` is the line behind
// the gateway: one request at a time crosses it, whichever connection sent it.
class TcpServer final : public ClientServer<TcpConnection> {
public:
    static std::unique_ptr<TcpServer> listenOn(const std::string &bind, int port,
                                               std::map<int, RegisterSpace *> units, Dice &dice,
                                               std::string &error, LineTime time = {});
    // Faults of one unit (a transparent gateway's relays), on top of the gateway's.
    void setUnitFaults(int unit, const TargetSettings &faults) { unitFaults_[unit] = faults; }

    void addPollFds(std::vector<pollfd> &fds) override;
    void handle(const pollfd *fds, std::size_t n, double now) override;
    double deadline() const override;

private:
    using Connection = TcpConnection;
    TcpServer(std::map<int, RegisterSpace *> units, Dice &dice, LineTime time)
        : units_(std::move(units)), dice_(dice), time_(time)
    {
    }
    void serve(Connection &c, double now);
    static bool flush(Connection &c);

    std::map<int, RegisterSpace *> units_;
    std::map<int, TargetSettings> unitFaults_;
    Dice &dice_;
    LineTime time_;
};

} // namespace relaysim
