// zerbostan-server-load: a load generator for the game server, speaking HTTP/1.1 with keep-alive
// over asio so that the client costs little next to the server it measures.
//
//   sync         clients sign in, then upload a save of --save-bytes as fast as they can
//   leaderboard  clients read the leaderboard as fast as they can; with --signed-in each sends its
//                session, so the server also looks up its rival
//   soak         --players shops each sync every --interval seconds for --seconds, with visits,
//                gifts, market trades and chat mixed in; afterwards every shop's last save, every
//                gift and every market payout is checked (delivered exactly once). Shops credit
//                and confirm deliveries as the game does, and throw away one sync answer in
//                twenty as if it had been lost on the way.
//   contention   --players sellers (default 32), each synced from two connections at once and
//                keeping ten listings on the market, while --clients buyers (default 32) buy them as
//                fast as they can, for --seconds; afterwards every seller's payouts and last save
//                are checked.
//
// The server needs --auth-limit 0 (every shop signs in from one address) and, for the soak,
// --chat-limit 0. --url takes one address or several separated by commas, all on this machine:
// several server processes on one database share the load, connection i going to address i % n.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <asio.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using asio::awaitable;
using asio::use_awaitable;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

struct Response {
    int status = 0; // 0: no HTTP answer
    std::string body;
    // A body that is empty, not JSON or not an object gives an empty object, so chained value()
    // lookups fall back to 0, false or an empty string. Callers lean on this after a failed
    // request: soak_tick reads delivery_id from an answer without looking at its status first.
    QJsonObject json() const { return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object(); }
};

// A server the load goes to.
struct Target {
    tcp::endpoint endpoint;
    std::string host; // for the Host header
};

// One keep-alive connection; a request that finds it closed reconnects once.
class Connection {
public:
    // The socket stays closed until the first call() connects it. Socket and read buffer are
    // shared by successive calls, so a second call must not start before the first has finished;
    // every coroutine below keeps a Connection of its own.
    Connection(asio::any_io_executor executor, const Target& target)
        : socket_(executor), endpoint_(target.endpoint), host_(target.host)
    {
    }

    // Arguments by value: they live in the coroutine's frame.
    awaitable<Response> call(std::string method, std::string path, std::string body = {}, std::string token = {})
    {
        // The request is built once, outside the retry loop, so a second attempt sends the same
        // bytes. It needs no Connection header: HTTP/1.1 keeps a connection open unless one side
        // says otherwise.
        std::string request = method + ' ' + path + " HTTP/1.1\r\nHost: " + host_ + "\r\n";
        if (!token.empty())
            request += "Authorization: Bearer " + token + "\r\n";
        // A request other than GET states its length even when the body is empty, so the server
        // knows where it ends on a connection that stays open.
        if (method != "GET")
            request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
        request += "\r\n";
        request += body;

        // A server may close an idle connection between two requests, which shows only when the
        // write or the read fails. The first attempt then ends with the socket closed, and the
        // second connects anew. A failed connect uses up an attempt as well, so a server that is
        // down costs two tries and no endless loop.
        for (int attempt = 0; attempt < 2; ++attempt) {
            asio::error_code ec;
            if (!socket_.is_open()) {
                // Bytes left from the previous connection would otherwise be read as the start of
                // the first answer on the new one.
                buffer_.clear();
                co_await socket_.async_connect(endpoint_, asio::redirect_error(use_awaitable, ec));
                if (ec) {
                    socket_.close();
                    continue;
                }
                // Without this, Nagle's algorithm may hold back a small segment until earlier data
                // is acknowledged, and that wait would be measured as server latency.
                socket_.set_option(tcp::no_delay(true));
            }
            // redirect_error stores a failure in ec. With plain use_awaitable the failure would be
            // thrown out of the coroutine, past the retry.
            co_await asio::async_write(socket_, asio::buffer(request), asio::redirect_error(use_awaitable, ec));
            if (!ec) {
                Response response;
                if (co_await read_response(response))
                    co_return response;
            }
            socket_.close();
        }
        // Both attempts failed. Status 0 tells timed() that no HTTP answer came, which it counts
        // as an error whatever statuses the caller accepts.
        co_return Response{};
    }

private:
    // Reads one answer: the header block up to the blank line, then as many body bytes as
    // Content-Length names. False means the stream can no longer be relied on to start at an
    // answer, so call() closes the socket before trying again.
    awaitable<bool> read_response(Response& response)
    {
        asio::error_code ec;
        // The returned count includes the blank line itself. The buffer may already hold more than
        // that, since a read takes whatever has arrived, so part or all of the body can follow the
        // header there.
        const std::size_t head = co_await asio::async_read_until(socket_, asio::dynamic_buffer(buffer_), "\r\n\r\n",
                                                                 asio::redirect_error(use_awaitable, ec));
        if (ec)
            co_return false;
        const std::string header = buffer_.substr(0, head);
        // "HTTP/1.1 " takes 9 characters and the status code 3, so a shorter header cannot hold a
        // code. In "HTTP/1.1 200 OK" the digits start at offset 9, and atoi stops at the space
        // after them.
        if (header.size() < 12)
            co_return false;
        response.status = std::atoi(header.c_str() + 9);
        std::size_t length = 0;
        // Header names are case-insensitive, so the searches run on a lower-case copy. The name
        // "content-length:" is 15 characters long, and strtoul skips the space after it. Without
        // that header the length stays 0 and the body empty.
        std::string lower = header;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (const auto at = lower.find("content-length:"); at != std::string::npos)
            length = std::strtoul(lower.c_str() + at + 15, nullptr, 10);
        const bool closes = lower.find("connection: close") != std::string::npos;
        // Only the missing part is read: with a header of 120 bytes, a body of 500 and 300 bytes
        // in the buffer, 320 more are needed. The check also keeps the unsigned subtraction from
        // wrapping when the whole answer is there already.
        if (buffer_.size() < head + length) {
            co_await asio::async_read(socket_, asio::dynamic_buffer(buffer_), asio::transfer_exactly(head + length - buffer_.size()),
                                      asio::redirect_error(use_awaitable, ec));
            if (ec)
                co_return false;
        }
        response.body = buffer_.substr(head, length);
        // Exactly one answer is removed, so whatever follows it stays at the front of the buffer
        // for the next read.
        buffer_.erase(0, head + length);
        // Closing now lets the next call() see a closed socket and connect at once, instead of
        // losing its first attempt on a connection the server has given up.
        if (closes)
            socket_.close();
        co_return true;
    }

    tcp::socket socket_;
    tcp::endpoint endpoint_;
    std::string host_;
    std::string buffer_;
};

