// SPDX-License-Identifier: GPL-3.0-or-later
// Fault rolls shared by both servers, and the RS-485 bus server.
#include "Servers.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <limits>

#include <unistd.h>

namespace relaysim {

double realTime()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

FaultRoll rollFaults(Dice &dice, const TargetSettings &f)
{
    FaultRoll r;
    r.silent = dice.roll(f.silence);
    if (r.silent)
        return r;
    r.failure = dice.roll(f.exception);
    r.code = static_cast<std::uint8_t>(f.exceptionCode.value_or(kDeviceFailure));
    r.badCrc = dice.roll(f.crc);
    r.cut = dice.roll(f.shortReply);
    if (f.delayMs.value_or(0) > 0 && dice.roll(f.delayRate))
        r.delay = *f.delayMs / 1000.0;
    return r;
}

void damage(Bytes &frame, const FaultRoll &roll, bool rtu)
{
    if (rtu && roll.badCrc && frame.size() >= 2) {
        frame[frame.size() - 2] ^= 0x5A;
        frame[frame.size() - 1] ^= 0xA5;
    }
    if (roll.cut && frame.size() >= 2)
        frame.resize(frame.size() / 2);
}

double LineTime::exchange(double now, std::size_t requestBytes, std::size_t replyBytes)
{
    const double c = character();
    const double start = std::max(now, freeAt_);
    // The request, the silence that ends it, the relay's latency, the reply.
    double done = start + (static_cast<double>(requestBytes) + 3.5) * c;
    if (replyBytes > 0)
        done += latency_ + static_cast<double>(replyBytes) * c;
    freeAt_ = done + (replyBytes > 0 ? 3.5 * c : 0.0);
    return done;
}

// ---------------------------------------------------------------- RtuServer
RtuServer::RtuServer(SerialLine &line, double gap, Dice &dice, LineTime time)
    : line_(line), framer_(gap), dice_(dice), time_(time)
{
}

void RtuServer::addRelay(Relay &relay, int offset, bool gapsReadZero)
{
    slaves_[relay.address()] = std::make_unique<Slave>(relay, offset, gapsReadZero);
}

void RtuServer::setFaults(int address, const TargetSettings &faults)
{
    const auto it = slaves_.find(address);
    if (it != slaves_.end())
        it->second->faults = faults;
}

void RtuServer::addPollFds(std::vector<pollfd> &fds)
{
    // After a hang-up of a real device, wait a little instead of spinning on POLLHUP.
    const bool quiet = realTime() < quietUntil_;
    fds.push_back(pollfd{quiet ? -1 : line_.fd(), POLLIN, 0});
}

void RtuServer::handle(const pollfd *fds, std::size_t n, double now)
{
    if (n >= 1 && (fds[0].revents & POLLIN)) {
        std::uint8_t buf[512];
        for (;;) {
            const ssize_t got = read(line_.fd(), buf, sizeof buf);
            if (got <= 0)
                break;
            for (const Bytes &frame : framer_.feed(buf, static_cast<std::size_t>(got), now))
                request(frame, now);
        }
    } else if (n >= 1 && (fds[0].revents & (POLLHUP | POLLERR))) {
        quietUntil_ = now + 0.2;
    }
    if (std::optional<Bytes> frame = framer_.expire(now))
        request(*frame, now);
    while (!late_.empty() && late_.begin()->first <= now) {
        send(late_.begin()->second);
        late_.erase(late_.begin());
    }
}

double RtuServer::deadline() const
{
    double d = framer_.deadline();
    if (!late_.empty())
        d = std::min(d, late_.begin()->first);
    if (quietUntil_ > realTime())
        d = std::min(d, quietUntil_);
    return d;
}

void RtuServer::request(const Bytes &frame, double now)
{
    const std::uint8_t unit = frame[0];
    const Bytes pdu(frame.begin() + 1, frame.end());
    if (unit == 0) {   // broadcast: every relay executes a write, nobody answers
        if (isWrite(pdu))
            for (auto &[address, slave] : slaves_)
                handlePdu(slave->space, pdu);
        return;
    }
    const auto it = slaves_.find(unit);
    if (it == slaves_.end())
        return;   // another slave's request: a real bus stays silent
    Slave &slave = *it->second;

    ++served_;
    const FaultRoll roll = rollFaults(dice_, slave.faults);
    if (roll.silent) {
        time_.exchange(now, frame.size() + 2, 0);
        return;
    }
    const Bytes reply = roll.failure ? exceptionPdu(pdu[0], roll.code) : handlePdu(slave.space, pdu);
    Bytes out = rtuFrame(unit, reply);
    damage(out, roll, true);
    // The CRC was taken off the request frame: the line carried two more bytes.
    const double due = (time_.instant() ? now : time_.exchange(now, frame.size() + 2, out.size())) + roll.delay;
    if (due > now)
        late_.emplace(due, std::move(out));
    else
        send(out);
}

void RtuServer::send(const Bytes &frame)
{
    // Nobody reading the line (a full pty buffer): the reply is lost, as on a real bus.
    std::size_t done = 0;
    while (done < frame.size()) {
        const ssize_t n = write(line_.fd(), frame.data() + done, frame.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

} // namespace relaysim
