// SPDX-License-Identifier: GPL-3.0-or-later
// The two ways the simulated relays are addressed:
// - RelayRegisters: one relay on the RS-485 bus, by its register numbers
//   (table number + the bus offset);
// - GatewayImage: the TCP gateway's block 0..99, by the program's slot indexes
//   (read slot n for reads, write slot n for writes).
#pragma once

#include "ModbusPdu.h"
#include "Relay.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace relaysim {

std::uint8_t exceptionOf(WriteResult r);

class RelayRegisters final : public RegisterSpace {
public:
    RelayRegisters(Relay &relay, int offset, bool gapsReadZero = false);
    std::uint8_t readRegister(std::uint16_t address, std::uint16_t &value) override;
    std::uint8_t writeRegister(std::uint16_t address, std::uint16_t value) override;
    bool gapsReadZero() const override { return gapsReadZero_; }
    Relay &relay() { return relay_; }

private:
    Relay &relay_;
    bool gapsReadZero_;
    std::unordered_map<std::uint16_t, int> quantity_;   // bus register -> quantity
};

class GatewayImage final : public RegisterSpace {
public:
    static constexpr int kSize = 100;
    explicit GatewayImage(const std::vector<Relay *> &relays);
    std::uint8_t readRegister(std::uint16_t address, std::uint16_t &value) override;
    std::uint8_t writeRegister(std::uint16_t address, std::uint16_t value) override;

private:
    using Ref = std::pair<Relay *, int>;   // relay, quantity; relay null: no quantity
    std::vector<Ref> read_, write_;
};

} // namespace relaysim
