// SPDX-License-Identifier: GPL-3.0-or-later
// The Modbus TCP gateways: the mirror (unit 1, holding registers 0..99 of
// GatewayImage) and the transparent one (unit N: the relay at address N).
#include "Servers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace relaysim {

namespace {
// Limit on c.in: if another chunk arrives once this many unparsed bytes are buffered, the
// connection is closed.
constexpr std::size_t kMaxPending = 4096;   // unanswered bytes a client may pile up
} // namespace

// bind must be a dotted IPv4 address. With port 0 the kernel picks a port, and getsockname reads
// it back into boundPort. The listen backlog is 8.
int openListener(const std::string &bind, int port, int &boundPort, std::string &error)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, bind.c_str(), &a.sin_addr) != 1) {
        error = "'" + bind + "' is not an IPv4 address";
        return -1;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
        error = "cannot listen on " + bind + ":" + std::to_string(port) + ": " + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return -1;
    }
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    boundPort = ntohs(a.sin_port);
    return fd;
}

// Loops until accept4 fails, normally with EAGAIN once the queue is empty. Without room, a
// connection is still accepted and then closed, so the client sees an immediate close instead of
// waiting in the backlog.
void acceptPending(int listenFd, const std::function<bool()> &room, const std::function<void(int)> &take)
{
    for (;;) {
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            break;
        if (!room()) {
            close(fd);
            continue;
        }
        const int on = 1;
        // Replies are small; TCP_NODELAY sends each one without waiting to coalesce.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        take(fd);
    }
}

// The constructor is private, so this is the only way to build a server; it returns nullptr, with
// error set, when listening fails.
std::unique_ptr<TcpServer> TcpServer::listenOn(const std::string &bind, int port,
                                               std::map<int, RegisterSpace *> units, Dice &dice,
                                               std::string &error, LineTime time)
{
    std::unique_ptr<TcpServer> s(new TcpServer(std::move(units), dice, time));
    return s->openOn(bind, port, error) ? std::move(s) : nullptr;
}

// The listener comes first, then one entry per connection in conns_ order; handle() relies on that
// order. A closing connection is no longer polled for input, but is still polled for output while
// replies are pending.
void TcpServer::addPollFds(std::vector<pollfd> &fds)
{
    fds.push_back(pollfd{listen_, POLLIN, 0});
    for (auto &c : conns_) {
        short events = c->closing ? 0 : POLLIN;
        if (!c->out.empty())
            events |= POLLOUT;
        fds.push_back(pollfd{c->fd, events, 0});
    }
}

// The earliest late reply over all connections, or infinity when none is pending.
double TcpServer::deadline() const
{
    double d = std::numeric_limits<double>::infinity();
    for (const auto &c : conns_)
        if (!c->late.empty())
            d = std::min(d, c->late.begin()->first);
    return d;
}

// Returns true when all output is sent, or when the socket buffer is full; in that case the rest
// stays in c.out for the next POLLOUT. Returns false on an error or a zero-byte send, and the
// caller then closes the connection.
bool TcpServer::flush(Connection &c)
{
    while (!c.out.empty()) {
        const ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n <= 0)
            return false;
        c.out.erase(c.out.begin(), c.out.begin() + n);
    }
    return true;
}