std::string compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// A save shaped like the game's (nested branches, upgrade levels, staff) of about `bytes` bytes.
QJsonObject make_save(int player, long seq, int bytes)
{
    // seq is the number that matters to the checks: the settle coroutines sign in again and
    // compare the seq of the stored save with the one they sent. JSON numbers are doubles, which
    // hold whole numbers exactly up to 2^53.
    QJsonObject save{
        {"seq", double(seq)},
        {"player", player},
        {"shop_name", QStringLiteral("Yük Manavı %1").arg(player)},
        {"cash", 1000.0 + double(seq)},
        {"lifetime_earnings", 50000.0 + double(seq) * 10},
        {"golden_apples", 15},
        {"current_branch_id", "mahalle"},
    };
    QJsonObject branches;
    int filler = 0;
    // Branches are added until the fixed fields and the branches together reach `bytes`. When
    // `bytes` is below the size of the fixed fields, no branch is added and the save carries an
    // empty branches object.
    while (QJsonDocument(save).toJson(QJsonDocument::Compact).size() + QJsonDocument(branches).toJson().size() < bytes) {
        QJsonObject upgrades;
        // Levels are derived, not random, so one player and size give the same branches every
        // time: player 3, upgrade 2 in branch_1 gets (3 + 2 + 1) % 50 = 6. From one save of a shop
        // to the next only seq, cash and earnings differ.
        for (int u = 0; u < 12; ++u)
            upgrades.insert(QStringLiteral("upgrade_%1").arg(u), (player + u + filler) % 50);
        branches.insert(QStringLiteral("branch_%1").arg(filler++),
                        QJsonObject{{"upgrades", upgrades}, {"morale", 85.0}, {"price_policy", 1.0}, {"unlocked", true}});
    }
    save.insert("branches", branches);
    return save;
}

// The body of one sync: the save and the summary fields sent beside it. confirmed_delivery is the
// id of the last delivery the shop credited, 0 before the first. Earnings here include the player
// number, so shops at the same seq differ: player 7 at seq 3 reports 50000 + 7 + 30 = 50037.
QJsonObject sync_body(int player, long seq, int save_bytes, qint64 confirmed_delivery = 0)
{
    return QJsonObject{
        {"confirmed_delivery_id", confirmed_delivery},
        {"save_data", make_save(player, seq, save_bytes)},
        {"shop_name", QStringLiteral("Yük Manavı %1").arg(player)},
        {"cash", 1000.0 + double(seq)},
        {"lifetime_earnings", 50000.0 + double(player) + double(seq) * 10},
        {"net_rate", 12.5},
        {"title_id", "seyyar"},
        {"active_branch", "mahalle"},
        {"popularity", 40.0},
        {"branch_count", 1},
        {"summary_snapshot",
         QJsonObject{{"mascots", QJsonArray{"kedi"}}, {"cosmetics", QJsonObject()}, {"upgrades", QJsonObject{{"kasa1", 3}}}, {"morale", 85.0}}},
    };
}

double percentile(std::vector<double> values, double p)
{
    // The vector is taken by value, so sorting leaves the caller's order alone. With 200 values
    // p99 picks index 198; p100 gives index 200, which is capped to 199, the largest value. This
    // is how the reports get their maximum.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p / 100.0 * double(values.size())))];
}

// Shared by the coroutines of a run, which may be on different threads, so add() locks. The
// reports read the fields without the lock, which holds only because they run after run_io has
// joined its threads.
struct Stats {
    std::mutex mutex;
    std::vector<double> latencies_ms;
    std::map<std::string, std::vector<double>> by_kind;
    long errors = 0;

    void add(const std::string& what, double ms, bool ok)
    {
        const std::lock_guard lock(mutex);
        // Failed requests are entered too, so the latencies and the request counts cover refusals
        // and lost connections as well as successes.
        latencies_ms.push_back(ms);
        by_kind[what].push_back(ms);
        if (!ok) {
            ++errors;
            // Only the first ten errors are printed; the count goes on, so a server that is down
            // does not flood the terminal but still fails the run.
            if (errors <= 10)
                std::fprintf(stderr, "error in %s\n", what.c_str());
        }
    }
};

struct Settings {
    // Must not be empty, since target() takes the connection number modulo its size; main()
    // refuses to start without at least one server.
    std::vector<Target> targets;
    int clients = 64;
    double seconds = 10;
    int save_bytes = 3072;
    int players = 10000;
    double interval = 45;
    int threads = 2;
    bool signed_in = false; // leaderboard reads carry the client's session

    // Connection i goes to server i % n: neighbouring connections (the two syncing one shop in the
    // contention) land on different servers.
    const Target& target(int connection) const { return targets[std::size_t(connection) % targets.size()]; }
};

// Clients get ready on their own (sign-ins); the last one to arrive starts the clock for all.
struct StartGate {
    explicit StartGate(int clients) : clients(clients) {}
    // Has to equal the number of coroutines that call pass(). With fewer callers the gate never
    // opens and run_io does not return.
    int clients;
    std::atomic<int> ready{0};
    std::atomic<bool> open{false};
    Clock::time_point start{};

    awaitable<Clock::time_point> pass()
    {
        // fetch_add returns the count before the addition, so of 64 clients the one that reads 63
        // is the last. It writes start before the release store, and the others read start only
        // after an acquire load has seen the gate open, so the plain field needs no lock.
        if (ready.fetch_add(1) + 1 == clients) {
            start = Clock::now();
            open.store(true, std::memory_order_release);
        }
        asio::steady_timer wait(co_await asio::this_coro::executor);
        while (!open.load(std::memory_order_acquire)) {
            // Waiting on a timer gives the thread back to the other coroutines, whose sign-ins may
            // still be running on it; blocking here could stall them all. A client may leave up to
            // about 2 ms after the opening, but all get the same start time.
            wait.expires_after(std::chrono::milliseconds(2));
            co_await wait.async_wait(use_awaitable);
        }
        co_return start;
    }
};

// Refusals that are part of the game (a gift already given today, a lot someone else bought).
struct Accepted {
    // HTTP statuses that count as success besides 200. The default 0 means none.
    int first = 0;
    int second = 0;
};

// A request timed and counted.
awaitable<Response> timed(Connection& connection, Stats& stats, std::string what, std::string method,
                          std::string path, std::string body, std::string token, Accepted accepted = {})
{
    // The clock covers the whole call(), so a reconnect and a second attempt are part of the
    // latency.
    const Clock::time_point start = Clock::now();
    Response response = co_await connection.call(method, path, body, token);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // An unused Accepted field is 0, and so is the status of a request without an answer. The test
    // for a status other than 0 keeps such a request from matching an unused field and passing as
    // accepted.
    const bool ok = response.status == 200 || (response.status != 0 && (response.status == accepted.first || response.status == accepted.second));
    stats.add(what, ms, ok);
    co_return response;
}

// The salt is drawn once per run, so a run signs in with device ids of its own, such as
// dv_load_soak_123_5, while a later sign-in within the run uses the same id to reach the same
// shop.
std::string device_of(const char* run, int i, unsigned salt) { return "dv_load_" + std::string(run) + '_' + std::to_string(salt) + '_' + std::to_string(i); }

// ---- sync and leaderboard: closed loops ------------------------------------------------------------

