// SPDX-License-Identifier: GPL-3.0-or-later
#include "FirebaseServer.h"

#include "RegisterSpaces.h"
#include "Relay.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <limits>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace relaysim {

namespace {

// 1 MiB: the limit on a header that has not ended yet and on a declared body length.
constexpr std::size_t kMaxRequest = 1 << 20;
constexpr int kLoggerEvery = 10;      // heartbeats between data-logger records
constexpr int kLoggerKept = 100;      // records kept per register
constexpr double kWriteRemoval = 0.2; // seconds between the answer and the removal

// Empty parts are dropped, so "/a//b/" gives ["a", "b"] and "/" gives the root.
QStringList segments(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Walks one segment per call; a non-object met before the path ends yields Null.
QJsonValue getAt(const QJsonValue &v, const QStringList &s, int i = 0)
{
    if (i == s.size())
        return v;
    if (!v.isObject())
        return QJsonValue::Null;
    return getAt(v.toObject().value(s[i]), s, i + 1);
}

// The tree with `value` put at path s (PATCH merges an object's children);
// null removes, and objects left empty disappear, as in the real database.
QJsonValue setAt(const QJsonValue &v, const QStringList &s, const QJsonValue &value, bool merge, int i = 0)
{
    // At the end of the path, PUT replaces the value. PATCH sets each child key one at a time
    // through a one-segment call, so a null child removes that key: PATCH {"a":1,"b":null} on
    // {"b":2,"c":3} gives {"a":1,"c":3}.
    if (i == s.size()) {
        if (!merge || !value.isObject())
            return value;
        QJsonValue r = v;
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            r = setAt(r, QStringList{it.key()}, it.value(), false);
        return r;
    }
    // A non-object on the way is replaced by an object, so writing below a leaf discards the leaf.
    QJsonObject o = v.isObject() ? v.toObject() : QJsonObject();
    const QJsonValue child = setAt(o.value(s[i]), s, value, merge, i + 1);
    if (child.isNull() || (child.isObject() && child.toObject().isEmpty()))
        o.remove(s[i]);
    else
        o.insert(s[i], child);
    // An object emptied by the change returns Null, so its parent removes it too, and the pruning
    // climbs as far as it reaches.
    return o.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(o);
}

QByteArray text(const QJsonValue &v)
{
    // QJsonDocument serialises only arrays and objects, so a bare value is wrapped in a
    // one-element array and the brackets are cut off: 5 gives "[5]" and then "5".
    const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);   // the value without the array around it
}

bool parse(const QByteArray &body, QJsonValue &out)
{
    QJsonParseError e{};
    // The same wrapping lets bare scalars such as 42 or "x" parse. The size check refuses an empty
    // body, which gives "[]", and lists such as "1,2".
    const QJsonDocument d = QJsonDocument::fromJson("[" + body + "]", &e);
    if (e.error != QJsonParseError::NoError || d.array().size() != 1)
        return false;
    out = d.array().at(0);
    return true;
}

QByteArray httpReply(int status, const QByteArray &body)
{
    // Any status other than 200, 400 or 401 is labelled "Method Not Allowed"; 405 is the only
    // other status request returns.
    const char *reason = status == 200   ? "OK"
                         : status == 400 ? "Bad Request"
                         : status == 401 ? "Unauthorized"
                                         : "Method Not Allowed";
    return "HTTP/1.1 " + QByteArray::number(status) + " " + reason +
           "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: keep-alive\r\n\r\n" + body;
}

} // namespace

std::unique_ptr<FirebaseServer> FirebaseServer::listenOn(const std::string &bind, int port,
                                                         const std::vector<Relay *> &relays, const std::string &mac,
                                                         Dice &dice, std::string &error, SignIn signIn)
{
    std::unique_ptr<FirebaseServer> s(new FirebaseServer(relays, QString::fromStdString(mac), dice, std::move(signIn)));
    // On a failed open, the caller gets null and openOn's message in error.
    return s->openOn(bind, port, error) ? std::move(s) : nullptr;
}

