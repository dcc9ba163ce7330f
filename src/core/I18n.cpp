#include "core/I18n.h"

#include "core/StringCatalog.h"
#include "core/TextFormat.h"

#include <QJsonValue>

#include <cmath>

namespace {

struct StringTables {
    QHash<QString, QString> tr;
    QHash<QString, QString> en;
};

const StringTables& tables()
{
    static const StringTables built = [] {
        StringTables t;
        const auto rows = StringCatalog::rows();
        t.tr.reserve(qsizetype(rows.size()));
        t.en.reserve(qsizetype(rows.size()));
        for (const StringRow& row : rows) {
            t.tr.insert(QString::fromUtf8(row.key), QString::fromUtf8(row.tr));
            t.en.insert(QString::fromUtf8(row.key), QString::fromUtf8(row.en));
        }
        return t;
    }();
    return built;
}

bool is_supported(const QString& code)
{
    return code == QLatin1String("tr") || code == QLatin1String("en");
}

// Counts arrive as int or as double (JSON numbers); both print as plain digits, "3" and not "3.0".
QString placeholder_text(const QVariant& value)
{
    const int type = value.typeId();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::trunc(d))
            return QString::number(d, 'f', 0);
    }
    return value.toString();
}

} // namespace

I18n::I18n(const QString& data_dir, QObject* parent) : QObject(parent), settings_(data_dir)
{
    // Exact codes only: a hand-edited "EN" keeps Turkish rather than guessing.
    const QJsonValue saved = settings_.read_key(QStringLiteral("lang"));
    if (saved.isString() && is_supported(saved.toString()))
        lang_ = saved.toString();
}

void I18n::set_language(const QString& new_lang)
{
    const QString code = new_lang.toLower();
    if (!is_supported(code) || code == lang_)
        return;
    lang_ = code;
    // A failed write is silent: the language still holds until the game ends.
    settings_.write_key(QStringLiteral("lang"), lang_);
    emit language_changed(lang_);
}

QString I18n::t(const QString& key, const QVariantMap& args) const
{
    const StringTables& all = tables();
    const QHash<QString, QString>& current = is_english() ? all.en : all.tr;
    QString text = key;
    if (const auto it = current.constFind(key); it != current.constEnd())
        text = *it;
    else if (const auto turkish = all.tr.constFind(key); turkish != all.tr.constEnd())
        text = *turkish;
    if (args.isEmpty())
        return text;

    // One pass over the text: a value is never scanned again, so a shop name such as "{cost}"
    // typed by another player shows as written instead of pulling in another argument.
    QString out;
    out.reserve(text.size() + 16);
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), i);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0)
            break;
        const qsizetype inner_open = text.indexOf(QLatin1Char('{'), open + 1);
        if (inner_open >= 0 && inner_open < close) {
            out += QStringView(text).mid(i, inner_open - i);
            i = inner_open;
            continue;
        }
        out += QStringView(text).mid(i, open - i);
        const auto arg = args.constFind(text.mid(open + 1, close - open - 1));
        if (arg != args.constEnd())
            out += placeholder_text(*arg);
        else
            out += QStringView(text).mid(open, close - open + 1);
        i = close + 1;
    }
    out += QStringView(text).mid(i);
    return out;
}

QString I18n::format_int(qint64 n) const { return TextFormat::format_int(n); }
QString I18n::format_money(double amount) const { return TextFormat::format_money(amount, is_english()); }
QString I18n::format_rate(double amount) const { return TextFormat::format_rate(amount, is_english()); }
QString I18n::format_duration(qint64 seconds) const { return TextFormat::format_duration(seconds, is_english()); }