awaitable<void> hammer(const Settings& settings, Stats& stats, bool syncs, int index, unsigned salt, StartGate& gate)
{
    // A closed loop: each client has one request in flight and sends the next when the answer is
    // in, so the rate measured follows from the number of clients and the server's speed. `syncs`
    // picks uploads or leaderboard reads.
    Connection connection(co_await asio::this_coro::executor, settings.target(index));
    // Bodies are built before a co_await: the compiler cannot keep a brace list across one.
    const std::string sign_in = compact(QJsonObject{{"device_id", QString::fromStdString(device_of("hammer", index, salt))}});
    // Signing in and the first upload go through call() rather than timed(), so they do not enter
    // the figures.
    const Response signed_in = co_await connection.call("POST", "/api/auth/guest", sign_in);
    const std::string token = signed_in.json().value("token").toString().toStdString();
    // Built once and sent again unchanged in every timed sync, so the loop spends no time on
    // making JSON.
    const std::string body = compact(sync_body(index, 1, settings.save_bytes));
    co_await connection.call("POST", "/api/save/sync", body, token);
    // With an empty token call() leaves the Authorization header out, so the read is anonymous.
    const std::string reader = settings.signed_in ? token : std::string();
    const Clock::time_point end = (co_await gate.pass()) + std::chrono::milliseconds(long(settings.seconds * 1000));
    // The time is checked before a request, not during it, so the last one may finish after `end`.
    // run_loop divides by the time really elapsed for that reason.
    while (Clock::now() < end) {
        if (syncs)
            co_await timed(connection, stats, "sync", "POST", "/api/save/sync", body, token);
        else
            co_await timed(connection, stats, "leaderboard", "GET", "/api/leaderboard", {}, reader);
    }
}

// Runs the coroutines that `spawn` starts and returns when all of them have ended. They hold
// references to locals of the caller (settings, stats, gate), which is sound because the caller
// waits here. Two calls in a row also act as a barrier: the second phase starts after the first is
// over.
void run_io(int threads, const std::function<void(asio::io_context&)>& spawn)
{
    asio::io_context io;
    // Must come before run(), which returns as soon as the context has no work.
    spawn(io);
    std::vector<std::thread> pool;
    // The calling thread does its share below, so 2 threads mean one extra here.
    for (int t = 1; t < threads; ++t)
        pool.emplace_back([&io] { io.run(); });
    io.run();
    for (std::thread& thread : pool)
        thread.join();
}

int run_loop(const Settings& settings, bool syncs)
{
    Stats stats;
    StartGate gate(settings.clients);
    const unsigned salt = std::random_device{}();
    run_io(settings.threads, [&](asio::io_context& io) {
        for (int i = 0; i < settings.clients; ++i)
            asio::co_spawn(io, hammer(settings, stats, syncs, i, salt, gate), asio::detached);
    });
    // Counted from the moment the gate opened, so the time spent on sign-ins does not lower the
    // rate.
    const double elapsed = std::chrono::duration<double>(Clock::now() - gate.start).count();
    const double count = double(stats.latencies_ms.size());
    std::printf("%s: %d clients, %.0f requests in %.1f s = %.0f/s, latency p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, "
                "max %.2f ms, errors %ld\n",
                syncs ? "sync" : settings.signed_in ? "leaderboard signed in" : "leaderboard", settings.clients, count, elapsed, count / elapsed,
                percentile(stats.latencies_ms, 50), percentile(stats.latencies_ms, 90), percentile(stats.latencies_ms, 99),
                percentile(stats.latencies_ms, 100), stats.errors);
    // A run that completed no timed request is a failure too, even without an error.
    return stats.errors == 0 && count > 0 ? 0 : 1;
}

// ---- soak ----------------------------------------------------------------------------------------------

struct Shop {
    std::string device;
    std::string token;
    qint64 id = 0;
    double offset = 0;   // seconds after the start of its first sync
    long seq = 0;        // the last save the server acknowledged
    long gifts_received = 0;
    double payout_received = 0;
    qint64 credited_delivery = 0; // the last delivery credited, confirmed by the next sync
    qint64 lost_delivery = 0;     // one reported in an answer thrown away, still to come again
};

// The share of sync answers a shop throws away unread, as if the connection had dropped.
constexpr double LOST_ANSWERS = 0.05;

// The client's own account of the soak. Senders and buyers enter what is owed in gifts_sent and
// payouts_due, receivers enter what arrived in their Shop, and run_soak compares the two sides.
// The mutex is released before each co_await: a coroutine may resume on another thread, and a held
// lock would block the others.
struct Ledger {
    std::mutex mutex;
    std::vector<Shop> shops;
    std::map<qint64, long> gifts_sent;   // by target id
    std::map<qint64, double> payouts_due; // by seller id
    std::map<qint64, qint64> listings;    // listing id -> seller id
    std::map<qint64, qint64> listed_by;   // the same, also for listings gone from the market
    std::map<qint64, int> index_of;       // player id -> shop index
    double worst_lateness_s = 0;
    long answers_lost = 0;
    long deliveries_lost = 0;
    long deliveries_again = 0;
};

// Credits a delivery as the game does, once: a repeat of the last one credited is ignored. Whether
// the answer reported a delivery still to confirm.
bool take_deliveries(Ledger& ledger, int shop, const QJsonObject& sync)
{
    const std::lock_guard lock(ledger.mutex);
    Shop& receiver = ledger.shops[shop];
    // A missing id reads as 0, which stands for no delivery.
    const qint64 delivery = sync.value("delivery_id").toInteger();
    // Matches a delivery to the answer that was thrown away. If delivery 7 was lost, its next
    // arrival counts here once and clears the mark, then is credited below like a new one.
    if (delivery > 0 && delivery == receiver.lost_delivery) {
        ++ledger.deliveries_again;
        receiver.lost_delivery = 0;
    }
    // The server has not yet taken the confirmation, so the content must not be added again. True
    // tells settle_worker that another sync is needed.
    if (delivery > 0 && delivery == receiver.credited_delivery)
        return true;
    receiver.gifts_received += long(sync.value("pending_gifts").toArray().size());
    receiver.payout_received += sync.value("market_payout_total").toDouble();
    if (delivery > 0)
        receiver.credited_delivery = delivery;
    return delivery > 0;
}

std::string sync_of(Ledger& ledger, int shop, long seq, int save_bytes)
{
    // Reading credited_delivery as the body is built ties the two halves together: what
    // take_deliveries credited from the last answer is confirmed by the next sync.
    const std::lock_guard lock(ledger.mutex);
    return compact(sync_body(shop, seq, save_bytes, ledger.shops[shop].credited_delivery));
}