// Answers every complete request buffered in c.in, in order. It stops at an incomplete request,
// once the connection is closing, or on broken framing, which drops the input and marks the
// connection closing.
void TcpServer::serve(Connection &c, double now)
{
    for (;;) {
        if (c.closing)
            return;
        bool broken = false;
        std::optional<TcpRequest> r = takeTcpRequest(c.in, broken);
        if (broken) {
            c.in.clear();
            c.closing = true;
            return;
        }
        if (!r)
            return;
        ++served_;
        ++c.requests;
        // With dropAfter 3, the third request is still answered and sets closing; the loop then
        // returns on its next pass.
        if (faults_.dropAfter.value_or(0) > 0 && c.requests >= *faults_.dropAfter)
            c.closing = true;

        // Gateway faults are rolled first. Only when they neither silence nor fail the request
        // does the unit's own roll replace them, keeping the gateway delay as an addition: a
        // gateway delay of 0.5 s and a unit delay of 0.2 s give 0.7 s.
        FaultRoll roll = rollFaults(dice_, faults_);
        const auto faults = unitFaults_.find(r->unit);
        if (!roll.silent && !roll.failure && faults != unitFaults_.end()) {
            const double gatewayDelay = roll.delay;
            roll = rollFaults(dice_, faults->second);
            roll.delay += gatewayDelay;
        }
        // A silenced request is still counted in served_ but gets no reply; an empty PDU also gets
        // none.
        if (roll.silent || r->pdu.empty())
            continue;
        const auto unit = units_.find(r->unit);
        Bytes reply;
        if (roll.failure)
            reply = exceptionPdu(r->pdu[0], roll.code);
        else if (unit == units_.end())
            reply = exceptionPdu(r->pdu[0], kGatewayTargetFailed);
        else
            reply = handlePdu(*unit->second, r->pdu);
        // Behind the gateway the request and its reply cross the line as RTU
        // frames: unit, PDU, CRC.
        const double line = time_.instant() ? now : time_.exchange(now, r->pdu.size() + 3, reply.size() + 3);
        // The MBAP header carries the request's transaction id and unit back to the client.
        Bytes frame = tcpFrame(r->transaction, r->unit, reply);
        // TCP frames have no CRC, so only a shortened reply applies here.
        damage(frame, roll, false);
        // A reply that is already due goes straight to out; later replies wait in late, keyed by
        // due time, until handle() moves them.
        const double due = line + roll.delay;
        if (due > now)
            c.late.emplace(due, std::move(frame));
        else
            c.out.insert(c.out.end(), frame.begin(), frame.end());
    }
}

void TcpServer::handle(const pollfd *fds, std::size_t n, double now)
{
    if (n == 0)
        return;
    if (fds[0].revents & POLLIN)
        acceptClients();

    // fds[1..] are the connections that existed when the descriptors were added.
    const std::size_t polled = std::min(n - 1, conns_.size());
    for (std::size_t i = 0; i < conns_.size(); ++i) {
        Connection &c = *conns_[i];
        bool alive = true;
        const short revents = i < polled ? fds[i + 1].revents : 0;
        if (revents & POLLIN) {
            std::uint8_t buf[1024];
            // One recv of at most 1024 bytes per round; poll() is level-triggered, so any
            // remaining data is read in later rounds.
            const ssize_t got = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
            // EAGAIN and EINTR leave the connection open; end of stream, any other error, or data
            // arriving over the kMaxPending limit closes it.
            if (got > 0 && c.in.size() < kMaxPending)
                c.in.insert(c.in.end(), buf, buf + got);
            else if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                alive = false;
            else if (got > 0)
                alive = false;   // a client that never reads its replies
        } else if (revents & (POLLHUP | POLLERR)) {
            alive = false;
        }
        if (alive) {
            serve(c, now);
            // Late replies that have fallen due are appended in due-time order.
            while (!c.late.empty() && c.late.begin()->first <= now) {
                c.out.insert(c.out.end(), c.late.begin()->second.begin(), c.late.begin()->second.end());
                c.late.erase(c.late.begin());
            }
            // A connection is closed when flushing fails, or when it is closing and has nothing
            // left to send or deliver later.
            alive = flush(c) && !(c.closing && c.out.empty() && c.late.empty());
        }
        if (!alive) {
            // fd -1 marks the connection for removal after the loop, so indexes stay aligned with
            // fds while it runs.
            close(c.fd);
            c.fd = -1;
        }
    }
    // Erase-remove destroys every connection marked closed in this round.
    conns_.erase(std::remove_if(conns_.begin(), conns_.end(), [](const auto &c) { return c->fd < 0; }),
                 conns_.end());
}

} // namespace relaysim
