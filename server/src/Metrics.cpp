/*
 * Counts answered requests and their latency per route in atomics, and renders them, along with
 * the registered figures, in the Prometheus text format. The constructor fixes the route table;
 * route_of turns a path into an index into it, and count takes that index. Updates are relaxed and
 * take no lock, so a render during traffic may show a request in one family and not yet in
 * another. The list of figures has no lock here, so registration has to be over before another
 * thread renders.
 */
#include "Metrics.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// Shortest form that reads back as the same double, so 0.1 prints as 0.1. Infinities and NaN are
// spelled out in the way the text format expects.
QByteArray number(double value)
{
    if (std::isinf(value))
        return value > 0 ? QByteArrayLiteral("+Inf") : QByteArrayLiteral("-Inf");
    if (std::isnan(value))
        return QByteArrayLiteral("NaN");
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

// Label values in the text format escape the backslash, the double quote and the line feed.
QByteArray label_value(const QByteArray& value)
{
    QByteArray out;
    out.reserve(value.size());
    for (const char c : value) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

void family_head(QByteArray& out, const QByteArray& name, const QByteArray& help, const char* type)
{
    out += "# HELP " + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
}

} // namespace

void Histogram::observe(double seconds)
{
    // Picks the first bound not below the value, so a value equal to a bound counts under that
    // bound, as "le" demands. Above the last bound the index is BOUNDS.size(), the +Inf slot, so
    // counts_ needs one more element than BOUNDS.
    const auto bucket = std::lower_bound(BOUNDS.cbegin(), BOUNDS.cend(), seconds) - BOUNDS.cbegin();
    counts_[std::size_t(bucket)].fetch_add(1, std::memory_order_relaxed);
    // The sum is kept in whole nanoseconds: 0.5 s adds 500000000. Negative durations add zero,
    // since converting a negative double to an unsigned integer is undefined.
    sum_ns_.fetch_add(std::uint64_t(std::max(0.0, seconds) * 1e9), std::memory_order_relaxed);
}

void Histogram::render(QByteArray& out, const QByteArray& name, const QByteArray& labels) const
{
    const QByteArray prefix = labels.isEmpty() ? QByteArray() : labels + ',';
    // The count is the sum of the buckets read here, so that +Inf and _count always agree.
    std::uint64_t cumulative = 0;
    // Each slot holds only its own observations, and the running total makes them cumulative:
    // slots 2, 0, 1 are printed as 2, 2, 3.
    for (std::size_t i = 0; i < counts_.size(); ++i) {
        cumulative += counts_[i].load(std::memory_order_relaxed);
        const QByteArray bound = i < BOUNDS.size() ? number(BOUNDS[i]) : QByteArrayLiteral("+Inf");
        out += name + "_bucket{" + prefix + "le=\"" + bound + "\"} " + QByteArray::number(cumulative) + '\n';
    }
    const QByteArray braces = labels.isEmpty() ? QByteArray() : '{' + labels + '}';
    out += name + "_sum" + braces + ' ' + number(double(sum_ns_.load(std::memory_order_relaxed)) / 1e9) + '\n';
    out += name + "_count" + braces + ' ' + QByteArray::number(cumulative) + '\n';
}

Metrics::Metrics(const QStringList& routes)
{
    QStringList labels = routes;
    labels << QString::fromLatin1(HEALTH_PATH) << QString::fromLatin1(METRICS_PATH);
    labels.sort();
    // Appended after the sort so that these two stay last, where the indices below expect them:
    // three API routes give seven labels, with OTA at 5 and other at 6.
    labels << QString::fromLatin1(OTA_ROUTE) << QString::fromLatin1(OTHER_ROUTE);
    for (const QString& label : labels) {
        auto route = std::make_unique<Route>();
        route->label = label.toUtf8();
        // make_unique value-initialises the array, so every status starts at zero.
        route->statuses = std::make_unique<std::atomic<std::uint64_t>[]>(STATUSES);
        paths_.insert(label, int(routes_.size()));
        routes_.push_back(std::move(route));
    }
    ota_route_ = int(routes_.size()) - 2;
    other_route_ = int(routes_.size()) - 1;
    // Only the API's own paths match exactly; "/ota/*" and "other" are not paths anyone sends.
    paths_.remove(QString::fromLatin1(OTA_ROUTE));
    paths_.remove(QString::fromLatin1(OTHER_ROUTE));
}

Metrics::~Metrics() = default;

int Metrics::route_of(const QString& path) const
{
    const auto it = paths_.constFind(path);
    if (it != paths_.cend())
        return it.value();
    // Unknown paths share one label, so the number of series stays fixed whatever clients request.
    return path.startsWith(QLatin1String("/ota/")) ? ota_route_ : other_route_;
}

void Metrics::count(int route, int status, double seconds)
{
    Route& counted = *routes_[std::size_t(route)];
    // A status outside the range is counted in the nearest end slot instead of indexing past the
    // array. The route is not checked and must come from route_of.
    counted.statuses[std::size_t(std::clamp(status, MIN_STATUS, MIN_STATUS + STATUSES - 1) - MIN_STATUS)].fetch_add(
        1, std::memory_order_relaxed);
    counted.latency.observe(seconds);
}

void Metrics::add_gauge(const char* name, const char* help, Reading reading)
{
    figures_.push_back(Figure{name, help, "gauge", std::move(reading)});
}

void Metrics::add_counter(const char* name, const char* help, Reading reading)
{
    figures_.push_back(Figure{name, help, "counter", std::move(reading)});
}

void Metrics::add_histogram(const char* name, const char* help, const Histogram& histogram)
{
    // Only the address is kept, so the histogram must outlive the last render.
    figures_.push_back(Figure{name, help, "histogram", {}, &histogram});
}

QByteArray Metrics::render() const
{
    QByteArray out;
    out.reserve(64 * 1024);

    const QByteArray requests = "zerbostan_http_requests_total";
    family_head(out, requests, "HTTP requests answered, by route and status.", "counter");
    for (const auto& route : routes_) {
        for (int i = 0; i < STATUSES; ++i) {
            const std::uint64_t n = route->statuses[std::size_t(i)].load(std::memory_order_relaxed);
            // A status gets a series only once it has been answered, while the latency histograms
            // below are printed for every route, even at zero.
            if (n == 0)
                continue;
            out += requests + "{route=\"" + label_value(route->label) + "\",status=\""
                   + QByteArray::number(MIN_STATUS + i) + "\"} " + QByteArray::number(n) + '\n';
        }
    }
    const QByteArray latency = "zerbostan_http_request_duration_seconds";
    family_head(out, latency, "Time from a request's arrival to its answer being handed to the socket, by route.",
                "histogram");
    for (const auto& route : routes_)
        route->latency.render(out, latency, "route=\"" + label_value(route->label) + '"');

    // Figures appear in registration order, and each reading is called afresh on the rendering
    // thread. Histogram entries carry an empty reading, hence the pointer test first.
    for (const Figure& figure : figures_) {
        family_head(out, figure.name, figure.help, figure.type.constData());
        if (figure.histogram)
            figure.histogram->render(out, figure.name, {});
        else
            out += figure.name + ' ' + number(figure.reading()) + '\n';
    }
    return out;
}
