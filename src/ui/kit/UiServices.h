#pragma once

#include "core/ThemeManager.h"

#include <QColor>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

class FrameDriver;
class GameConfig;
class GameState;
class I18n;
class OnlineManager;
class OtaManager;
class Preferences;
class Services;
class SoundManager;
struct AlbumItemDef;
struct BranchDef;
struct CommodityDef;
struct CosmeticDef;
struct StaffDef;
struct TitleDef;
struct UpgradeDef;

// The services the interface is drawn from. The shell resolves them once from their owner and
// hands them to every screen, scene and modal it builds; each keeps its copy and passes it on to
// the elements it makes. Any service may be absent (tests, previews): the lookups below then give
// the fallback each one names. Interface thread only.
struct UiServices {
    GameState* game = nullptr;
    GameConfig* config = nullptr;
    I18n* i18n = nullptr;
    ThemeManager* theme = nullptr;
    Preferences* prefs = nullptr; // absent: the design's text size, full motion, 60 frames a second
    SoundManager* sound = nullptr;
    OnlineManager* online = nullptr; // absent when the game plays offline only
    OtaManager* ota = nullptr;
    FrameDriver* frames = nullptr;

    // Every service the owner has; none without an owner.
    static UiServices of(const Services* owner);

    // The colour of the active palette; `fallback` only without a theme.
    QColor color(Palette colour, const QColor& fallback = Qt::white) const;
    bool dark() const;

    // A text of the string catalogue; the key itself without one.
    QString text(const char* key, const QVariantMap& args = {}) const;
    QString text(const QString& key, const QVariantMap& args = {}) const;
    bool english() const;
    // The apple unit after a count: "Elma" in Turkish, "Apple" in English.
    QString apple_word() const;
    QString money(double amount) const;
    QString rate(double amount) const;
    QString count(qint64 n) const;
    QString duration(qint64 seconds) const;

    // A catalogue row's name in the current language: English name (in English only), Turkish
    // name, "name", "id", or the empty text, the first that applies.
    QString name(const TitleDef& row) const;
    QString name(const BranchDef& row) const;
    QString name(const UpgradeDef& row) const;
    QString name(const StaffDef& row) const;
    QString name(const CosmeticDef& row) const;
    QString name(const AlbumItemDef& row) const;
    QString name(const CommodityDef& row) const;
    // Records: a "name" key counts even when empty; values that are not text are shown as text.
    QString name(const QJsonObject& record) const;
    QString name(const QVariantMap& record) const;

    // A sound effect of the game's pool; nothing without sound.
    void play(const QString& sound_id) const;
};