std::pair<int, QByteArray> FirebaseServer::request(const std::string &method, const std::string &target,
                                                   const QByteArray &body)
{
    const QString t = QString::fromStdString(target);
    const int q = t.indexOf(QLatin1Char('?'));
    // Only the path is percent-decoded. Query items stay raw and are matched as text, except for
    // the auth value, which authorised decodes.
    QString path = QUrl::fromPercentEncoding(t.left(q).toUtf8());
    const QStringList query = q < 0 ? QStringList() : t.mid(q + 1).split(QLatin1Char('&'));
    // The two sign-in endpoints are matched before the token check, so a client can obtain a token
    // without already having one.
    if (method == "POST" && path == QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword"))
        return signInWithPassword(body);
    if (method == "POST" && path == QStringLiteral("/securetoken.googleapis.com/v1/token"))
        return refreshToken(body);
    if (signIn_.required && !authorised(query))
        return {401, R"({"error":"Permission denied"})"};
    if (!path.endsWith(QStringLiteral(".json")))
        return {400, R"({"error":"paths end in .json"})"};
    // Removes ".json", so "/MAC/write.json" gives the segments ["MAC", "write"].
    path.chop(5);
    const QStringList s = segments(path);

    if (method == "GET") {
        QJsonValue v = getAt(root_, s);
        // A shallow read replaces each child with true; a scalar is returned unchanged.
        if (query.contains(QStringLiteral("shallow=true")) && v.isObject()) {
            QJsonObject keys;
            for (const QString &k : v.toObject().keys())
                keys.insert(k, true);
            v = keys;
        }
        return {200, text(v)};
    }
    if (method == "DELETE") {
        // Deletion is a write of null, so parents left empty disappear too. It does not trigger
        // answerWrite.
        root_ = setAt(root_, s, QJsonValue::Null, false);
        return {200, "null"};
    }
    QJsonValue v;
    if (!parse(body, v))
        return {400, R"({"error":"Invalid data; couldn't parse JSON object, array, or value."})"};
    if (method == "PUT") {
        root_ = setAt(root_, s, v, false);
    } else if (method == "PATCH") {
        if (!v.isObject())
            return {400, R"({"error":"Invalid data; couldn't parse JSON object."})"};
        root_ = setAt(root_, s, v, true);
    } else {
        return {405, R"({"error":"method not allowed"})"};
    }
    // Every accepted PUT or PATCH checks the write node, so a write request the client just stored
    // is answered before the HTTP reply goes out. The reply echoes the value that was sent.
    answerWrite();
    return {200, text(v)};
}

namespace {

QByteArray authError(const char *code)
{
    // code is copied into the JSON text unescaped; the callers pass only fixed upper-case
    // constants.
    return QByteArray(R"({"error":{"code":400,"message":")") + code + R"(","errors":[{"message":")" + code +
           R"(","domain":"global","reason":"invalid"}]}})";
}

} // namespace

bool FirebaseServer::authorised(const QStringList &query) const
{
    // The first auth= item decides. The token must have been issued and its expiry must still lie
    // ahead of realTime(); expired tokens stay in the map.
    for (const QString &q : query) {
        if (!q.startsWith(QStringLiteral("auth=")))
            continue;
        const auto it = idTokens_.find(QUrl::fromPercentEncoding(q.mid(5).toUtf8()).toStdString());
        return it != idTokens_.end() && realTime() < it->second;
    }
    return false;
}

