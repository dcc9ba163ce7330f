#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A histogram of durations in seconds with fixed bucket bounds. Observing takes two relaxed atomic
// additions and no lock, so any thread may observe at any rate.
class Histogram {
public:
    static constexpr std::array<double, 14> BOUNDS = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                      0.1,    0.25,  0.5,    1,     2.5,  5,     10};

    void observe(double seconds);

    // Appends the family's samples in the text format: cumulative buckets, the sum and the count.
    // `labels` go before "le", as `key="value"` pairs joined by commas (may be empty).
    void render(QByteArray& out, const QByteArray& name, const QByteArray& labels) const;

private:
    std::array<std::atomic<std::uint64_t>, BOUNDS.size() + 1> counts_{}; // the last one is above every bound
    std::atomic<std::uint64_t> sum_ns_{0};
};

// What the server tells its operator at /metrics, in the Prometheus text format (0.0.4). Requests
// are counted by route and status: the route is one of the API's paths, "/ota/*" for update files
// or "other", never the address a client sent, so the number of series stays fixed. Counting is
// relaxed atomics only. Gauges and other figures are read when a scrape renders them; they are
// added before the server starts serving and not changed after.
class Metrics {
public:
    static constexpr const char* OTHER_ROUTE = "other";
    static constexpr const char* OTA_ROUTE = "/ota/*";
    // The server's answers to its operator, counted like the API's routes.
    static constexpr const char* HEALTH_PATH = "/healthz";
    static constexpr const char* METRICS_PATH = "/metrics";

    // `routes`: the API's paths.
    explicit Metrics(const QStringList& routes);
    ~Metrics();
    Metrics(const Metrics&) = delete;
    Metrics& operator=(const Metrics&) = delete;

    // The route a request's path counts under.
    int route_of(const QString& path) const;
    void count(int route, int status, double seconds);

    using Reading = std::function<double()>;
    void add_gauge(const char* name, const char* help, Reading reading);
    void add_counter(const char* name, const char* help, Reading reading);
    void add_histogram(const char* name, const char* help, const Histogram& histogram);

    QByteArray render() const;

    static constexpr const char* CONTENT_TYPE = "text/plain; version=0.0.4; charset=utf-8";

private:
    static constexpr int MIN_STATUS = 100;
    static constexpr int STATUSES = 500; // 100 to 599
    struct Route {
        QByteArray label;
        std::unique_ptr<std::atomic<std::uint64_t>[]> statuses;
        Histogram latency;
    };
    struct Figure {
        QByteArray name;
        QByteArray help;
        QByteArray type;
        Reading reading;
        const Histogram* histogram = nullptr;
    };

    QHash<QString, int> paths_; // read-only once built: lookups from any thread
    std::vector<std::unique_ptr<Route>> routes_;
    int ota_route_ = 0;
    int other_route_ = 0;
    std::vector<Figure> figures_;
};
