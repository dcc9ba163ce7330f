#include "core/Preferences.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace {

const QString TEXT_SCALE_KEY = QStringLiteral("text_scale");
const QString REDUCE_MOTION_KEY = QStringLiteral("reduce_motion");
const QString BATTERY_SAVER_KEY = QStringLiteral("battery_saver");
const QString HINTS_SEEN_KEY = QStringLiteral("hints_seen");

bool read_flag(const SettingsFile& settings, const QString& key)
{
    const QJsonValue saved = settings.read_key(key);
    return saved.isBool() && saved.toBool();
}

} // namespace

Preferences::Preferences(const QString& data_dir, QObject* parent) : QObject(parent), settings_(data_dir)
{
    const QJsonValue scale = settings_.read_key(TEXT_SCALE_KEY);
    if (scale.isDouble())
        text_scale_ = nearest_text_scale(scale.toDouble());
    reduce_motion_ = read_flag(settings_, REDUCE_MOTION_KEY);
    battery_saver_ = read_flag(settings_, BATTERY_SAVER_KEY);
    // A hand-edited list may hold anything: only the text ids count, each once.
    for (const QJsonValue& id : settings_.read_key(HINTS_SEEN_KEY).toArray()) {
        if (id.isString() && !id.toString().isEmpty() && !hints_seen_.contains(id.toString()))
            hints_seen_ << id.toString();
    }
}

double Preferences::nearest_text_scale(double scale)
{
    if (!std::isfinite(scale))
        return TEXT_SCALES.front();
    // Far out of range, every size would be equally far.
    scale = std::clamp(scale, TEXT_SCALES.front(), TEXT_SCALES.back());
    double best = TEXT_SCALES.front();
    for (const double offered : TEXT_SCALES) {
        if (std::fabs(offered - scale) < std::fabs(best - scale))
            best = offered;
    }
    return best;
}

// A failed write is silent, as for the theme: the choice holds until the game ends.
void Preferences::set_text_scale(double scale)
{
    const double snapped = nearest_text_scale(scale);
    if (snapped == text_scale_)
        return;
    text_scale_ = snapped;
    settings_.write_key(TEXT_SCALE_KEY, text_scale_);
    emit preferences_changed();
}

void Preferences::set_reduce_motion(bool on)
{
    if (on == reduce_motion_)
        return;
    reduce_motion_ = on;
    settings_.write_key(REDUCE_MOTION_KEY, on);
    emit preferences_changed();
}

void Preferences::set_battery_saver(bool on)
{
    if (on == battery_saver_)
        return;
    battery_saver_ = on;
    settings_.write_key(BATTERY_SAVER_KEY, on);
    emit preferences_changed();
}

void Preferences::mark_hints_seen(const QStringList& ids)
{
    const qsizetype before = hints_seen_.size();
    for (const QString& id : ids) {
        if (!id.isEmpty() && !hints_seen_.contains(id))
            hints_seen_ << id;
    }
    if (hints_seen_.size() == before)
        return;
    // Nothing on screen depends on it but the hints themselves: the display's listeners stay quiet.
    settings_.write_key(HINTS_SEEN_KEY, QJsonArray::fromStringList(hints_seen_));
}