std::pair<int, QByteArray> FirebaseServer::tokensFor(const std::string &email, bool refresh)
{
    ++tokenCount_;
    // The counter makes each token unique, and the random part keeps it from being guessed from
    // the count.
    const std::string id = "sim-id-" + std::to_string(tokenCount_) + "-" + std::to_string(tokenRng_());
    const std::string again = "sim-refresh-" + std::to_string(tokenCount_) + "-" + std::to_string(tokenRng_());
    idTokens_[id] = realTime() + signIn_.tokenLifetime;
    refreshTokens_[again] = email;
    // Rounded up to whole seconds and sent as a string, so a lifetime of 3599.5 is reported as
    // "3600".
    const QString lifetime = QString::number(static_cast<long long>(std::ceil(signIn_.tokenLifetime)));
    QJsonObject o;
    if (refresh) {   // the secure token service's field names
        o = {{QStringLiteral("id_token"), QString::fromStdString(id)},
             {QStringLiteral("refresh_token"), QString::fromStdString(again)},
             {QStringLiteral("expires_in"), lifetime},
             {QStringLiteral("token_type"), QStringLiteral("Bearer")}};
    } else {
        o = {{QStringLiteral("idToken"), QString::fromStdString(id)},
             {QStringLiteral("refreshToken"), QString::fromStdString(again)},
             {QStringLiteral("expiresIn"), lifetime},
             {QStringLiteral("email"), QString::fromStdString(email)},
             {QStringLiteral("registered"), true}};
    }
    return {200, QJsonDocument(o).toJson(QJsonDocument::Compact)};
}

std::pair<int, QByteArray> FirebaseServer::signInWithPassword(const QByteArray &body)
{
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    const std::string email = o.value(QStringLiteral("email")).toString().toStdString();
    const std::string password = o.value(QStringLiteral("password")).toString().toStdString();
    if (signIn_.accounts.empty())
        return {400, authError("PASSWORD_LOGIN_DISABLED")};
    // Accounts read "email:password", with ":disabled" optionally appended; the first account
    // whose email matches decides.
    for (const std::string &a : signIn_.accounts) {
        const std::size_t colon = a.find(':');
        if (a.substr(0, colon) != email)
            continue;
        std::string secret = a.substr(colon + 1);
        const std::string off = ":disabled";
        // The secret must be longer than the suffix, so a password that is exactly ":disabled" is
        // not read as a disabled account.
        const bool disabled = secret.size() > off.size() && secret.compare(secret.size() - off.size(), off.size(), off) == 0;
        if (disabled)
            secret.resize(secret.size() - off.size());
        // The password is checked before the disabled flag, so a wrong password on a disabled
        // account reports INVALID_PASSWORD.
        if (secret != password)
            return {400, authError("INVALID_PASSWORD")};
        if (disabled)
            return {400, authError("USER_DISABLED")};
        return tokensFor(email, false);
    }
    return {400, authError("EMAIL_NOT_FOUND")};
}

std::pair<int, QByteArray> FirebaseServer::refreshToken(const QByteArray &body)
{
    std::string token;
    // The body is form-encoded; if refresh_token appears twice, the last one wins.
    for (const QByteArray &field : body.split('&'))
        if (field.startsWith("refresh_token="))
            token = QUrl::fromPercentEncoding(field.mid(14)).toStdString();
    if (!body.contains("grant_type=refresh_token"))
        return {400, authError("INVALID_GRANT_TYPE")};
    const auto it = refreshTokens_.find(token);
    if (it == refreshTokens_.end())
        return {400, authError("INVALID_REFRESH_TOKEN")};
    const std::string email = it->second;
    // Each refresh token works once: it is removed before the new pair is issued.
    refreshTokens_.erase(it);
    return tokensFor(email, true);
}

