#pragma once

#include "ui/screens/modals/ModalContent.h"

#include <QJsonObject>

#include <optional>

class QWidget;
class UiTextField;

// Loads another save over the running game: a save code pasted into the field or read from a file,
// or, with a "backup" path (and its "kept_unix") in the payload, one of the game's own backups.
// Nothing changes before the player has seen what would be loaded and confirmed it; a refused code
// only explains why. The running game is kept as a backup first.
class SaveImportModal : public ModalContent {
    Q_OBJECT

public:
    using ModalContent::ModalContent;

    void build(QVBoxLayout* column) override;

    // The code (or a save file's JSON) at `path`, as if the player had chosen the file.
    void import_file(const QString& path);
    // The field's code: its save previewed, or the reason it is refused.
    void check_code();

private:
    void build_code_entry(QVBoxLayout* column);
    void show_save(const QJsonObject& save);
    void show_problem(const QString& message);
    void forget_save();
    void load();

    UiTextField* field_ = nullptr;
    UiLabel* message_ = nullptr;
    QWidget* preview_ = nullptr; // the preview, the note and the load button
    QVBoxLayout* preview_column_ = nullptr;
    std::optional<QJsonObject> save_;
    std::optional<qint64> kept_unix_; // a backup's time
};
