#pragma once

#include "ui/screens/modals/ModalContent.h"

class UiProgressBar;

// The settings: the player's profile, the language, theme and sound switches, the text size, reduced
// motion and the battery saver, account binding and sign-in, the save's export, import and backups, and
// the version and update controls.
// Every switch reopens the dialog, so it always shows the settings in force; the update card also
// follows the updater live while it is shown.
class SettingsModal : public ModalContent {
    Q_OBJECT

public:
    using ModalContent::ModalContent;

    void build(QVBoxLayout* column) override;

    // Writes the save code to `path`, as when the player chose that file; false when it failed.
    bool export_to_file(const QString& path);

private:
    void build_profile(QVBoxLayout* column);
    void build_switches(QVBoxLayout* column);
    // Text size, reduced motion and the battery saver.
    void build_display(QVBoxLayout* column);
    void build_account(QVBoxLayout* column);
    // Export, import and the backups to restore.
    void build_save(QVBoxLayout* column);
    void build_backups(QVBoxLayout* column);
    void show_save_status(const char* key, bool ok);
    void build_updates(QVBoxLayout* column);

    void on_ota_status(const QString& status_text, double progress);
    void on_ota_ready(const QString& new_version);
    void on_apk_available(const QString& latest_version, const QString& apk_url);

    // The update card's elements that the updater's notifications change.
    UiLabel* ota_status_ = nullptr;
    UiProgressBar* ota_bar_ = nullptr;
    UiButton* ota_reload_ = nullptr;
    UiButton* ota_apk_ = nullptr;

    UiLabel* save_status_ = nullptr;
};
