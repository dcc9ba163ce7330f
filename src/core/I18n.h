#pragma once

#include "core/SettingsFile.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

// Text lookup and number formatting. The language ("tr" by default, or "en") is read once from
// `settings.json` when the service starts and written back only by set_language.
class I18n : public QObject {
    Q_OBJECT

public:
    explicit I18n(const QString& data_dir, QObject* parent = nullptr);

    const QString& lang() const { return lang_; }
    bool is_english() const { return lang_ == QLatin1String("en"); }

    // Lower-cases the code; ignores anything but "tr" and "en" and the current language.
    void set_language(const QString& new_lang);

    // The text of the key in the current language (falling back to Turkish, then to the key), with
    // every "{name}" of args replaced by its value. Without args placeholders stay as written.
    QString t(const QString& key, const QVariantMap& args = {}) const;

    QString format_int(qint64 n) const;
    QString format_money(double amount) const;
    QString format_rate(double amount) const;
    QString format_duration(qint64 seconds) const;

signals:
    void language_changed(const QString& lang);

private:
    SettingsFile settings_;
    QString lang_ = QStringLiteral("tr");
};
