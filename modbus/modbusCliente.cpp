// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbusCliente.h"

#include <QFile>
#include <QSerialPort>

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

namespace calvetra {

namespace {

using SteadyClock = std::chrono::steady_clock;

// TCP connect, send and receive limit.
constexpr std::chrono::milliseconds kTcpLimit{5000};

int ceilMs(SteadyClock::duration d)
{
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
    return ms <= 0 ? 0 : ms >= INT_MAX ? INT_MAX : static_cast<int>(ms);
}

std::string systemError(int error) { return std::strerror(error); }

enum class Ready { Yes, TimeUp, Failed };

// Waits until the descriptor is ready for `events` or the deadline has passed.
// A descriptor that hangs up or fails without being ready gives Failed at once.
Ready waitFor(int fd, short events, SteadyClock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int pr = ::poll(&p, 1, ceilMs(deadline - SteadyClock::now()));
        if (pr < 0 && errno == EINTR)
            continue;
        if (pr == 0)
            return Ready::TimeUp;
        return pr > 0 && (p.revents & events) ? Ready::Yes : Ready::Failed;
    }
}

// A connected TCP socket, or TransportException with the facility's text.
int connectSocket(const std::string &host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const std::string service = std::to_string(port);
    const int gai = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (gai != 0)
        throw TransportException(::gai_strerror(gai));
    std::unique_ptr<addrinfo, void (*)(addrinfo *)> list(found, ::freeaddrinfo);

    int lastError = ECONNREFUSED;
    for (const addrinfo *ai = found; ai; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                                ai->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        int error = 0;
        if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                // A refused or failed connect makes the socket ready with SO_ERROR set.
                if (waitFor(fd, POLLOUT, SteadyClock::now() + kTcpLimit) == Ready::TimeUp) {
                    error = ETIMEDOUT;
                } else {
                    socklen_t len = sizeof error;
                    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
                        error = errno;
                }
            }
        }
        if (error == 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            timeval tv{kTcpLimit.count() / 1000, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            return fd;
        }
        ::close(fd);
        lastError = error;
    }
    throw TransportException(systemError(lastError));
}

} // namespace

ModbusClient::ModbusClient(const QString &serialPort) : serial_(true), serialPort_(serialPort) {}

ModbusClient::ModbusClient(const QString &ipAddress, int port)
    : serial_(false), ipAddress_(ipAddress), tcpPort_(port)
{
}

ModbusClient::~ModbusClient() { close(); }

void ModbusClient::connect()
{
    if (!serial_) {
        connectTcp();
        return;
    }
    close();
    // Made here: opening creates the port's notifiers on the calling thread.
    port_ = std::make_unique<QSerialPort>();
    port_->setPortName(serialPort_);
    port_->setBaudRate(baudRate_);
    switch (parity_) {
    case Parity::even: port_->setParity(QSerialPort::EvenParity); break;
    case Parity::odd: port_->setParity(QSerialPort::OddParity); break;
    case Parity::none: port_->setParity(QSerialPort::NoParity); break;
    default: break;  // the facility's own default
    }
    switch (stopBits_) {
    case Stopbits::one: port_->setStopBits(QSerialPort::OneStop); break;
    case Stopbits::two: port_->setStopBits(QSerialPort::TwoStop); break;
    case Stopbits::onePointFive: port_->setStopBits(QSerialPort::OneAndHalfStop); break;
    default: break;
    }
    port_->setDataBits(QSerialPort::Data8);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    lineError_ = 0;
    opened_ = false;
    if (!port_->open(QIODevice::ReadWrite))
        throw TransportException(port_->errorString().toStdString());
    // Which device the path named when it was opened, to notice a new one later.
    struct stat st {};
    if (::fstat(port_->handle(), &st) == 0) {
        opened_ = true;
        openedDev_ = st.st_dev;
        openedIno_ = st.st_ino;
        openedRdev_ = st.st_rdev;
    }
    // The exchanges use the port's descriptor and wait on it themselves, so the
    // port's notifiers are not needed: detached from every thread, they leave
    // all event loops (none can take bytes meant for an exchange) and stay
    // quiet, and any thread may use and close the port.
    port_->moveToThread(nullptr);
    const double ms = timeout_ > 0 ? timeout_ * 1000.0 : 0.0;
    openTimeout_ = std::chrono::milliseconds(ms >= INT_MAX ? INT_MAX : static_cast<long long>(ms));
}

