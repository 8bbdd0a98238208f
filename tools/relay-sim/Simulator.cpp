// SPDX-License-Identifier: GPL-3.0-or-later
#include "Simulator.h"

#include "Arquivo_Site.h"
#include "Clock.h"
#include "Mapa_RS485.h"
#include "Relay.h"
#include "FirebaseServer.h"
#include "Servers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace relaysim {

namespace {

// The loop never waits past the next tick, so relays advance at least this often in real seconds
// even with no traffic.
constexpr double kTick = 0.1;   // seconds between relay updates and control file checks

// Write end of the self-pipe: the signal handler writes one byte to it so that a poll() in
// progress returns at once; it is -1 outside the loop's lifetime.
int g_wakeWrite = -1;
// Set only by onSignal and read by the poll loop; sig_atomic_t makes the handler's store a single
// access.
volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_reload = 0;

// SIGHUP asks for a reload of the control file; any other signal routed here (SIGINT, SIGTERM)
// ends the loop. The byte's value does not matter. The write result is ignored, because a full
// pipe already wakes poll().
void onSignal(int sig)
{
    if (sig == SIGHUP)
        g_reload = 1;
    else
        g_stop = 1;
    const char c = 0;
    [[maybe_unused]] const ssize_t n = write(g_wakeWrite, &c, 1);
}

// The relays' clock: real time, K times faster, starting from the wall clock.
class ScaledClock final : public calvetra::Clock {
public:
    // wall0_ is the wall clock at construction and start_ is a steady reference, so relay time
    // begins at real time and then runs scale_ times faster.
    explicit ScaledClock(double scale)
        : scale_(scale), wall0_(calvetra::SystemClock().now()), start_(std::chrono::steady_clock::now())
    {
    }
    // For example, with a scale of 60, two real seconds after construction now() returns wall0_ +
    // 120.
    double now() override
    {
        const std::chrono::duration<double> run = std::chrono::steady_clock::now() - start_;
        return wall0_ + run.count() * scale_;
    }
    // Takes relay seconds: at a scale of 60, sleepFor(30) sleeps 0.5 real seconds. Zero or
    // negative values return at once.
    void sleepFor(double seconds) override
    {
        if (seconds > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds / scale_));
    }

private:
    double scale_;
    double wall0_;
    std::chrono::steady_clock::time_point start_;
};

// Notices when the control file appears, changes or goes away.
class ControlFile {
public:
    explicit ControlFile(std::string path) : path_(std::move(path)) {}
    // Compares inode, size and modification time (to the nanosecond) with the previous call's
    // stamp. A missing file stamps as size -1, the same value stamp_ starts with. So the first
    // call is true only if the file exists, and replacing the file by rename shows up through the
    // inode.
    bool changed()
    {
        struct stat st {};
        const bool exists = stat(path_.c_str(), &st) == 0;
        const auto stamp = exists ? std::make_tuple(st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec)
                                  : std::make_tuple(ino_t{}, off_t{-1}, time_t{}, long{});
        const bool differs = stamp != stamp_;
        stamp_ = stamp;
        return differs;
    }
    // Reads the whole file. A missing or unreadable file yields an empty string, because inserting
    // a closed buffer transfers nothing.
    std::string text() const
    {
        std::ifstream in(path_);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    const std::string &path() const { return path_; }

private:
    std::string path_;
    std::tuple<ino_t, off_t, time_t, long> stamp_{ino_t{}, off_t{-1}, time_t{}, 0};
};

// Relay-clock time of day in local time, truncated to whole seconds, for the status line.
std::string clockText()
{
    const auto t = static_cast<std::time_t>(calvetra::now());
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
    return buf;
}

} // namespace

