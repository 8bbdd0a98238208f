// SPDX-License-Identifier: GPL-3.0-or-later
// A local stand-in for a Firebase Realtime Database and the field gateway
// that feeds it, for trying the program's Firebase road and testing it
// without a cloud.
//
// The database: GET, PUT, PATCH and DELETE on "<path>.json" over plain HTTP/1.1
// with keep-alive, "shallow=true" on GET; "ns" and other query parameters are
// accepted and ignored. Any path can be read and written.
//
// The field gateway, under the node of its MAC id: a heartbeat "TimestampEsp"
// every second; "status/address: A" with "Timestamp" and one entry per
// register of relay A (register number -> value); "datalogger/address: A/
// register: R/<n>" records {valor, data in ms} of the temperature registers
// every ten seconds (the last 100 kept); and the write requests posted under
// "write" carried out on the relay, answered "pass" or "fail" in "res" and
// removed shortly after. Faults of target "tcp" apply to the gateway:
// silence=PCT leaves a write request unanswered, exception=PCT answers "fail".
// A relay's own silence=PCT is the gateway failing to poll it: at PCT % of
// heartbeats its status node is left as it was (stale stamp and values) and
// no data-logger record is taken.
//
// Sign-in, as Firebase Authentication's REST interface answers it: e-mail and
// password accounts, ID tokens that expire after a chosen time, refresh
// tokens, and a rule switch under which the database refuses a request
// without a valid "auth=" token with 401.
#pragma once

#include "Servers.h"

#include <QJsonValue>
#include <QString>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace relaysim {

class Relay;

struct SignIn {
    std::vector<std::string> accounts;   // "EMAIL:PASSWORD[:disabled]"
    double tokenLifetime = 3600;         // seconds
    bool required = false;               // the database refuses requests without a valid token
};

// One HTTP client of the database.
struct HttpConnection {
    int fd = -1;
    std::string in, out;
};

class FirebaseServer final : public ClientServer<HttpConnection> {
public:
    static std::unique_ptr<FirebaseServer> listenOn(const std::string &bind, int port,
                                                    const std::vector<Relay *> &relays, const std::string &mac,
                                                    Dice &dice, std::string &error, SignIn signIn = {});

    void addPollFds(std::vector<pollfd> &fds) override;
    void handle(const pollfd *fds, std::size_t n, double now) override;
    double deadline() const override;

    // One HTTP request on the database (also used by the unit tests): status
    // code and JSON body.
    std::pair<int, QByteArray> request(const std::string &method, const std::string &target, const QByteArray &body);
    // Runs the gateway's work that is due at `now` (seconds, monotonic) with
    // `epoch` as the wall time in seconds.
    void gatewayTick(double now, double epoch);
    // The faults of the relay at `address`, as the gateway meets them.
    void setRelayFaults(int address, const TargetSettings &faults) { relayFaults_[address] = faults; }

private:
    using Connection = HttpConnection;
    FirebaseServer(const std::vector<Relay *> &relays, const QString &mac, Dice &dice, SignIn signIn)
        : relays_(relays), mac_(mac), dice_(dice), signIn_(std::move(signIn)) {}
    bool serve(Connection &c);
    void answerWrite();
    std::pair<int, QByteArray> signInWithPassword(const QByteArray &body);
    std::pair<int, QByteArray> refreshToken(const QByteArray &body);
    std::pair<int, QByteArray> tokensFor(const std::string &email, bool refresh);
    bool authorised(const QStringList &query) const;

    std::vector<Relay *> relays_;
    QString mac_;
    Dice &dice_;
    QJsonValue root_;
    double nextBeat_ = 0, removeWriteAt_ = -1;
    int ticks_ = 0;
    long long record_ = 0;
    SignIn signIn_;
    std::map<std::string, double> idTokens_;            // token -> expiry (realTime)
    std::map<std::string, std::string> refreshTokens_;  // token -> e-mail
    std::map<int, TargetSettings> relayFaults_;          // bus address -> its faults
    long long tokenCount_ = 0;
    std::mt19937_64 tokenRng_{std::random_device{}()};
};

} // namespace relaysim
