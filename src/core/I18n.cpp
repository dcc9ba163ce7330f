#include "core/I18n.h"

#include "core/TextFormat.h"

// Placeholder until the catalogue lands.
I18n::I18n(const QString& data_dir, QObject* parent) : QObject(parent), settings_(data_dir) {}
void I18n::set_language(const QString&) {}
QString I18n::t(const QString& key, const QVariantMap&) const { return key; }
QString I18n::format_int(qint64 n) const { return TextFormat::format_int(n); }
QString I18n::format_money(double amount) const { return TextFormat::format_money(amount, is_english()); }
QString I18n::format_rate(double amount) const { return TextFormat::format_rate(amount, is_english()); }
QString I18n::format_duration(qint64 seconds) const { return TextFormat::format_duration(seconds, is_english()); }