// One turn of one shop: a sync, then the other actions, each with a roll of its own, so a turn may
// hold several of them or none. With 10000 shops every 45 s there are about 222 turns a second,
// and the 0.10 roll for visits leads to about 22 of them.
awaitable<void> soak_tick(Connection& c, Stats& stats, Ledger& ledger, const Settings& settings, int shop, std::mt19937& random)
{
    std::uniform_real_distribution<double> roll(0, 1);
    std::string token;
    qint64 me = 0;
    long seq = 0;
    {
        // The values are copied out so that the lock is released before the request. seq is the
        // last save acknowledged, plus one; after a thrown-away answer it has not moved, so the
        // next turn sends the same number again.
        const std::lock_guard lock(ledger.mutex);
        token = ledger.shops[shop].token;
        me = ledger.shops[shop].id;
        seq = ledger.shops[shop].seq + 1;
    }
    const Response synced = co_await timed(c, stats, "sync", "POST", "/api/save/sync",
                                           sync_of(ledger, shop, seq, settings.save_bytes), token);
    if (roll(random) < LOST_ANSWERS) {
        // The real client would know nothing of this answer; the id is read only for the books.
        // Nothing is credited and seq stays, so the next sync still confirms the older delivery.
        const qint64 delivery = synced.json().value("delivery_id").toInteger();
        const std::lock_guard lock(ledger.mutex);
        ++ledger.answers_lost;
        // The same delivery may be lost more than once before it gets through; it is one to come again.
        if (delivery > 0 && delivery != ledger.shops[shop].credited_delivery
            && delivery != ledger.shops[shop].lost_delivery) {
            // Counted once here and once in deliveries_again when it arrives after all; run_soak
            // requires the two totals to be equal.
            ++ledger.deliveries_lost;
            ledger.shops[shop].lost_delivery = delivery;
        }
    } else if (synced.status == 200) {
        // Called before the guard below is taken: take_deliveries locks the same mutex, and a
        // std::mutex cannot be locked twice by one thread.
        take_deliveries(ledger, shop, synced.json());
        const std::lock_guard lock(ledger.mutex);
        ledger.shops[shop].seq = seq;
    }

    const auto random_other = [&]() -> qint64 {
        const std::lock_guard lock(ledger.mutex);
        const int other = int(random() % ledger.shops.size());
        // A draw that hits the shop itself gives 0, and the visit is skipped rather than drawn
        // again.
        return ledger.shops[other].id != me ? ledger.shops[other].id : 0;
    };

    if (roll(random) < 0.10) {
        if (const qint64 target = random_other()) {
            const Response visit = co_await timed(c, stats, "visit", "GET", "/api/shop/visit?player_id=" + std::to_string(target), {}, token);
            if (visit.json().value("shop").toObject().value("can_gift_today").toBool()) {
                const std::string body = compact(QJsonObject{{"target_player_id", target}});
                const Response gift = co_await timed(c, stats, "gift", "POST", "/api/shop/visit_gift", body, token,
                                                     Accepted{409});
                // Only a gift the server took is owed to the target. A 409 gave nothing, and
                // counting it would show up as a gift that never arrived.
                if (gift.status == 200) {
                    const std::lock_guard lock(ledger.mutex);
                    ++ledger.gifts_sent[target];
                }
            }
        }
    }
    if (roll(random) < 0.06) {
        // A lot has 1 to 5 pieces at 10.00 to 59.99 each: a draw of 1234 gives 10 + 12.34 = 22.34.
        const int qty = 1 + int(random() % 5);
        const double price = 10 + double(random() % 5000) / 100.0;
        const std::string body = compact(QJsonObject{{"commodity_id", "nar"}, {"qty", qty}, {"unit_price", price}});
        const Response created =
            co_await timed(c, stats, "market_create", "POST", "/api/market/create", body, token, Accepted{409});
        if (created.status == 200) {
            // Buyers pick from these maps, so no shop here tries to buy a listing before its
            // seller is entered. Both maps are filled under one lock, which is why listed_by.at()
            // finds every listing a buyer has picked.
            const std::lock_guard lock(ledger.mutex);
            const qint64 id = created.json().value("id").toInteger();
            ledger.listings[id] = me;
            ledger.listed_by[id] = me;
        }
    }
    if (roll(random) < 0.06) {
        qint64 listing = 0;
        {
            const std::lock_guard lock(ledger.mutex);
            if (!ledger.listings.empty()) {
                auto it = ledger.listings.begin();
                std::advance(it, random() % ledger.listings.size());
                // The shop's own listing gives 0, which means no purchase this turn.
                listing = it->second != me ? it->first : 0;
            }
        }
        if (listing) {
            const std::string body = compact(QJsonObject{{"listing_id", listing}});
            const Response bought =
                co_await timed(c, stats, "market_buy", "POST", "/api/market/buy", body, token, Accepted{409, 404});
            // Another buyer's 409 for the same listing may have taken it off the market here first.
            const std::lock_guard lock(ledger.mutex);
            // The amount due is the total the server reports for the purchase, not one worked out
            // here. The seller is looked up in listed_by because the entry in listings may be gone
            // by now.
            if (bought.status == 200)
                ledger.payouts_due[ledger.listed_by.at(listing)] += bought.json().value("total").toDouble();
            if (bought.status == 200 || bought.status == 409)
                ledger.listings.erase(listing);
        }
    }
    if (roll(random) < 0.02) {
        qint64 listing = 0;
        {
            const std::lock_guard lock(ledger.mutex);
            // Takes the shop's listing with the lowest id. It may be sold while the request is on
            // its way, hence the accepted 409; either way it leaves the local market.
            for (const auto& [id, seller] : ledger.listings) {
                if (seller == me) {
                    listing = id;
                    break;
                }
            }
        }
        if (listing) {
            const std::string body = compact(QJsonObject{{"listing_id", listing}});
            const Response cancelled =
                co_await timed(c, stats, "market_cancel", "POST", "/api/market/cancel", body, token, Accepted{409});
            const std::lock_guard lock(ledger.mutex);
            if (cancelled.status == 200 || cancelled.status == 409)
                ledger.listings.erase(listing);
        }
    }
    if (roll(random) < 0.03) {
        const std::string body = compact(QJsonObject{{"message", QStringLiteral("Selam %1").arg(seq)}});
        co_await timed(c, stats, "chat_send", "POST", "/api/chat/send", body, token);
    }
    // Trades, like chat, leave no entry in the ledger. They add load and count only through their
    // latency and status.
    if (roll(random) < 0.03) {
        const std::string body = compact(QJsonObject{{"commodity_id", "muz"}, {"side", "buy"}, {"qty", 2}});
        co_await timed(c, stats, "trade", "POST", "/api/borsa/trade", body, token);
    }
    // The online hall's refresh: the four lists at once.
    if (roll(random) < 0.05) {
        co_await timed(c, stats, "borsa", "GET", "/api/borsa", {}, {});
        co_await timed(c, stats, "leaderboard", "GET", "/api/leaderboard", {}, {});
        co_await timed(c, stats, "listings", "GET", "/api/market/listings", {}, {});
        co_await timed(c, stats, "chat_feed", "GET", "/api/chat/feed?since_id=0", {}, {});
    }
}

