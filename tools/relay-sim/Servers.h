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
    RtuServer(SerialLine &line, double gap, Dice &dice);
    void addRelay(Relay &relay, int offset);
    void setFaults(int address, const TargetSettings &faults);

    void addPollFds(std::vector<pollfd> &fds) override;
    void handle(const pollfd *fds, std::size_t n, double now) override;
    double deadline() const override;

private:
    struct Slave {
        Slave(Relay &r, int offset) : space(r, offset) {}
        RelayRegisters space;
        TargetSettings faults;
    };
    void request(const Bytes &frame, double now);
    void send(const Bytes &frame);

    SerialLine &line_;
    RtuFramer framer_;
    Dice &dice_;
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

class TcpServer final : public ClientServer<TcpConnection> {
public:
    static std::unique_ptr<TcpServer> listenOn(const std::string &bind, int port, GatewayImage &image,
                                               Dice &dice, std::string &error);

    void addPollFds(std::vector<pollfd> &fds) override;
    void handle(const pollfd *fds, std::size_t n, double now) override;
    double deadline() const override;

private:
    using Connection = TcpConnection;
    TcpServer(GatewayImage &image, Dice &dice) : image_(image), dice_(dice) {}
    void serve(Connection &c, double now);
    static bool flush(Connection &c);

    GatewayImage &image_;
    Dice &dice_;
};

} // namespace relaysim
