// SPDX-License-Identifier: GPL-3.0-or-later
#include "SerialLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace relaysim {

namespace {

// Maps a bit rate to its termios constant by exact match; any rate not listed gives B0, which
// configure takes as "leave the speed unchanged". For example 19200 gives B19200 and 14400 gives
// B0.
speed_t speedOf(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return B0;
    }
}

// Puts fd into raw mode with 8 data bits (from cfmakeraw), one stop bit, no hardware flow control
// and the requested parity. On failure it fills error with the failing call's name and the errno
// text, and returns false.
bool configure(int fd, int baud, char parity, std::string &error)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        error = std::string("tcgetattr: ") + std::strerror(errno);
        return false;
    }
    cfmakeraw(&t);
    // CLOCAL ignores the modem control lines, so the line does not depend on carrier; CREAD turns
    // the receiver on.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | PARODD | CRTSCTS);
    // Any letter other than 'N' turns parity on: 'O' gives odd parity, and every other letter
    // gives even parity.
    if (parity != 'N')
        t.c_cflag |= PARENB | (parity == 'O' ? PARODD : 0);
    // VMIN 0 and VTIME 0: a read returns whatever is buffered, possibly nothing, without waiting.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    const speed_t s = speedOf(baud);
    // With an unlisted baud the device keeps the speed it already had, because setting B0 would
    // hang the line up.
    if (s != B0) {
        cfsetispeed(&t, s);
        cfsetospeed(&t, s);
    }
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        error = std::string("tcsetattr: ") + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

// fd() is the master side; path() is the slave the program under test opens. Every failure returns
// nullptr, and destroying line closes whatever was already opened.
std::unique_ptr<SerialLine> SerialLine::createPty(int baud, std::string &error)
{
    std::unique_ptr<SerialLine> line(new SerialLine);
    // O_NOCTTY keeps the pty from becoming the simulator's controlling terminal.
    line->fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // The || chain runs grantpt and unlockpt only after posix_openpt succeeds, so errno belongs to
    // the step that failed.
    if (line->fd_ < 0 || grantpt(line->fd_) != 0 || unlockpt(line->fd_) != 0) {
        error = std::string("cannot create a pty pair: ") + std::strerror(errno);
        return nullptr;
    }
    char name[128];
    if (ptsname_r(line->fd_, name, sizeof name) != 0) {
        error = std::string("ptsname: ") + std::strerror(errno);
        return nullptr;
    }
    line->path_ = name;
    // configure below acts on this slave descriptor; the master keeps the flags it was opened
    // with, including non-blocking.
    line->keepOpen_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (line->keepOpen_ < 0) {
        error = "cannot open " + line->path_ + ": " + std::strerror(errno);
        return nullptr;
    }
    // Raw from the start, for programs that do not set the line up themselves.
    if (!configure(line->keepOpen_, baud, 'N', error))
        return nullptr;
    return line;
}

// There is no keepOpen_ here, so a hang-up on the device reaches fd() directly.
std::unique_ptr<SerialLine> SerialLine::openDevice(const std::string &path, int baud, char parity,
                                                   std::string &error)
{
    std::unique_ptr<SerialLine> line(new SerialLine);
    line->path_ = path;
    line->fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (line->fd_ < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (!configure(line->fd_, baud, parity, error))
        return nullptr;
    return line;
}

// Removes the link only while it still points at path_, then closes the slave handle and the
// master.
SerialLine::~SerialLine()
{
    if (!link_.empty()) {
        // Only our own link: another run may have replaced it since.
        char target[256];
        // readlink does not add a terminating NUL, so the string is built from the count n. A
        // target of 255 bytes or more is cut short, never matches, and the link stays.
        const ssize_t n = readlink(link_.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == path_)
            unlink(link_.c_str());
    }
    if (keepOpen_ >= 0)
        close(keepOpen_);
    if (fd_ >= 0)
        close(fd_);
}

// lstat examines the link itself, not its target, so a dangling link left by an earlier run still
// counts as a link and is replaced.
bool SerialLine::makeLink(const std::string &link, std::string &error)
{
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = link + " exists and is not a symbolic link";
            return false;
        }
        // A failed unlink is not checked here; symlink then fails (EEXIST) and reports the error.
        unlink(link.c_str());
    }
    if (symlink(path_.c_str(), link.c_str()) != 0) {
        error = "cannot create the link " + link + ": " + std::strerror(errno);
        return false;
    }
    // Recorded only on success, so the destructor never removes a path this object did not create.
    link_ = link;
    return true;
}

} // namespace relaysim