// A new write request is carried out at once, as the gateway would between
// two polls of its relays.
void FirebaseServer::answerWrite()
{
    const QStringList w{mac_, QStringLiteral("write")};
    const QJsonObject req = getAt(root_, w).toObject();
    // Acts only on a request whose res is "new" and that has a valor. Setting res to "pass" or
    // "fail" below means a later write does not repeat it.
    if (req.value(QStringLiteral("res")).toString() != QStringLiteral("new") || !req.contains(QStringLiteral("valor")))
        return;
    // A silenced request keeps res "new", and no removal is scheduled.
    if (dice_.roll(faults_.silence))
        return;   // left unanswered
    bool pass = false;
    if (!dice_.roll(faults_.exception)) {
        const int address = req.value(QStringLiteral("address")).toInt(-1);
        const int reg = req.value(QStringLiteral("register")).toInt(-1);
        const int valor = req.value(QStringLiteral("valor")).toInt(-1);
        for (Relay *r : relays_) {
            // The register must be non-negative and valor must fit in 16 bits. Every relay at that
            // address is tried, the last result counts, and writeRegister returning 0 means
            // success.
            if (r->address() == address && reg >= 0 && valor >= 0 && valor <= 0xFFFF) {
                RelayRegisters regs(*r, 0);
                pass = regs.writeRegister(static_cast<std::uint16_t>(reg), static_cast<std::uint16_t>(valor)) == 0;
            }
        }
    }
    root_ = setAt(root_, w + QStringList{QStringLiteral("res")}, pass ? QStringLiteral("pass") : QStringLiteral("fail"),
                  false);
    // gatewayTick deletes the whole write node once this time has passed, so clients have 0.2 s to
    // read the result.
    removeWriteAt_ = realTime() + kWriteRemoval;
}

void FirebaseServer::gatewayTick(double now, double epoch)
{
    // The finished write is removed before the heartbeat check, so the removal is not held back
    // until the next beat.
    if (removeWriteAt_ >= 0 && now >= removeWriteAt_) {
        root_ = setAt(root_, QStringList{mac_, QStringLiteral("write")}, QJsonValue::Null, false);
        removeWriteAt_ = -1;
    }
    if (now < nextBeat_)
        return;
    // Set from the call time, not from the previous deadline, so heartbeats are at least one
    // second apart and a late call shifts every later beat.
    nextBeat_ = now + 1.0;
    // ticks_ starts the count, so the first beat and every tenth one after it write data-logger
    // records.
    const bool logger = ticks_++ % kLoggerEvery == 0;
    root_ = setAt(root_, QStringList{mac_, QStringLiteral("TimestampEsp")}, epoch, false);
    for (Relay *r : relays_) {
        r->update();
        const auto faults = relayFaults_.find(r->address());
        // A silenced relay was still updated, but its status node keeps the previous values.
        if (faults != relayFaults_.end() && dice_.roll(faults->second.silence))
            continue;   // not reached this time: its node keeps the last poll
        RelayRegisters regs(*r, 0);
        const QString a = QStringLiteral("address: %1").arg(r->address());
        QJsonObject status{{QStringLiteral("Timestamp"), epoch}};
        for (const Quantity &q : r->kind().quantities) {
            std::uint16_t v = 0;
            // Registers that fail to read are left out of the status object.
            if (regs.readRegister(static_cast<std::uint16_t>(q.number), v) != 0)
                continue;
            status.insert(QString::number(q.number), v);
            if (!logger || q.family != "TEMP")
                continue;
            const QStringList reg{mac_, QStringLiteral("datalogger"), a, QStringLiteral("register: %1").arg(q.number)};
            QJsonObject records = getAt(root_, reg).toObject();
            // Keys are "r" plus record_ padded to ten digits (record 7 is "r0000000007"), so text
            // order equals age, and begin() is the oldest. At most 100 remain after the insert.
            while (records.size() >= kLoggerKept)
                records.remove(records.begin().key());   // keys sort by age
            records.insert(QStringLiteral("r%1").arg(record_, 10, 10, QLatin1Char('0')),
                           QJsonObject{{QStringLiteral("valor"), v},
                                       {QStringLiteral("data"), static_cast<double>(static_cast<long long>(epoch * 1000))}});
            root_ = setAt(root_, reg, records, false);
        }
        root_ = setAt(root_, QStringList{mac_, QStringLiteral("status"), a}, status, false);
    }
    // Counted on every beat, not only on logger beats, so keys of consecutive logged records step
    // by ten.
    ++record_;
}

void FirebaseServer::addPollFds(std::vector<pollfd> &fds)
{
    // The listening socket comes first, then one entry per connection in conns_ order; handle
    // relies on fds[i + 1] matching conns_[i].
    fds.push_back(pollfd{listen_, POLLIN, 0});
    for (auto &c : conns_)
        fds.push_back(pollfd{c->fd, static_cast<short>(POLLIN | (c->out.empty() ? 0 : POLLOUT)), 0});
}

