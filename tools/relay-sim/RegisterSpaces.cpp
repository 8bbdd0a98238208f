// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegisterSpaces.h"

namespace relaysim {

// Turns a relay's write outcome into a Modbus exception code, with 0 for success: a register that
// takes no writes answers as an illegal address and a rejected value as an illegal value.
std::uint8_t exceptionOf(WriteResult r)
{
    switch (r) {
    case WriteResult::Ok: return 0;
    case WriteResult::ReadOnly: return kIllegalAddress;
    case WriteResult::OutOfRange: return kIllegalValue;
    }
    // Reached only by a WriteResult value outside the three enumerators.
    return kDeviceFailure;
}

RelayRegisters::RelayRegisters(Relay &relay, int offset, bool gapsReadZero)
    : relay_(relay), gapsReadZero_(gapsReadZero)
{
    const auto &qs = relay.kind().quantities;
    // Bus register is table number plus offset, so table number 4 with offset 1 answers at
    // register 5; if two quantities land on the same bus register, the later one in the table
    // wins.
    for (std::size_t i = 0; i < qs.size(); ++i)
        quantity_[static_cast<std::uint16_t>(qs[i].number + offset)] = static_cast<int>(i);
}

std::uint8_t RelayRegisters::readRegister(std::uint16_t address, std::uint16_t &value)
{
    const auto it = quantity_.find(address);
    if (it == quantity_.end())
        return kIllegalAddress;
    value = relay_.read(it->second);
    return 0;
}

std::uint8_t RelayRegisters::writeRegister(std::uint16_t address, std::uint16_t value)
{
    const auto it = quantity_.find(address);
    if (it == quantity_.end())
        return kIllegalAddress;
    return exceptionOf(relay_.write(it->second, value));
}

// Negative slots (quantities the program does not read or write) and slots past kSize are skipped;
// a slot claimed by several relays goes to the last relay in the list.
GatewayImage::GatewayImage(const std::vector<Relay *> &relays)
    : read_(kSize, Ref{nullptr, -1}), write_(kSize, Ref{nullptr, -1})
{
    for (Relay *r : relays) {
        const auto &qs = r->kind().quantities;
        for (std::size_t i = 0; i < qs.size(); ++i) {
            if (qs[i].readSlot >= 0 && qs[i].readSlot < kSize)
                read_[static_cast<std::size_t>(qs[i].readSlot)] = {r, static_cast<int>(i)};
            if (qs[i].writeSlot >= 0 && qs[i].writeSlot < kSize)
                write_[static_cast<std::size_t>(qs[i].writeSlot)] = {r, static_cast<int>(i)};
        }
    }
}

std::uint8_t GatewayImage::readRegister(std::uint16_t address, std::uint16_t &value)
{
    // Reads and writes use separate tables, so a slot can be readable and not writable, or reach
    // different quantities each way.
    if (address >= kSize || !read_[address].first)
        return kIllegalAddress;
    value = read_[address].first->read(read_[address].second);
    return 0;
}

std::uint8_t GatewayImage::writeRegister(std::uint16_t address, std::uint16_t value)
{
    if (address >= kSize || !write_[address].first)
        return kIllegalAddress;
    return exceptionOf(write_[address].first->write(write_[address].second, value));
}

} // namespace relaysim
