// settings.json as the three settings services find it: any bytes. Each reads its key once, then
// each writes its key back; the file must then hold all three and keep every other key it held.

#include "FuzzSupport.h"

#include "core/SoundManager.h"
#include "core/ThemeManager.h"

#include <QDir>
#include <QJsonDocument>

ZERBOSTAN_FUZZ_JSON_MUTATOR

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::init_app();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString dir = Fuzz::fresh_dir();
    const QString path = QDir(dir).filePath(QStringLiteral("settings.json"));
    Fuzz::write_file(path, bytes);

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Bytes that do not parse, or whose top level is an array, count as an empty object here. The
    // checks below then expect the defaults, and no foreign key has to survive.
    const QJsonObject before = error.error == QJsonParseError::NoError && doc.isObject() ? doc.object() : QJsonObject();

    Random random(1);
    I18n i18n(dir);
    ThemeManager theme(dir);
    SoundManager sound(dir, random, false);

    const QJsonValue lang = before.value(QLatin1String("lang"));
    // Just the exact strings "tr" and "en" are taken over. "EN", the number 5 or a missing key
    // must leave "tr".
    const QString expected_lang = lang.isString() && (lang.toString() == QLatin1String("tr") || lang.toString() == QLatin1String("en"))
        ? lang.toString()
        : QStringLiteral("tr");
    Fuzz::require(i18n.lang() == expected_lang, "language read wrongly", i18n.lang());
    const QJsonValue dark = before.value(QLatin1String("is_dark"));
    Fuzz::require(theme.is_dark() == (dark.isBool() && dark.toBool()), "theme read wrongly");
    const QJsonValue on = before.value(QLatin1String("sound_enabled"));
    // The two flags differ in their default: a missing or non-boolean value such as 1 reads as
    // false for is_dark but as true for sound_enabled.
    Fuzz::require(sound.enabled() == (on.isBool() ? on.toBool() : true), "sound flag read wrongly");

    // Each service is asked to leave the value it holds. The English code goes in upper case, and
    // the later checks compare with what lang() then reports, not with the text passed in.
    i18n.set_language(i18n.lang() == QLatin1String("tr") ? QStringLiteral("EN") : QStringLiteral("tr"));
    theme.toggle_theme();
    sound.set_enabled(!sound.enabled());

    QFile file(path);
    Fuzz::require(file.open(QIODevice::ReadOnly), "settings file gone");
    const QJsonDocument after_doc = QJsonDocument::fromJson(file.readAll(), &error);
    Fuzz::require(error.error == QJsonParseError::NoError && after_doc.isObject(), "settings file does not parse");
    const QJsonObject after = after_doc.object();
    Fuzz::require(after.value(QLatin1String("lang")).toString() == i18n.lang(), "language not written");
    // Compared as a QJsonValue because toBool() turns a missing key into false, which would pass
    // for a light theme that was never written.
    Fuzz::require(after.value(QLatin1String("is_dark")) == QJsonValue(theme.is_dark()), "theme not written");
    Fuzz::require(after.value(QLatin1String("sound_enabled")) == QJsonValue(sound.enabled()), "sound flag not written");
    // After unreadable input this loop has nothing to check. The three known keys are skipped
    // since they were changed on purpose.
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (it.key() == QLatin1String("lang") || it.key() == QLatin1String("is_dark") || it.key() == QLatin1String("sound_enabled"))
            continue;
        Fuzz::require(after.value(it.key()) == it.value(), "another key was not carried along", it.key());
    }

    // A second start reads back what was written.
    I18n i18n_again(dir);
    ThemeManager theme_again(dir);
    SoundManager sound_again(dir, random, false);
    Fuzz::require(i18n_again.lang() == i18n.lang() && theme_again.is_dark() == theme.is_dark()
                      && sound_again.enabled() == sound.enabled(),
                  "settings do not read back");
    return 0;
}