awaitable<void> soak_worker(const Settings& settings, Stats& stats, Ledger& ledger, int worker, StartGate& gate)
{
    Connection c(co_await asio::this_coro::executor, settings.target(worker));
    std::mt19937 random(std::random_device{}() + unsigned(worker));
    std::vector<int> mine;
    // Shops are dealt out in turn: with 10 shops and 4 workers, worker 1 has shops 1, 5 and 9. No
    // shop belongs to two workers, so in the soak the syncs of one shop never overlap.
    for (int i = worker; i < settings.players; i += settings.clients)
        mine.push_back(i);
    for (const int shop : mine) {
        std::string device;
        {
            const std::lock_guard lock(ledger.mutex);
            device = ledger.shops[shop].device;
        }
        const std::string body = compact(QJsonObject{{"device_id", QString::fromStdString(device)},
                                                     {"shop_name", QStringLiteral("Yük Manavı %1").arg(shop)}});
        const Response signed_in = co_await timed(c, stats, "guest", "POST", "/api/auth/guest", body, {});
        const std::lock_guard lock(ledger.mutex);
        ledger.shops[shop].token = signed_in.json().value("token").toString().toStdString();
        ledger.shops[shop].id = signed_in.json().value("player_id").toInteger();
        ledger.index_of[ledger.shops[shop].id] = shop;
    }
    const Clock::time_point start = co_await gate.pass();
    asio::steady_timer timer(co_await asio::this_coro::executor);
    // The worker serves its shops one after another and sleeps until each is due, so they must be
    // in order of their due times; otherwise an early shop would wait behind a later one. The
    // offsets are fixed before the run starts, so reading them takes no lock.
    std::sort(mine.begin(), mine.end(), [&](int a, int b) { return ledger.shops[a].offset < ledger.shops[b].offset; });

    const auto at = [&](double seconds) { return start + std::chrono::microseconds(long(seconds * 1e6)); };
    // A shop with offset 12.5 at an interval of 45 s is due at 12.5, 57.5 and so on up to 282.5 in
    // a run of 300 s; the next, 327.5, is past the end. Due times only grow, so a round with
    // nothing due ends the worker.
    for (long round = 0;; ++round) {
        bool any = false;
        for (const int shop : mine) {
            const double due_s = ledger.shops[shop].offset + double(round) * settings.interval;
            if (due_s >= settings.seconds)
                continue;
            any = true;
            const Clock::time_point due = at(due_s);
            // Due times are counted from the common start and not from the last turn, so a slow
            // answer does not shift the schedule. A turn that is overdue runs at once, and its
            // delay goes into the worst lateness, which shows whether the load asked for was kept
            // up.
            if (Clock::now() < due) {
                timer.expires_at(due);
                co_await timer.async_wait(use_awaitable);
            } else {
                const double late = std::chrono::duration<double>(Clock::now() - due).count();
                const std::lock_guard lock(ledger.mutex);
                ledger.worst_lateness_s = std::max(ledger.worst_lateness_s, late);
            }
            co_await soak_tick(c, stats, ledger, settings, shop, random);
        }
        if (!any)
            break;
    }
}

// After the run: the last syncs of each shop collect what is still due until nothing is left to
// confirm, then every shop signs in again to read its stored save back.
awaitable<void> settle_worker(const Settings& settings, Stats& stats, Ledger& ledger, int worker, long* saves_ok,
                              long* unsettled)
{
    Connection c(co_await asio::this_coro::executor, settings.target(worker));
    // The same dealing out of shops as in soak_worker. By now all soak workers have ended, so no
    // new gift or sale can arrive while a shop settles.
    for (int shop = worker; shop < settings.players; shop += settings.clients) {
        std::string token, device;
        long seq = 0;
        {
            const std::lock_guard lock(ledger.mutex);
            token = ledger.shops[shop].token;
            device = ledger.shops[shop].device;
            seq = ledger.shops[shop].seq + 1;
        }
        // A delivery comes after the one before it is confirmed, so a shop that lost an answer may
        // have two still to come.
        bool open = true;
        // With two deliveries to come, round one credits the first, round two confirms it and
        // credits the second, and round three confirms that and reports none. All rounds send the
        // same seq. A failed sync sets seq to 0, which ends the loop and leaves the shop counted
        // as unsettled.
        for (int round = 0; round < 4 && open && seq > 0; ++round) {
            const Response synced = co_await timed(c, stats, "final_sync", "POST", "/api/save/sync",
                                                   sync_of(ledger, shop, seq, settings.save_bytes), token);
            if (synced.status == 200)
                open = take_deliveries(ledger, shop, synced.json());
            else
                seq = 0;
        }
        if (open) {
            const std::lock_guard lock(ledger.mutex);
            ++*unsettled;
        }
        const std::string sign_in = compact(QJsonObject{{"device_id", QString::fromStdString(device)}});
        const Response again = co_await timed(c, stats, "guest", "POST", "/api/auth/guest", sign_in, {});
        // The save is read from the sign-in's answer, so this checks what the server stored. A
        // missing save reads as 0, and the test for seq above 0 keeps that from matching the 0 of
        // a failed sync.
        if (long(again.json().value("save_data").toObject().value("seq").toDouble()) == seq && seq > 0) {
            const std::lock_guard lock(ledger.mutex);
            ++*saves_ok;
        }
    }
}

int run_soak(const Settings& settings)
{
    Ledger ledger;
    Stats stats;
    const unsigned salt = std::random_device{}();
    std::mt19937 random(salt);
    // Spreads the first syncs over one whole interval; with 10000 shops and 45 s that makes a
    // steady 222 or so a second instead of one burst per interval.
    std::uniform_real_distribution<double> offset(0, settings.interval);
    // Sized before any coroutine starts and not resized later, so references into the vector stay
    // valid.
    ledger.shops.resize(std::size_t(settings.players));
    for (int i = 0; i < settings.players; ++i) {
        ledger.shops[i].device = device_of("soak", i, salt);
        ledger.shops[i].offset = offset(random);
    }

    // Sign-ins come first; the schedule starts when every shop has a session.
    StartGate gate(settings.clients);
    run_io(settings.threads, [&](asio::io_context& io) {
        for (int w = 0; w < settings.clients; ++w)
            asio::co_spawn(io, soak_worker(settings, stats, ledger, w, gate), asio::detached);
    });
    const double elapsed = std::chrono::duration<double>(Clock::now() - gate.start).count();

    long saves_ok = 0;
    long unsettled = 0;
    // A second run_io, so settling starts only once every soak worker has finished.
    run_io(settings.threads, [&](asio::io_context& io) {
        for (int w = 0; w < settings.clients; ++w)
            asio::co_spawn(io, settle_worker(settings, stats, ledger, w, &saves_ok, &unsettled), asio::detached);
    });

    long gifts_sent = 0, gift_mismatches = 0, payout_mismatches = 0;
    double payouts = 0;
    for (const Shop& shop : ledger.shops) {
        // A shop that nobody gave a gift has no entry in the map, which counts as zero; the
        // payouts below work the same way.
        const long sent = ledger.gifts_sent.count(shop.id) ? ledger.gifts_sent.at(shop.id) : 0;
        const double due = ledger.payouts_due.count(shop.id) ? ledger.payouts_due.at(shop.id) : 0;
        gifts_sent += sent;
        payouts += due;
        gift_mismatches += sent != shop.gifts_received ? 1 : 0;
        // Too much counts as a mismatch just like too little. The buyers' side adds up single
        // purchases and the seller's side whole deliveries, so the two sums of doubles may differ
        // in their last digits; 0.005 lies below the smallest amount printed.
        payout_mismatches += std::abs(due - shop.payout_received) > 0.005 ? 1 : 0;
    }
    std::printf("soak: %d shops syncing every %.0f s for %.0f s over %d connections\n", settings.players,
                settings.interval, elapsed, settings.clients);
    for (const auto& [what, latencies] : stats.by_kind)
        std::printf("  %-14s %7zu   p50 %6.2f ms   p99 %6.2f ms\n", what.c_str(), latencies.size(),
                    percentile(latencies, 50), percentile(latencies, 99));
    std::printf("  requests %zu, latency p50 %.2f ms, p99 %.2f ms, max %.2f ms, worst lateness %.2f s, errors %ld\n",
                stats.latencies_ms.size(), percentile(stats.latencies_ms, 50), percentile(stats.latencies_ms, 99),
                percentile(stats.latencies_ms, 100), ledger.worst_lateness_s, stats.errors);
    std::printf("  last saves stored: %ld of %d\n", saves_ok, settings.players);
    std::printf("  gifts sent %ld, shops whose gifts did not arrive exactly once: %ld\n", gifts_sent, gift_mismatches);
    std::printf("  market sales %.2f lira, shops whose payouts did not arrive exactly once: %ld\n", payouts, payout_mismatches);
    std::printf("  sync answers thrown away %ld, %ld of them with a delivery, which came again: %ld; shops left with"
                " one unconfirmed: %ld\n",
                ledger.answers_lost, ledger.deliveries_lost, ledger.deliveries_again, unsettled);
    // Every request has to succeed or be refused in an accepted way, and every delivery lost with
    // a thrown-away answer has to have come again. The latencies and the lateness are reported but
    // do not decide the result.
    const bool passed = stats.errors == 0 && saves_ok == settings.players && gift_mismatches == 0
                        && payout_mismatches == 0 && unsettled == 0 && ledger.deliveries_again == ledger.deliveries_lost;
    std::printf("soak %s\n", passed ? "passed" : "FAILED");
    return passed ? 0 : 1;
}

