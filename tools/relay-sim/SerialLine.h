// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's end of the RS-485 line: a pty pair it makes itself, or an
// existing serial device. The descriptor is non-blocking.
#pragma once

#include <memory>
#include <string>

namespace relaysim {

class SerialLine {
public:
    // A new pty pair: path() is the end the program opens.
    static std::unique_ptr<SerialLine> createPty(int baud, std::string &error);
    // An existing device, raw, 8 data bits, one stop bit.
    static std::unique_ptr<SerialLine> openDevice(const std::string &path, int baud, char parity,
                                                  std::string &error);
    ~SerialLine();
    SerialLine(const SerialLine &) = delete;
    SerialLine &operator=(const SerialLine &) = delete;

    int fd() const { return fd_; }
    const std::string &path() const { return path_; }

    // Makes `link` a symbolic link to path(); a stale link there is replaced,
    // anything else is left alone (false). The link goes when this line does.
    bool makeLink(const std::string &link, std::string &error);

private:
    SerialLine() = default;

    int fd_ = -1;
    int keepOpen_ = -1;   // our own handle on the pty's far end: no hang-up when the program closes it
    std::string path_;
    std::string link_;
};

} // namespace relaysim