double FirebaseServer::deadline() const
{
    // A negative removeWriteAt_ means no write removal is pending.
    return removeWriteAt_ >= 0 ? std::min(nextBeat_, removeWriteAt_) : nextBeat_;
}

// Answers every complete request in the buffer; false when the connection is to close.
bool FirebaseServer::serve(Connection &c)
{
    for (;;) {
        const std::size_t end = c.in.find("\r\n\r\n");
        if (end == std::string::npos)
            return c.in.size() < kMaxRequest;
        const std::string head = c.in.substr(0, end);
        std::size_t length = 0;
        std::string lower = head;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
        // Searching after a CRLF keeps the request line from matching. The 17 skips "\r\n" plus
        // the 15 characters of "content-length:", and strtoul skips the spaces that follow.
        // Without the header, the body is empty.
        const std::size_t cl = lower.find("\r\ncontent-length:");
        if (cl != std::string::npos)
            length = std::strtoul(head.c_str() + cl + 17, nullptr, 10);
        if (length > kMaxRequest)
            return false;
        if (c.in.size() < end + 4 + length)
            return true;   // the body is still coming
        // The target lies between the first two spaces of "METHOD TARGET VERSION".
        const std::size_t sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
        if (sp1 == std::string::npos || sp2 == std::string::npos)
            return false;
        const QByteArray body = QByteArray::fromStdString(c.in.substr(end + 4, length));
        const auto [status, reply] = request(head.substr(0, sp1), head.substr(sp1 + 1, sp2 - sp1 - 1), body);
        // Removes the request just handled, so the next pass answers a pipelined one that is
        // already buffered.
        c.in.erase(0, end + 4 + length);
        const QByteArray out = httpReply(status, reply);
        c.out.append(out.constData(), static_cast<std::size_t>(out.size()));
        ++served_;
    }
}

void FirebaseServer::handle(const pollfd *fds, std::size_t n, double now)
{
    const double epoch =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Runs on every call, even one with no descriptors, so heartbeats and write removal continue
    // while no client is connected.
    gatewayTick(now, epoch);
    if (n == 0)
        return;
    if (fds[0].revents & POLLIN)
        acceptClients();
    // Keeps the index inside both fds and conns_ when the two sizes differ.
    const std::size_t polled = std::min(n - 1, conns_.size());
    for (std::size_t i = 0; i < polled; ++i) {
        Connection &c = *conns_[i];
        bool alive = true;
        const short revents = fds[i + 1].revents;
        if (revents & POLLIN) {
            char buf[4096];
            // One non-blocking read of up to 4096 bytes per call; EAGAIN and EINTR keep the
            // connection open.
            const ssize_t got = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
            if (got > 0)
                c.in.append(buf, static_cast<std::size_t>(got));
            else if (got == 0 || (errno != EAGAIN && errno != EINTR))
                alive = false;
        } else if (revents & (POLLHUP | POLLERR)) {
            alive = false;
        }
        // Runs on every call, so requests already buffered are answered even when no new bytes
        // arrive.
        alive = alive && serve(c);
        while (alive && !c.out.empty()) {
            // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. Output
            // left after a would-block stays in c.out, and POLLOUT is requested for it on the next
            // poll.
            const ssize_t sent = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && (errno == EAGAIN || errno == EINTR))
                break;
            if (sent <= 0)
                alive = false;
            else
                c.out.erase(0, static_cast<std::size_t>(sent));
        }
        if (!alive) {
            close(c.fd);
            // The connection is only marked during the loop, so the indices stay aligned with fds;
            // it is removed after the loop.
            c.fd = -1;
        }
    }
    conns_.erase(std::remove_if(conns_.begin(), conns_.end(), [](const auto &c) { return c->fd < 0; }),
                 conns_.end());
}

} // namespace relaysim