// ---- contention -----------------------------------------------------------------------------------

// Sellers whose shop is synced from two places at once while buyers empty their market stalls, so
// that purchases keep meeting the seller's payout in its syncs.
struct Seller {
    std::string device;
    std::string token;
    long seq = 0;                 // the last save sent
    long saved = 0;               // the last save of the final syncs the server took
    // Kept equal to the number of this seller's entries in Market::active: both change under the
    // same lock, up in contention_lister and down in contention_buyer.
    int listed = 0;               // its listings still thought active
    qint64 credited_delivery = 0; // sent as confirmed by the next sync
    double payout_received = 0;
};

// Shared by all coroutines of the contention run. Buyers enter what is owed in payouts_due,
// sellers what arrived in payout_received, and run_contention compares them. As in the soak, the
// lock is not held across a request.
struct Market {
    std::mutex mutex;
    std::vector<Seller> sellers;
    std::vector<std::string> buyers;  // their sessions
    std::map<qint64, int> active;     // listing id -> seller index
    std::map<qint64, int> listed_by;  // every listing, also those gone from the market
    std::vector<double> payouts_due;  // by seller index
    long stale_answers = 0;
};

constexpr int LISTINGS_PER_SELLER = 10;

long next_save(Market& market, int seller, int save_bytes, std::string* body)
{
    // Number and body are made under one lock, so the two connections of a seller never send the
    // same seq: from 8, one gets 9 and the other 10. The number is returned because
    // contention_settle has to know which save it sent.
    const std::lock_guard lock(market.mutex);
    Seller& shop = market.sellers[seller];
    *body = compact(sync_body(seller, ++shop.seq, save_bytes, shop.credited_delivery));
    return shop.seq;
}

// With two syncs of one shop in flight, an answer may come after a later one. The server's delivery
// ids only grow, so a delivery is credited when it is newer than the last one and ignored when
// older. Whether the answer reported a delivery still to confirm.
bool take_newer(Market& market, int seller, const QJsonObject& sync)
{
    const std::lock_guard lock(market.mutex);
    Seller& shop = market.sellers[seller];
    const qint64 delivery = sync.value("delivery_id").toInteger();
    // With 5 credited, an answer with 7 adds its payout. If one with 5 arrives afterwards, it
    // counts as stale, and another with 7 changes nothing. Adding either would pay the seller
    // twice.
    if (delivery > shop.credited_delivery) {
        shop.payout_received += sync.value("market_payout_total").toDouble();
        shop.credited_delivery = delivery;
    } else if (delivery > 0 && delivery < shop.credited_delivery) {
        ++market.stale_answers;
    }
    return delivery > 0;
}

std::chrono::microseconds seconds_of(double seconds) { return std::chrono::microseconds(long(seconds * 1e6)); }

awaitable<void> contention_sign_in(const Settings& settings, Stats& stats, Market& market, int shop, int connection)
{
    Connection c(co_await asio::this_coro::executor, settings.target(connection));
    // Shop numbers run through the sellers first and then the buyers: with 32 sellers, shop 35 is
    // buyer 3.
    const bool seller = shop < int(market.sellers.size());
    std::string device;
    {
        const std::lock_guard lock(market.mutex);
        // A buyer's entry holds its device id up to here and its session afterwards, so this must
        // run once per buyer and before contention_buyer reads the entry.
        device = seller ? market.sellers[shop].device : market.buyers[shop - market.sellers.size()];
    }
    const std::string body = compact(QJsonObject{{"device_id", QString::fromStdString(device)},
                                                 {"shop_name", QStringLiteral("Yük Manavı %1").arg(shop)}});
    const Response signed_in = co_await timed(c, stats, "guest", "POST", "/api/auth/guest", body, {});
    const std::lock_guard lock(market.mutex);
    (seller ? market.sellers[shop].token : market.buyers[shop - market.sellers.size()]) =
        signed_in.json().value("token").toString().toStdString();
}

awaitable<void> contention_syncs(const Settings& settings, Stats& stats, Market& market, int seller, int connection,
                                 StartGate& gate)
{
    Connection c(co_await asio::this_coro::executor, settings.target(connection));
    std::string token;
    {
        const std::lock_guard lock(market.mutex);
        token = market.sellers[seller].token;
    }
    const Clock::time_point end = (co_await gate.pass()) + seconds_of(settings.seconds);
    // No pause between syncs: each seller has two of these loops, which keeps its saves and
    // payouts under constant pressure while buyers add new sales.
    while (Clock::now() < end) {
        std::string body;
        // Built anew each time, so the sync confirms the newest delivery credited, even one that
        // came in on the seller's other connection.
        next_save(market, seller, settings.save_bytes, &body);
        const Response synced = co_await timed(c, stats, "sync", "POST", "/api/save/sync", body, token);
        if (synced.status == 200)
            take_newer(market, seller, synced.json());
    }
}

