#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

// Refusal texts in the player's language. The API writes every refusal in English, and the
// English text is the key: the answer's "error" is translated as it is sent, by the table in
// Translations.cpp, into the language the request's Accept-Language asks for. English is the
// default, for requests without the header or naming only other languages, and for any text the
// table does not know.
namespace Translations {

enum class Language { English, Turkish };

// One refusal text. Numbers and names put into a text are placeholders %1, %2, ... in both
// languages; the Turkish text may use them in another order.
struct Row {
    const char* english;
    const char* turkish;
};

std::span<const Row> rows();

// The language of an Accept-Language header: "tr" and "en" with their regional forms ("tr-TR"),
// in any case, weighed by their q-values, "*" standing for any language the header does not name.
Language from_accept_language(const QByteArray& header);

QString translate(const QString& english, Language language);

// The answer with its "error" in the language of the request's Accept-Language header.
QJsonObject in_language(const QJsonObject& answer, const QByteArray& accept_language);

// The placeholder values if `text` is `pattern` with its placeholders filled in (possibly with
// nothing), else nothing.
std::optional<QStringList> match(const QString& pattern, const QString& text);

} // namespace Translations
