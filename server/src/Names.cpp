#include "Names.h"

#include <QList>

namespace {

bool is_dropped(char32_t cp)
{
    switch (QChar::category(cp)) {
    case QChar::Other_Format:    // zero-width characters, direction overrides and isolates
    case QChar::Other_Surrogate: // a lone half of a surrogate pair
        return true;
    default:
        return false;
    }
}

bool is_blank(char32_t cp)
{
    switch (QChar::category(cp)) {
    case QChar::Other_Control:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

bool is_mark(char32_t cp)
{
    const QChar::Category c = QChar::category(cp);
    return c == QChar::Mark_NonSpacing || c == QChar::Mark_SpacingCombining || c == QChar::Mark_Enclosing;
}

// The first `max` code points.
QString first_code_points(const QString& text, int max)
{
    QString out;
    int n = 0;
    for (const uint cp : text.toUcs4()) {
        if (n++ == max)
            break;
        out.append(QChar::fromUcs4(cp));
    }
    return out;
}

} // namespace

namespace Names {

int length(const QString& text) { return int(text.toUcs4().size()); }

QString clean_line(const QString& text)
{
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QString out;
    out.reserve(composed.size());
    bool pending_space = false;
    // Lone surrogates arrive as U+FFFD.
    for (const uint cp : composed.toUcs4()) {
        if (is_dropped(cp))
            continue;
        if (is_blank(cp)) {
            pending_space = !out.isEmpty();
            continue;
        }
        if (pending_space)
            out.append(QLatin1Char(' '));
        pending_space = false;
        out.append(QChar::fromUcs4(cp));
    }
    return out;
}

Checked check_user_name(const QString& raw)
{
    Checked result;
    result.value = raw.trimmed().normalized(QString::NormalizationForm_C);
    const int n = length(result.value);
    if (n < USER_NAME_MIN || n > USER_NAME_MAX) {
        result.error = QStringLiteral("user name must be %1 to %2 characters").arg(USER_NAME_MIN).arg(USER_NAME_MAX);
        return result;
    }
    char32_t previous = 0;
    for (const uint cp : result.value.toUcs4()) {
        const bool space = cp == U' ' && previous != U' ';
        const bool allowed = QChar::isLetter(cp) || QChar::isDigit(cp) || (is_mark(cp) && previous != 0) || cp == U'_'
                             || cp == U'-' || cp == U'.' || space;
        if (!allowed) {
            result.error = QStringLiteral("user name may hold only letters, digits, single spaces, _ - and .");
            return result;
        }
        previous = cp;
    }
    result.key = result.value.normalized(QString::NormalizationForm_KC)
                     .toCaseFolded()
                     .normalized(QString::NormalizationForm_KC);
    return result;
}

QString password_error(const QString& password)
{
    const int n = length(password);
    if (n < PASSWORD_MIN)
        return QStringLiteral("password must be at least %1 characters").arg(PASSWORD_MIN);
    if (n > PASSWORD_MAX)
        return QStringLiteral("password must be at most %1 characters").arg(PASSWORD_MAX);
    return QString();
}

QString clean_shop_name(const QString& raw, const QString& fallback)
{
    const QString shown = first_code_points(clean_line(raw), SHOP_NAME_MAX).trimmed();
    return shown.isEmpty() ? fallback : shown;
}

Checked check_chat_message(const QString& raw)
{
    Checked result;
    result.value = clean_line(raw);
    const int n = length(result.value);
    if (n < CHAT_MIN || n > CHAT_MAX)
        result.error = QStringLiteral("message must be %1 to %2 characters").arg(CHAT_MIN).arg(CHAT_MAX);
    return result;
}

bool is_plain_id(const QString& id)
{
    if (id.isEmpty() || id.size() > 32)
        return false;
    for (const QChar c : id) {
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                        || c == QLatin1Char('_');
        if (!ok)
            return false;
    }
    return true;
}

} // namespace Names
