#pragma once

#include <QString>

// Texts that players send and other players see: account names, shop names and chat messages.
// They reach other players' screens, so control characters, invisible formatting and direction
// overrides never pass, and lengths are bounded.
namespace Names {

constexpr int USER_NAME_MIN = 3;
constexpr int USER_NAME_MAX = 24;
constexpr int PASSWORD_MIN = 8;
constexpr int PASSWORD_MAX = 256;
constexpr int SHOP_NAME_MAX = 32;
constexpr int CHAT_MIN = 1;
constexpr int CHAT_MAX = 200;

struct Checked {
    QString value; // as shown
    QString key;      // user names: what login compares
    QString skeleton; // user names: what uniqueness compares (see skeleton())
    QString error; // empty when accepted
};

// Length in characters as a reader counts them (code points, not UTF-16 units).
int length(const QString& text);

// One line of text: control characters become spaces, invisible format characters (zero-width
// characters, direction overrides) are dropped, runs of white space shrink to one space, and the
// ends are trimmed. The result is in Unicode normal form C.
QString clean_line(const QString& text);

// A user name: trimmed, 3 to 24 characters of letters, digits, marks, "_", "-", "." and single
// inner spaces. The key folds case and compatibility forms, so "Ali", "ALI" and "Ａｌｉ" are one name.
// The skeleton is filled too.
Checked check_user_name(const QString& raw);

// What a user name looks like, for telling apart names that only look alike: the key (see above)
// decomposed, each letter from another script that is drawn like a Latin letter or digit
// replaced by it (Cyrillic "а" and Greek "α" are "a"), and composed again. Accents stay: "ş" and
// "s" are two letters. Since names ignore case, a capital I is drawn like a small l, so i, l, 1,
// I, and the Turkish dotless ı and dotted İ are all one letter; 0 and o are one too. A Turkish
// player's "IŞIK" and "ışık" are the same name, as are "Ali", "AIi" and "A1i".
QString skeleton(const QString& key);

// Empty when the password is acceptable, else the refusal.
QString password_error(const QString& password);

// A shop name for others to see: a clean line of at most 32 characters; `fallback` when nothing
// is left.
QString clean_shop_name(const QString& raw, const QString& fallback);

// A chat message: a clean line of 1 to 200 characters.
Checked check_chat_message(const QString& raw);

// An id sent by the game (upgrade, mascot, cosmetic, slot): lower-case letters, digits and "_",
// at most 32 characters.
bool is_plain_id(const QString& id);

} // namespace Names