bool siteRelays(const Options &o, std::vector<SiteRelay> &relays, std::vector<std::string> &notes,
                std::string &error)
{
    // The --rva, --rvb and --rvc addresses replace the default addresses of those three models in
    // the fallback site; any other model keeps m.defaultAddress.
    const std::pair<int, int> standard[] = {{EQ_RVA, o.rva}, {EQ_RVB, o.rvb}, {EQ_RVC, o.rvc}};
    const QList<Rele_Site> fallback = Site_Padrao([&](const Modelo_Rele &m) {
        for (const auto &[device, address] : standard)
            if (device == m.device)
                return address;
        return m.defaultAddress;
    });
    // Without --site the fallback is used as is, and no notes are added.
    Site_Carregado site{fallback, {}, false};
    if (!o.site.empty()) {
        const QString file = QString::fromStdString(o.site);
        site = Carrega_Site(file, fallback);
        for (const Linha_Ruim &bad : site.ruins)
            notes.push_back("site file " + o.site + ": " + Texto_Linha_Ruim(bad).toStdString());
        // The note says "not found" when the file had no bad lines, and "gives no relay" when it
        // had bad lines but no usable relay.
        if (!site.doArquivo)
            notes.push_back("site file " + o.site + (site.ruins.isEmpty() ? " not found" : " gives no relay")
                            + ": the standard site");
    }
    relays.clear();
    std::map<int, int> perModel;
    for (const Rele_Site &r : site.reles) {
        relays.push_back(SiteRelay{r.modelo->device, r.endereco, r.nome.toStdString()});
        // perModel counts relays per device. In mirroring tcp mode a second relay of the same
        // model fails the call, and relays keeps the entries pushed so far.
        if (++perModel[r.modelo->device] > 1 && o.mode == Options::Mode::Tcp && !o.transparent) {
            error = "the tcp gateway mirrors one relay of each model; the site has more than one "
                    + std::string(r.modelo->code);
            return false;
        }
    }
    return true;
}