void ModbusClient::close()
{
    if (serial_) {
        if (port_ && port_->isOpen())
            port_->close();
    } else {
        closeTcp();
    }
    connected_ = false;
}

bool ModbusClient::is_connected() const { return connected_; }

bool ModbusClient::tcp_receiving()
{
    if (serial_ || !connected_)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    return listening_;
}

bool ModbusClient::device_replaced() const
{
    if (!serial_ || !opened_)
        return false;
    struct stat st {};
    if (::stat(QFile::encodeName(serialPort_).constData(), &st) != 0)
        return true;   // the path is gone
    return st.st_dev != openedDev_ || st.st_ino != openedIno_ || st.st_rdev != openedRdev_;
}

void ModbusClient::port(int port) { tcpPort_ = port; }
void ModbusClient::ipaddress(const QString &ipAddress) { ipAddress_ = ipAddress; }
void ModbusClient::unitidentifier(int unitIdentifier) { unit_ = static_cast<std::uint8_t>(unitIdentifier); }
void ModbusClient::baudrate(int baudRate) { baudRate_ = baudRate; }
void ModbusClient::parity(int parityCode) { parity_ = parityCode; }
void ModbusClient::stopbits(int stopBitsCode) { stopBits_ = stopBitsCode; }
void ModbusClient::timeout(double seconds) { timeout_ = seconds; }

// ---- requests ----

void ModbusClient::beginRequest()
{
    ++transaction_;
    if (serial_ && !(port_ && port_->isOpen()))
        throw SerialPortNotOpenedException();
}

frame::Reply ModbusClient::transfer(const frame::Request &request)
{
    frame::Reply reply = serial_ ? serialExchange(request) : tcpExchange(request);
    if (reply.fault != Fault::None)
        throwFault(reply.fault, request.function, reply.exceptionCode);
    return reply;
}

frame::Reply ModbusClient::read(std::uint8_t function, int startingAddress, int quantity)
{
    beginRequest();
    if (!frame::readArgumentsValid(function, startingAddress, quantity))
        throw InvalidArgumentException(frame::readQuantityLimit(function));
    return transfer(frame::readRequest(function, static_cast<std::uint16_t>(startingAddress),
                                       static_cast<std::uint16_t>(quantity)));
}

std::vector<bool> ModbusClient::read_coils(int starting_address, int quantity)
{
    return read(frame::ReadCoils, starting_address, quantity).bits;
}

std::vector<bool> ModbusClient::read_discreteinputs(int starting_address, int quantity)
{
    return read(frame::ReadDiscreteInputs, starting_address, quantity).bits;
}

std::vector<std::uint16_t> ModbusClient::read_holdingregisters(int starting_address, int quantity)
{
    return read(frame::ReadHoldingRegisters, starting_address, quantity).registers;
}

std::vector<std::uint16_t> ModbusClient::read_inputregisters(int starting_address, int quantity)
{
    return read(frame::ReadInputRegisters, starting_address, quantity).registers;
}

void ModbusClient::write_single_coil(int starting_address, bool value)
{
    beginRequest();
    transfer(frame::writeSingleCoilRequest(static_cast<std::uint16_t>(starting_address), value));
}

void ModbusClient::write_single_register(int starting_address, long long value)
{
    beginRequest();
    transfer(frame::writeSingleRegisterRequest(static_cast<std::uint16_t>(starting_address),
                                               static_cast<std::uint16_t>(value)));
}

void ModbusClient::write_multiple_coils(int starting_address, const std::vector<bool> &values)
{
    beginRequest();
    transfer(frame::writeMultipleCoilsRequest(static_cast<std::uint16_t>(starting_address), values));
}

