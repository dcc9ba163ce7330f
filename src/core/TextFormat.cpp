#include "core/TextFormat.h"

#include <cmath>

namespace TextFormat {
QString format_int(qint64 n) { return QString::number(n); }
QString format_money(double amount, bool) { return QString::number(std::llround(amount)) + QStringLiteral(" ₺"); }
QString format_rate(double amount, bool english) { return format_money(amount, english) + (english ? "/s" : "/sn"); }
QString format_duration(qint64 seconds, bool) { return QString::number(seconds); }
double round_half_away(double value) { return std::round(value); }
} // namespace TextFormat