awaitable<void> contention_lister(const Settings& settings, Stats& stats, Market& market, int seller, int connection,
                                  StartGate& gate)
{
    Connection c(co_await asio::this_coro::executor, settings.target(connection));
    std::mt19937 random(std::random_device{}() + unsigned(connection));
    asio::steady_timer pause(co_await asio::this_coro::executor);
    std::string token;
    {
        const std::lock_guard lock(market.mutex);
        token = market.sellers[seller].token;
    }
    const Clock::time_point end = (co_await gate.pass()) + seconds_of(settings.seconds);
    while (Clock::now() < end) {
        bool room = false;
        {
            // Each seller has a single lister, so between this check and the new listing the count
            // can only fall, and a seller does not go above ten by its own count.
            const std::lock_guard lock(market.mutex);
            room = market.sellers[seller].listed < LISTINGS_PER_SELLER;
        }
        if (room) {
            const int qty = 1 + int(random() % 5);
            const double price = 10 + double(random() % 5000) / 100.0;
            const std::string body = compact(QJsonObject{{"commodity_id", "nar"}, {"qty", qty}, {"unit_price", price}});
            // 409 (ten on the market already) is the game refusing, not a fault.
            const Response created =
                co_await timed(c, stats, "market_create", "POST", "/api/market/create", body, token, Accepted{409});
            if (created.status == 200) {
                const qint64 id = created.json().value("id").toInteger();
                const std::lock_guard lock(market.mutex);
                market.active[id] = seller;
                market.listed_by[id] = seller;
                ++market.sellers[seller].listed;
            }
        }
        // Paces the lister whether or not it listed anything, at most about 200 listings a second,
        // and gives the thread to others while the stall is full.
        pause.expires_after(std::chrono::milliseconds(5));
        co_await pause.async_wait(use_awaitable);
    }
}

awaitable<void> contention_buyer(const Settings& settings, Stats& stats, Market& market, int buyer, int connection,
                                 StartGate& gate)
{
    Connection c(co_await asio::this_coro::executor, settings.target(connection));
    std::mt19937 random(std::random_device{}() + unsigned(connection));
    asio::steady_timer pause(co_await asio::this_coro::executor);
    std::string token;
    {
        const std::lock_guard lock(market.mutex);
        token = market.buyers[buyer];
    }
    const Clock::time_point end = (co_await gate.pass()) + seconds_of(settings.seconds);
    while (Clock::now() < end) {
        qint64 listing = 0;
        {
            const std::lock_guard lock(market.mutex);
            // Guards the modulo below against an empty market. A listing of 0 then means there is
            // nothing to buy.
            if (!market.active.empty()) {
                auto it = market.active.begin();
                std::advance(it, random() % market.active.size());
                listing = it->first;
            }
        }
        if (!listing) {
            // A short sleep instead of asking again at once, which would take the client's
            // processor time from the requests being measured.
            pause.expires_after(std::chrono::milliseconds(1));
            co_await pause.async_wait(use_awaitable);
            continue;
        }
        const std::string body = compact(QJsonObject{{"listing_id", listing}});
        // 409 and 404: another buyer got it first.
        const Response bought =
            co_await timed(c, stats, "market_buy", "POST", "/api/market/buy", body, token, Accepted{409, 404});
        const std::lock_guard lock(market.mutex);
        // Several buyers may chase one listing, and only the one answered with 200 adds to the
        // amount due.
        if (bought.status == 200)
            market.payouts_due[std::size_t(market.listed_by.at(listing))] += bought.json().value("total").toDouble();
        if (bought.status == 200 || bought.status == 409 || bought.status == 404) {
            // The losing buyers come here for the same listing as the winner. The lookup lets only
            // the first of them lower the count; otherwise one sale would free several places and
            // the lister would offer too much. After any other status the listing stays active and
            // can be picked again.
            if (const auto it = market.active.find(listing); it != market.active.end()) {
                --market.sellers[std::size_t(it->second)].listed;
                market.active.erase(it);
            }
        }
    }
}

// Once the buying has stopped, each seller syncs until nothing is left to confirm, then signs in
// again to read its stored save back.
awaitable<void> contention_settle(const Settings& settings, Stats& stats, Market& market, int seller, long* saves_ok,
                                  long* unsettled)
{
    Connection c(co_await asio::this_coro::executor, settings.target(seller));
    std::string token, device;
    {
        const std::lock_guard lock(market.mutex);
        token = market.sellers[seller].token;
        device = market.sellers[seller].device;
    }
    // A round confirms what the one before reported and may report sales made meanwhile; failed
    // rounds are tried again.
    bool open = true;
    // Unlike in the soak, a failed round leaves `open` set and the next one tries again with a new
    // save number. Six rounds bound the tries.
    for (int round = 0; round < 6 && open; ++round) {
        std::string body;
        const long seq = next_save(market, seller, settings.save_bytes, &body);
        const Response synced = co_await timed(c, stats, "final_sync", "POST", "/api/save/sync", body, token);
        if (synced.status == 200) {
            // Takes the lock itself, so it has to return before the guard below is created.
            open = take_newer(market, seller, synced.json());
            const std::lock_guard lock(market.mutex);
            market.sellers[seller].saved = seq;
        }
    }
    const std::string sign_in = compact(QJsonObject{{"device_id", QString::fromStdString(device)}});
    const Response again = co_await timed(c, stats, "guest", "POST", "/api/auth/guest", sign_in, {});
    const long stored = long(again.json().value("save_data").toObject().value("seq").toDouble());
    const std::lock_guard lock(market.mutex);
    if (open)
        ++*unsettled;
    // The traffic has stopped, so the stored save has to be exactly the last one the server
    // acknowledged. If no final sync succeeded, saved is 0, and the second test keeps a missing
    // save from matching it.
    if (stored == market.sellers[seller].saved && stored > 0)
        ++*saves_ok;
}

