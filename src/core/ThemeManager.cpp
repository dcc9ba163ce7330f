#include "core/ThemeManager.h"

ThemeManager::ThemeManager(const QString& data_dir, QObject* parent) : QObject(parent), settings_(data_dir) {}
Argb ThemeManager::get_color(const QString&) const { return 0xFFFFFFFFu; }
void ThemeManager::toggle_theme() {}
void ThemeManager::set_dark(bool) {}
void ThemeManager::apply(bool) {}
const QHash<QString, Argb>& ThemeManager::LIGHT_PALETTE() { static QHash<QString, Argb> p; return p; }
const QHash<QString, Argb>& ThemeManager::DARK_PALETTE() { static QHash<QString, Argb> p; return p; }
