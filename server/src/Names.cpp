#include "Names.h"

#include <QList>

#include <algorithm>
#include <iterator>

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

// Characters drawn like a Latin letter or digit, after case folding (so the capitals of Greek and
// Cyrillic arrive as their small letters: Cyrillic "н" stands for its capital, drawn like H).
// Compatibility forms (full-width, mathematical letters) are already plain letters in the key.
struct LookAlike {
    char32_t from;
    char32_t to;
};
constexpr LookAlike LOOK_ALIKES[] = {
    {U'0', U'o'},
    {U'1', U'i'},
    {U'l', U'i'},    // a capital I folds to i and is drawn like l
    {0x0131, U'i'},  // ı
    {0x01C0, U'i'},  // ǀ
    {0x0251, U'a'},  // ɑ
    {0x0261, U'g'},  // ɡ
    {0x0269, U'i'},  // ɩ
    {0x03B1, U'a'},  // α
    {0x03B2, U'b'},  // β
    {0x03B3, U'y'},  // γ
    {0x03B5, U'e'},  // ε
    {0x03B6, U'z'},  // ζ
    {0x03B7, U'h'},  // η
    {0x03B9, U'i'},  // ι
    {0x03BA, U'k'},  // κ
    {0x03BC, U'm'},  // μ
    {0x03BD, U'n'},  // ν
    {0x03BF, U'o'},  // ο
    {0x03C1, U'p'},  // ρ
    {0x03C4, U't'},  // τ
    {0x03C5, U'y'},  // υ
    {0x03C7, U'x'},  // χ
    {0x03F2, U'c'},  // ϲ
    {0x03F3, U'j'},  // ϳ
    {0x0430, U'a'},  // а
    {0x0432, U'b'},  // в
    {0x0435, U'e'},  // е
    {0x043A, U'k'},  // к
    {0x043C, U'm'},  // м
    {0x043D, U'h'},  // н
    {0x043E, U'o'},  // о
    {0x0440, U'p'},  // р
    {0x0441, U'c'},  // с
    {0x0442, U't'},  // т
    {0x0443, U'y'},  // у
    {0x0445, U'x'},  // х
    {0x0455, U's'},  // ѕ
    {0x0456, U'i'},  // і
    {0x0458, U'j'},  // ј
    {0x04AF, U'y'},  // ү
    {0x04BB, U'h'},  // һ
    {0x04CF, U'i'},  // ӏ
    {0x0501, U'd'},  // ԁ
    {0x051B, U'q'},  // ԛ
    {0x051D, U'w'},  // ԝ
    {0x0585, U'o'},  // Armenian օ
};

char32_t look_alike(char32_t cp)
{
    static_assert(std::is_sorted(std::begin(LOOK_ALIKES), std::end(LOOK_ALIKES),
                                 [](const LookAlike& a, const LookAlike& b) { return a.from < b.from; }));
    const auto it = std::lower_bound(std::begin(LOOK_ALIKES), std::end(LOOK_ALIKES), cp,
                                     [](const LookAlike& row, char32_t c) { return row.from < c; });
    return it != std::end(LOOK_ALIKES) && it->from == cp ? it->to : cp;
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
    result.skeleton = skeleton(result.key);
    return result;
}

QString skeleton(const QString& key)
{
    constexpr char32_t DOT_ABOVE = 0x0307;
    QString out;
    char32_t previous = 0;
    // The decomposed İ is I and a dot above; on i and j (and what stands for them) the dot is
    // the letter's own.
    for (const uint cp : key.normalized(QString::NormalizationForm_D).toCaseFolded().toUcs4()) {
        const char32_t shown = look_alike(cp);
        if (shown == DOT_ABOVE && (previous == U'i' || previous == U'j'))
            continue;
        out.append(QChar::fromUcs4(shown));
        previous = shown;
    }
    return out.normalized(QString::NormalizationForm_C);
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
