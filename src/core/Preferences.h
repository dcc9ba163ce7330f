#pragma once

#include "core/SettingsFile.h"

#include <QObject>
#include <QStringList>

#include <array>

// The player's display preferences in `settings.json`: text size, reduced motion, the battery
// saver and the first hints already seen. Files from older games lack the keys and give the defaults; the keys of the other
// services and unknown keys survive every write.
class Preferences : public QObject {
    Q_OBJECT

public:
    // The text sizes the settings offer, as factors of the design's sizes.
    static constexpr std::array<double, 3> TEXT_SCALES{1.0, 1.15, 1.3};

    explicit Preferences(const QString& data_dir, QObject* parent = nullptr);

    double text_scale() const { return text_scale_; }
    // Takes the offered size nearest to `scale`; anything that is no finite number is 100 %.
    void set_text_scale(double scale);
    // No coin bursts, count-ups or celebrations, and slower weather.
    bool reduce_motion() const { return reduce_motion_; }
    void set_reduce_motion(bool on);
    // The shop scene at 30 frames a second instead of 60.
    bool battery_saver() const { return battery_saver_; }
    void set_battery_saver(bool on);

    // The first hints the player has dismissed, by id, in the order they were seen; a hint seen
    // once never shows again.
    const QStringList& hints_seen() const { return hints_seen_; }
    bool hint_seen(const QString& id) const { return hints_seen_.contains(id); }
    // Adds the ids not seen yet and stores the list; nothing changes for ids already seen. Not a
    // display change: preferences_changed stays silent.
    void mark_hints_seen(const QStringList& ids);

    // The offered size nearest to `scale`.
    static double nearest_text_scale(double scale);

signals:
    void preferences_changed();

private:
    SettingsFile settings_;
    double text_scale_ = 1.0;
    bool reduce_motion_ = false;
    bool battery_saver_ = false;
    QStringList hints_seen_;
};