int run_contention(const Settings& settings)
{
    Market market;
    const unsigned salt = std::random_device{}();
    const int sellers = settings.players;
    const int buyers = settings.clients;
    market.sellers.resize(std::size_t(sellers));
    market.payouts_due.assign(std::size_t(sellers), 0);
    for (int i = 0; i < sellers; ++i)
        market.sellers[i].device = device_of("seller", i, salt);
    for (int i = 0; i < buyers; ++i)
        market.buyers.push_back(device_of("buyer", i, salt));

    // Connections 3s and 3s + 1 sync seller s, 3s + 2 lists its goods; the buyers' come after.
    const auto buyer_connection = [&](int buyer) { return 3 * sellers + buyer; };
    // Sign-ins and final syncs are recorded apart, so they do not blur the rate and latencies of
    // the run itself.
    Stats setup;
    // A run_io of its own: every session is in place before the first sync, listing or purchase
    // starts.
    run_io(settings.threads, [&](asio::io_context& io) {
        for (int s = 0; s < sellers; ++s)
            asio::co_spawn(io, contention_sign_in(settings, setup, market, s, 3 * s), asio::detached);
        for (int b = 0; b < buyers; ++b)
            asio::co_spawn(io, contention_sign_in(settings, setup, market, sellers + b, buyer_connection(b)), asio::detached);
    });

    Stats stats;
    // Three coroutines per seller and one per buyer pass the gate: 32 of each make 128. The number
    // has to follow any change to what is spawned below.
    StartGate gate(3 * sellers + buyers);
    run_io(settings.threads, [&](asio::io_context& io) {
        for (int s = 0; s < sellers; ++s) {
            asio::co_spawn(io, contention_syncs(settings, stats, market, s, 3 * s, gate), asio::detached);
            // With two servers, the syncs of seller 5 use connections 15 and 16, which go to
            // servers 1 and 0, so one shop is synced through both at the same time.
            asio::co_spawn(io, contention_syncs(settings, stats, market, s, 3 * s + 1, gate), asio::detached);
            asio::co_spawn(io, contention_lister(settings, stats, market, s, 3 * s + 2, gate), asio::detached);
        }
        for (int b = 0; b < buyers; ++b)
            asio::co_spawn(io, contention_buyer(settings, stats, market, b, buyer_connection(b), gate), asio::detached);
    });
    const double elapsed = std::chrono::duration<double>(Clock::now() - gate.start).count();

    long saves_ok = 0;
    long unsettled = 0;
    run_io(settings.threads, [&](asio::io_context& io) {
        for (int s = 0; s < sellers; ++s)
            asio::co_spawn(io, contention_settle(settings, setup, market, s, &saves_ok, &unsettled), asio::detached);
    });

    long payout_mismatches = 0;
    double sales = 0;
    for (int s = 0; s < sellers; ++s) {
        sales += market.payouts_due[s];
        payout_mismatches += std::abs(market.payouts_due[s] - market.sellers[s].payout_received) > 0.005 ? 1 : 0;
    }
    // The rate and the latencies are those of the run; the errors count the sign-ins and final syncs too.
    const long errors = stats.errors + setup.errors;
    const double count = double(stats.latencies_ms.size());
    std::printf("contention: %d sellers and %d buyers on %zu server%s, %.0f requests in %.1f s = %.0f/s, latency p50 %.2f ms,"
                " p90 %.2f ms, p99 %.2f ms, max %.2f ms, errors %ld\n",
                sellers, buyers, settings.targets.size(), settings.targets.size() == 1 ? "" : "s", count, elapsed, count / elapsed, percentile(stats.latencies_ms, 50),
                percentile(stats.latencies_ms, 90), percentile(stats.latencies_ms, 99), percentile(stats.latencies_ms, 100),
                errors);
    // Merged into a copy, so the table by kind shows the sign-ins and final syncs while the rate
    // above stays that of the run.
    std::map<std::string, std::vector<double>> by_kind = stats.by_kind;
    for (const auto& [what, latencies] : setup.by_kind)
        by_kind[what].insert(by_kind[what].end(), latencies.begin(), latencies.end());
    for (const auto& [what, latencies] : by_kind)
        std::printf("  %-14s %7zu   p50 %6.2f ms   p99 %6.2f ms\n", what.c_str(), latencies.size(),
                    percentile(latencies, 50), percentile(latencies, 99));
    std::printf("  last saves stored: %ld of %d\n", saves_ok, sellers);
    std::printf("  market sales %.2f lira, sellers whose payouts did not arrive exactly once: %ld\n", sales,
                payout_mismatches);
    std::printf("  answers older than a delivery already credited: %ld; sellers left with one unconfirmed: %ld\n",
                market.stale_answers, unsettled);
    // Stale answers are printed but do not fail the run, because two syncs in flight may well be
    // answered out of order.
    const bool passed = errors == 0 && count > 0 && saves_ok == sellers && payout_mismatches == 0 && unsettled == 0;
    std::printf("contention %s\n", passed ? "passed" : "FAILED");
    return passed ? 0 : 1;
}

} // namespace

// Exit codes: 0 when the run passed, 1 when it failed and 2 when it could not start because of its
// arguments or a server address.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Load generator for zerbostan-server."));
    parser.addHelpOption();
    parser.addOptions({
        {"url", "Server addresses on this machine, separated by commas (default http://127.0.0.1:8080).", "urls",
         "http://127.0.0.1:8080"},
        {"mode", "sync, leaderboard, soak or contention.", "mode", "sync"},
        {"clients", "Concurrent connections (default 64); contention: buyers (default 32).", "n", "64"},
        {"seconds", "Duration (default 10; soak 300).", "s", "10"},
        {"save-bytes", "Size of the uploaded save (default 3072).", "n", "3072"},
        {"players", "Soak: simulated shops (default 10000); contention: sellers (default 32).", "n", "10000"},
        {"interval", "Soak: seconds between a shop's syncs (default 45).", "s", "45"},
        {"threads", "Client threads (default 2).", "n", "2"},
        {"signed-in", "Leaderboard: each read carries the client's session (the server names a rival)."},
    });
    parser.process(app);

    Settings settings;
    asio::io_context resolver_io;
    tcp::resolver resolver(resolver_io);
    for (const QString& address : parser.value("url").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QUrl url(address.trimmed());
        asio::error_code ec;
        // An address without a port means port 80. Of the endpoints found, only the first is used,
        // and it is resolved once here, so no name lookup falls into the measured requests.
        const auto endpoints = resolver.resolve(url.host().toStdString(), std::to_string(url.port(80)), ec);
        if (ec || endpoints.empty()) {
            std::fprintf(stderr, "cannot resolve %s\n", qPrintable(url.host()));
            return 2;
        }
        const tcp::endpoint endpoint = endpoints.begin()->endpoint();
        // The test is on the resolved address and not on the name, so a host name that leads to
        // another machine is refused as well.
        if (!endpoint.address().is_loopback()) {
            std::fprintf(stderr, "the load generator only talks to servers on this machine\n");
            return 2;
        }
        settings.targets.push_back(Target{endpoint, url.authority().toStdString()});
    }
    if (settings.targets.empty()) {
        std::fprintf(stderr, "--url names no server\n");
        return 2;
    }
    // toInt() gives 0 for text that is not a number, and the lower bound turns that into 1. Later
    // code needs at least one client, player and thread, for example where a shop is drawn modulo
    // their number.
    settings.clients = std::max(1, parser.value("clients").toInt());
    settings.seconds = parser.value("seconds").toDouble();
    // The soak's own length is five minutes.
    if (parser.value("mode") == "soak" && !parser.isSet("seconds"))
        settings.seconds = 300;
    settings.save_bytes = parser.value("save-bytes").toInt();
    settings.players = std::max(1, parser.value("players").toInt());
    settings.interval = std::max(1.0, parser.value("interval").toDouble());
    settings.threads = std::max(1, parser.value("threads").toInt());
    settings.signed_in = parser.isSet("signed-in");
    // In the soak a connection beyond the number of shops would have no shop to serve: 64 clients
    // for 10 shops become 10.
    settings.clients = std::min(settings.clients, parser.value("mode") == "soak" ? settings.players : settings.clients);

    const QString mode = parser.value("mode");
    // The parser's defaults of 64 clients and 10000 players are meant for the other modes, so they
    // are replaced unless the option was given on the command line.
    if (mode == "contention") {
        settings.players = parser.isSet("players") ? settings.players : 32;
        settings.clients = parser.isSet("clients") ? settings.clients : 32;
    }
    if (mode == "sync")
        return run_loop(settings, true);
    if (mode == "leaderboard")
        return run_loop(settings, false);
    if (mode == "soak")
        return run_soak(settings);
    if (mode == "contention")
        return run_contention(settings);
    std::fprintf(stderr, "unknown mode %s\n", qPrintable(mode));
    return 2;
}
