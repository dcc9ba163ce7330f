#pragma once

#include <QString>
#include <QtGlobal>

// Number and duration texts of both languages, as pure functions; I18n applies the current language.
namespace TextFormat {

// Digits grouped by three with "." in both languages: 1234567 -> "1.234.567".
QString format_int(qint64 n);

// Money in lira with a magnitude unit: 1500 -> "1,5 bin ₺" (tr), "1.5K ₺" (en). From 10^18 on, past
// the last unit, a power of ten: 1.23e45 -> "1,23e45 ₺" (tr), "1.23e45 ₺" (en).
QString format_money(double amount, bool english);

// Figures from here on outgrow the units and show as a power of ten.
constexpr double POWER_FORM_FROM = 1e18;

// A figure as a mantissa of two decimals and a power of ten: -1.23e45 -> "-1,23e45" (tr),
// "-1.23e45" (en).
QString format_power(double amount, bool english);

// Money per second: "7 ₺/sn" (tr), "1.5K ₺/s" (en).
QString format_rate(double amount, bool english);

// Whole seconds as "1 sa 1 dk" / "1h 1m", "59 dk 59 sn" / "59m 59s", "5 sn" / "5s".
QString format_duration(qint64 seconds, bool english);

// Round half away from zero, the rounding of every whole-lira amount of the game.
double round_half_away(double value);

} // namespace TextFormat