void ModbusClient::write_multiple_registers(int starting_address,
                                            const std::vector<std::uint16_t> &values)
{
    beginRequest();
    transfer(frame::writeMultipleRegistersRequest(static_cast<std::uint16_t>(starting_address),
                                                  values));
}

// ---- serial ----

void ModbusClient::noteLineError(int error)
{
    // Errors that mean the line itself is gone, not one bad exchange.
    if (error == EIO || error == ENODEV || error == ENXIO || error == EBADF || error == EPIPE)
        lineError_ = error;
}

frame::Reply ModbusClient::serialExchange(const frame::Request &request)
{
    // The port's descriptor is written and read directly: one write, then one
    // read of the expected length bounded by the time limit, which ends as soon
    // as the bytes are there, or as soon as they are a complete exception reply
    // (shorter than any normal reply but that of a read of nothing).
    const int fd = port_->handle();
    // Bytes still on the line belong to an earlier exchange (a reply that came
    // after its time limit, another master's traffic): drop them so they are
    // never taken for this slave's answer.
    ::tcflush(fd, TCIFLUSH);
    const frame::Bytes out = frame::rtuFrame(unit_, request);
    const auto writeDeadline = SteadyClock::now() + openTimeout_;
    for (std::size_t sent = 0; sent < out.size();) {
        const ssize_t n = ::write(fd, out.data() + sent, out.size() - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno != EAGAIN) {
            noteLineError(errno);
            throw TransportException(systemError(errno));
        } else {
            const Ready r = waitFor(fd, POLLOUT, writeDeadline);
            if (r == Ready::Failed)
                noteLineError(EIO);
            if (r != Ready::Yes)
                return frame::Reply{Fault::Timeout, 0, {}, {}};
        }
    }

    const std::size_t expected = request.rtuReplyLength();
    frame::Bytes in(expected);
    std::size_t got = 0;
    const auto deadline = SteadyClock::now() + openTimeout_;
    while (!frame::rtuReplyDone(request, in.data(), got)
           && !frame::rtuReplyFromOther(static_cast<std::uint8_t>(unit_), request, in.data(), got)) {
        const Ready r = waitFor(fd, POLLIN, deadline);
        if (r != Ready::Yes) {
            if (r == Ready::Failed)
                noteLineError(EIO);   // hung up without data
            break;
        }
        const ssize_t n = ::read(fd, in.data() + got, expected - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            noteLineError(n == 0 ? EIO : errno);
            break;  // the line is gone: what arrived is all there is
        }
    }
    // A frame from another unit or for another function is not the answer:
    // the slave asked did not reply.
    if (frame::rtuReplyFromOther(static_cast<std::uint8_t>(unit_), request, in.data(), got))
        return frame::Reply{Fault::Timeout, 0, {}, {}};
    return frame::decodeRtuReply(request, in.data(), got);
}

// ---- TCP ----

void ModbusClient::connectTcp()
{
    closeTcp();
    socket_ = connectSocket(ipAddress_.toStdString(), tcpPort_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = false;
        buffer_.clear();
        waiting_ = false;
        listening_ = true;
    }
    connected_ = true;
    listener_ = std::thread(&ModbusClient::listen, this);
}

void ModbusClient::closeTcp()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (socket_ >= 0)
        ::shutdown(socket_, SHUT_RDWR);  // ends a receive the listener is blocked in
    if (listener_.joinable())
        listener_.join();
    if (socket_ >= 0)
        ::close(socket_);
    socket_ = -1;
    connected_ = false;
}

