#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// A save as a line of text the player can copy, paste, mail to themselves or keep in a file:
// "ZB1." + the compact save JSON, compressed and in base64url + "." + a checksum of the part before
// it. The format version comes first, so a later game can read older codes and an older game
// refuses newer ones by name; the checksum refuses a code cut short or mistyped before anything is
// loaded. A code holds exactly what the save holds, and the save never holds the session, the
// password or the device id.
namespace SaveCode {

inline constexpr int FORMAT_VERSION = 1;
// A save is a few kilobytes; far more is not a save of this game, whatever its header claims.
inline constexpr qsizetype MAX_SAVE_BYTES = 4 * 1024 * 1024;

enum class Problem {
    None,
    Empty,    // nothing was given
    NotACode, // not of the code's form at all
    Newer,    // a code of a later game's format
    Damaged,  // cut short or mistyped: the checksum does not match
    NoSave,   // intact, but what it holds is no save
};

struct Result {
    std::optional<QJsonObject> save;
    Problem problem = Problem::None;
};

QString encode(const QJsonObject& save);
// Spaces and line breaks anywhere (a code wrapped by a mail program) are ignored.
Result decode(const QString& text);
// Whether `text` starts like a code rather than like a save file's JSON.
bool looks_like_code(const QString& text);

// The string catalogue's key of the message that explains `problem` to the player.
const char* problem_text_key(Problem problem);

} // namespace SaveCode