int runSimulator(const Options &o)
{
    // Line-buffered stdout, so status lines show up at once even when the output is piped.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ScaledClock clock(o.timeScale);
    // The scaled clock is installed for the whole run, before any relay is created.
    calvetra::ScopedClock useClock(clock);
    Dice dice(o.seed);

    std::vector<SiteRelay> site;
    std::vector<std::string> notes;
    std::string error;
    // Notes are printed before the error check, so the site file's bad lines are reported even
    // when the mode refuses the site.
    const bool served = siteRelays(o, site, notes, error);
    for (const std::string &note : notes)
        std::fprintf(stderr, "relay-sim: %s\n", note.c_str());
    if (!served) {
        std::fprintf(stderr, "relay-sim: %s\n", error.c_str());
        return 2;
    }
    std::vector<std::unique_ptr<Relay>> relays;
    for (const SiteRelay &member : site) {
        const RelayKind &kind = relayKind(member.device);
        ThermalParams thermal = o.thermal;
        // A per-relay load setting overrides the thermal default for that relay.
        thermal.loadPercent = o.settings.forRelay(kind.code, member.address).load.value_or(thermal.loadPercent);
        // Each relay's random seed is o.seed * 7919 plus its address, with unsigned wrap-around.
        // Relays get different streams, and the same --seed reproduces them all.
        relays.push_back(std::make_unique<Relay>(kind, member.address, thermal,
                                                 o.seed * 7919u + static_cast<unsigned>(member.address),
                                                 baudIndex(o.baud)));
    }

    // These are declared after relays and before server, so when they are destroyed in reverse
    // order the server goes first, while the line, register spaces and relays it refers to still
    // exist.
    std::unique_ptr<SerialLine> line;
    std::unique_ptr<GatewayImage> image;
    std::vector<std::unique_ptr<RelayRegisters>> transparent;
    std::unique_ptr<Server> server;
    // Non-owning typed views of server, used by apply to route settings; only the one matching the
    // mode is set.
    RtuServer *rtu = nullptr;
    TcpServer *tcp = nullptr;
    FirebaseServer *firebase = nullptr;
    std::string relaysText;
    for (std::size_t i = 0; i < site.size(); ++i) {
        // Builds "<code> <address>" per relay, joined by ", "; a site name is appended in quotes
        // only when it differs from the model code.
        relaysText += (relaysText.empty() ? "" : ", ") + relays[i]->kind().code + " " + std::to_string(site[i].address);
        if (site[i].name != relays[i]->kind().code)
            relaysText += " '" + site[i].name + "'";
    }

    if (o.mode == Options::Mode::Rtu) {
        line = o.device.empty() ? SerialLine::createPty(o.baud, error)
                                : SerialLine::openDevice(o.device, o.baud, o.parity, error);
        // makeLink is tried only when --link was given; on any failure the partly built line is
        // destroyed when the function returns.
        if (!line || (!o.link.empty() && !line->makeLink(o.link, error))) {
            std::fprintf(stderr, "relay-sim: %s\n", error.c_str());
            return 1;
        }
        // A frame ends after 3.5 characters of silence (11 bits each), 2 ms at least.
        auto bus = std::make_unique<RtuServer>(*line, std::max(3.5 * 11.0 / o.baud, 0.002), dice,
                                               LineTime(o.lineBaud, o.latency));
        // Line timing uses lineBaud and latency, separate from the framing baud above.
        for (const auto &r : relays)
            bus->addRelay(*r, busOffset(r->kind(), o.firmware6), o.readGaps);
        rtu = bus.get();
        server = std::move(bus);
        std::printf("relay-sim: rtu bus on %s%s%s: %s; registers = table number%s\n", line->path().c_str(),
                    o.link.empty() ? "" : ", link ", o.link.c_str(), relaysText.c_str(),
                    o.firmware6 ? " (firmware 6.0)" : " + 1 (RVC as tabulated)");
    } else if (o.mode == Options::Mode::Firebase) {
        std::vector<Relay *> all;
        for (const auto &r : relays)
            all.push_back(r.get());
        auto db = FirebaseServer::listenOn(o.bind, o.port, all, o.mac, dice, error,
                                           SignIn{o.accounts, o.tokenLifetime, o.requireAuth});
        if (!db) {
            std::fprintf(stderr, "relay-sim: %s\n", error.c_str());
            return 1;
        }
        firebase = db.get();
        std::printf("relay-sim: firebase database on %s:%d, gateway %s: %s\n", o.bind.c_str(), firebase->port(),
                    o.mac.c_str(), relaysText.c_str());
        server = std::move(db);
    } else {
        std::vector<Relay *> all;
        for (const auto &r : relays)
            all.push_back(r.get());
        std::map<int, RegisterSpace *> units;
        // Transparent mode gets one register space per relay, with unit id equal to the bus
        // address; the mirror has only unit 1, backed by one GatewayImage of all relays.
        if (o.transparent) {
            for (const auto &r : relays) {
                transparent.push_back(
                    std::make_unique<RelayRegisters>(*r, busOffset(r->kind(), o.firmware6), o.readGaps));
                units[r->address()] = transparent.back().get();
            }
        } else {
            image = std::make_unique<GatewayImage>(all);
            units[1] = image.get();
        }
        auto gateway = TcpServer::listenOn(o.bind, o.port, std::move(units), dice, error,
                                           LineTime(o.lineBaud, o.latency));
        if (!gateway) {
            std::fprintf(stderr, "relay-sim: %s\n", error.c_str());
            return 1;
        }
        tcp = gateway.get();
        if (o.transparent)
            std::printf("relay-sim: tcp transparent gateway on %s:%d, unit = bus address: %s; registers = table number%s\n",
                        o.bind.c_str(), tcp->port(), relaysText.c_str(),
                        o.firmware6 ? " (firmware 6.0)" : " + 1 (RVC as tabulated)");
        else
            std::printf("relay-sim: tcp gateway on %s:%d, unit 1, registers 0..99 = read slots of %s\n",
                        o.bind.c_str(), tcp->port(), relaysText.c_str());
        server = std::move(gateway);
    }

    // Applies a settings set to every relay: load and failed-sensor count fall back to the thermal
    // default and 0 when unset. Per-relay faults go to whichever server exists, and gateway-level
    // faults go only to the tcp and firebase servers.
    auto apply = [&](const Settings &s) {
        for (const auto &r : relays) {
            const TargetSettings ts = s.forRelay(r->kind().code, r->address());
            r->setLoad(ts.load.value_or(o.thermal.loadPercent));
            r->setFailedSensors(ts.failed.value_or(0));
            if (rtu)
                rtu->setFaults(r->address(), ts);
            // Only the transparent gateway has one unit per relay; in the mirror those faults have
            // no unit to apply to.
            if (tcp && o.transparent)
                tcp->setUnitFaults(r->address(), ts);
            if (firebase)
                firebase->setRelayFaults(r->address(), ts);
        }
        if (tcp)
            tcp->setFaults(s.forGateway());
        if (firebase)
            firebase->setFaults(s.forGateway());
    };
    std::unique_ptr<ControlFile> control;
    if (!o.control.empty())
        control = std::make_unique<ControlFile>(o.control);
    // Each reload starts from the command-line settings, so a line removed from the control file
    // reverts to them. A file that does not parse leaves the previously applied settings in force.
    // Only called when control exists.
    auto reload = [&]() {
        Settings s = o.settings;
        std::string why;
        if (!s.addControlText(control->text(), why)) {
            std::printf("relay-sim: control file %s not applied: %s\n", control->path().c_str(), why.c_str());
            return;
        }
        apply(s);
        std::printf("relay-sim: control file applied\n");
    };
    apply(o.settings);
    // changed() records the current stamp first, so the first tick does not apply the same text a
    // second time.
    if (control) {
        control->changed();
        reload();
    }

    int wake[2];
    // The pipe is non-blocking so that neither the handler's write nor the drain loop can block.
    if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        std::perror("relay-sim: pipe");
        return 1;
    }
    g_wakeWrite = wake[1];
    // No SA_RESTART flag: a signal interrupts poll() with EINTR, which the loop treats as a normal
    // wake-up.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    // Writing to a closed pty or socket then returns an error instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);

    double nextTick = realTime() + kTick, nextStatus = realTime() + 1.0;
    std::vector<pollfd> fds;
    int rc = 0;
    while (!g_stop) {
        // Entry 0 is always the wake pipe; the server's entries follow and are passed to handle()
        // without it.
        fds.assign(1, pollfd{wake[0], POLLIN, 0});
        server->addPollFds(fds);
        const double due = std::min(nextTick, server->deadline());
        // Milliseconds are rounded up so poll() does not return just before the due time, then
        // clamped. For example, a due time 12.3 ms away gives 13; an overdue time gives 0; an
        // infinite deadline gives 1000.
        const double wait = std::ceil((due - realTime()) * 1000.0);
        const int timeout = static_cast<int>(std::clamp(wait, 0.0, 1000.0));
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
            std::perror("relay-sim: poll");
            rc = 1;
            break;
        }
        char drain[16];
        // Empties the pipe so that a stale byte does not keep waking poll().
        while (read(wake[0], drain, sizeof drain) > 0) {
        }
        const double now = realTime();
        // Runs every round, even after a timeout, so that frame ends and late replies falling due
        // are handled.
        server->handle(fds.data() + 1, fds.size() - 1, now);
        // Tick work runs only once kTick has passed, or at once after a SIGHUP.
        if (now < nextTick && !g_reload)
            continue;
        nextTick = now + kTick;
        for (const auto &r : relays)
            r->update();   // keeps the maxima and countdowns going while nobody asks
        // Reloads when the file's stamp changed or on SIGHUP; g_reload is cleared even when there
        // is no control file.
        if (control && (control->changed() || g_reload))
            reload();
        g_reload = 0;
        if (!o.quiet && now >= nextStatus) {
            nextStatus = now + 1.0;
            std::string status = clockText();
            for (const auto &r : relays)
                status += " | " + r->statusLine();
            std::printf("%s | req %llu\n", status.c_str(), static_cast<unsigned long long>(server->served()));
        }
    }

    // The server goes before the line it refers to, and the line's destructor removes the link.
    // The handlers stay installed, so a later signal's write to -1 just fails with EBADF.
    server.reset();
    line.reset();   // removes the link
    close(wake[0]);
    close(wake[1]);
    g_wakeWrite = -1;
    std::printf("relay-sim: stopped\n");
    return rc;
}

} // namespace relaysim