// The listener receives only while a request waits for its reply, appending
// to the buffer, which the requester takes from; each receive may wait at
// most until that request's deadline. A receive that times out, fails or
// meets the end of the stream ends it. Between requests it waits for the
// socket to become readable without taking anything, so a request does not
// have to wake it first.
void ModbusClient::listen()
{
    std::uint8_t chunk[frame::kTcpReceiveSize];
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_ && listening_) {
        // A waiting request has a receive pending until its deadline; between
        // requests the wait is only renewed now and then.
        const auto now = SteadyClock::now();
        const auto until = waiting_ ? deadline_ : now + kTcpLimit;
        if (until <= now)
            break;  // the receive timed out
        lock.unlock();
        const Ready ready = waitFor(socket_, POLLIN, until);
        lock.lock();
        if (stop_ || !listening_)
            break;
        if (ready == Ready::TimeUp)
            continue;
        // Something to receive (or the end of the stream, or an error, which
        // the receive reports): wait until a request wants it.
        changed_.wait(lock, [this] { return waiting_ || stop_; });
        if (stop_)
            break;
        lock.unlock();
        const ssize_t n = ::recv(socket_, chunk, sizeof chunk, 0);
        const int recvError = errno;
        lock.lock();
        if (n < 0 && recvError == EINTR)
            continue;
        if (n <= 0 || stop_ || !listening_)
            break;
        buffer_.insert(buffer_.end(), chunk, chunk + n);
        // Unlocked first, so that the woken requester does not block on the lock.
        lock.unlock();
        changed_.notify_all();
        lock.lock();
    }
    listening_ = false;  // requests fail at once from now on
    lock.unlock();
    changed_.notify_all();
}

frame::Reply ModbusClient::tcpExchange(const frame::Request &request)
{
    const frame::Bytes out = frame::tcpFrame(transaction_, unit_, request);
    std::unique_lock<std::mutex> lock(mutex_);
    if (!listening_)
        return frame::Reply{Fault::TcpTimeout, 0, {}, {}};
    // Bytes left from an earlier exchange are no part of this answer.
    buffer_.clear();
    waiting_ = true;
    deadline_ = SteadyClock::now() + kTcpLimit;
    const auto deadline = deadline_;
    lock.unlock();
    changed_.notify_all();

    for (std::size_t sent = 0; sent < out.size();) {
        const ssize_t n = ::send(socket_, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            lock.lock();
            waiting_ = false;
            throw TransportException(systemError(error));
        }
        sent += static_cast<std::size_t>(n);
    }

    // A reply may come in several segments: read until the frame its length
    // field announces is complete, within the time limit.
    lock.lock();
    frame::Bytes in;
    while (!frame::tcpReplyDone(in.data(), in.size())) {
        changed_.wait_until(lock, deadline, [this] { return !buffer_.empty() || !listening_; });
        if (buffer_.empty()) {
            // The listener's receive has timed out with ours, whichever thread
            // noticed first, or the connection ended: it is done with (the
            // rest of a reply cut short would be taken for the next one).
            waiting_ = false;
            listening_ = false;
            lock.unlock();
            changed_.notify_all();
            if (in.empty())
                return frame::Reply{Fault::TcpTimeout, 0, {}, {}};
            return frame::decodeTcpReply(request, transaction_, unit_, in.data(), in.size());
        }
        in.insert(in.end(), buffer_.begin(), buffer_.end());
        buffer_.clear();
    }
    waiting_ = false;
    return frame::decodeTcpReply(request, transaction_, unit_, in.data(), in.size());
}

// ---- conversions ----

std::array<std::uint16_t, 2> convert_double_to_two_registers(std::uint32_t value)
{
    return {static_cast<std::uint16_t>(value & 0xFFFF), static_cast<std::uint16_t>(value >> 16)};
}

std::uint32_t convert_registers_to_double(const std::array<std::uint16_t, 2> &registers)
{
    return static_cast<std::uint32_t>(registers[0]) | (static_cast<std::uint32_t>(registers[1]) << 16);
}

std::array<std::uint16_t, 2> convert_float_to_two_registers(float value)
{
    static_assert(sizeof(float) == 4, "IEEE 754 single precision expected");
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // b0 + 256 b1 is the low half of the encoding, b2 + 256 b3 the high half.
    return convert_double_to_two_registers(bits);
}

float convert_registers_to_float(const std::array<std::uint16_t, 2> &registers)
{
    const std::uint32_t bits = convert_registers_to_double(registers);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace calvetra
