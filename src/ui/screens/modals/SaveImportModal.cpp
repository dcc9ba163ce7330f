/*
 * Lets the player look at another save and load it in place of the running game. A code from the
 * field, a file or a backup path each ends in show_save(), which keeps the save in save_ and
 * builds the preview, or in show_problem(), which explains the refusal. forget_save() stands
 * between them and drops the previous candidate, so that load() can only take the save whose
 * preview is on screen. The message and the preview are never shown together.
 */
#include "ui/screens/modals/SaveImportModal.h"

#include "core/GameState.h"
#include "core/SaveBackups.h"
#include "core/SaveCode.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"
#include "ui/kit/UiTextField.h"
#include "ui/screens/modals/SavePreview.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLineEdit>

namespace {

struct ImportStyle {
    int hint_font = 13;
    int field_font = 12;
    int message_font = 13;
    int note_font = 11;
    int button_font = 14;
    int button_gap = 8;
    int preview_gap = 8;
    // A code is a few kilobytes; the field takes one of any save the game accepts.
    int code_max_length = int(SaveCode::MAX_SAVE_BYTES);
};
const ImportStyle STYLE;

// A save file's JSON (a backup, a save.json) as well as a code; a file larger than any save is
// neither.
SaveCode::Result save_of_text(const QString& text)
{
    // Text that looks like a code goes straight to decode(); the rest is tried as JSON first.
    if (!SaveCode::looks_like_code(text)) {
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        // An empty object or an array is no save. It falls through to decode(), which then
        // supplies the reason for the refusal.
        if (document.isObject() && !document.object().isEmpty())
            return {document.object(), SaveCode::Problem::None};
    }
    return SaveCode::decode(text);
}

} // namespace

void SaveImportModal::build(QVBoxLayout* column)
{
    // The payload picks the mode. With a backup path there is no code entry and field_ stays null;
    // without one the player starts at an empty field.
    const QString backup = payload_.value(QStringLiteral("backup")).toString();
    add_banner(column, ui_.text(backup.isEmpty() ? "modal_import_title" : "modal_restore_title"),
               ui_.color(Palette::HeaderBg), true);
    if (backup.isEmpty())
        build_code_entry(column);

    // Made in both modes and before any save is read, because show_save() and show_problem() use
    // the message and the preview without checking them.
    message_ = paragraph(QString(), STYLE.message_font, ui_.color(Palette::AccentCoral), true);
    message_->setObjectName(QStringLiteral("save_import_message"));
    message_->hide();
    column->addWidget(message_);

    // ---- Preview and confirmation ----
    preview_ = new QWidget;
    preview_column_ = new QVBoxLayout(preview_);
    preview_column_->setContentsMargins(0, 0, 0, 0);
    preview_column_->setSpacing(STYLE.preview_gap);
    preview_->hide();
    column->addWidget(preview_);

    if (!backup.isEmpty()) {
        // Has to be set before show_save(), which passes it on to the preview panel.
        if (payload_.contains(QStringLiteral("kept_unix")))
            kept_unix_ = payload_.value(QStringLiteral("kept_unix")).toLongLong();
        // Read now: keeping the running game may replace a backup of this very second.
        const std::optional<QJsonObject> save = SaveBackups::read(backup);
        if (save)
            show_save(*save);
        else
            show_problem(ui_.text("modal_import_file_unreadable"));
    }
}

void SaveImportModal::build_code_entry(QVBoxLayout* column)
{
    column->addWidget(paragraph(ui_.text("modal_import_hint"), STYLE.hint_font, ui_.color(Palette::TextMuted)));
    field_ = new UiTextField(ui_, ui_.text("modal_import_field"), QString(), STYLE.field_font);
    field_->setObjectName(QStringLiteral("save_import_field"));
    field_->line_edit()->setMaxLength(STYLE.code_max_length);
    // A changed code is checked again before it can be loaded.
    connect(field_->line_edit(), &QLineEdit::textEdited, this, [this] { forget_save(); });
    // The return key does the same as the check button.
    connect(field_->line_edit(), &QLineEdit::returnPressed, this, &SaveImportModal::check_code);
    column->addWidget(field_);

    // ---- Paste, file and check ----
    auto* sources = new QHBoxLayout;
    sources->setSpacing(STYLE.button_gap);
    UiButton* paste = UIHelpers::make_button(ui_, ui_.text("modal_import_paste"), ui_.color(Palette::AccentBlue),
                                             Qt::white, STYLE.button_font);
    paste->setObjectName(QStringLiteral("save_import_paste"));
    paste->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(paste, &QAbstractButton::clicked, this, [this] {
        ui_.play(QStringLiteral("click"));
        // The clipboard replaces the whole field and is checked at once, so pasting needs no
        // second press.
        field_->set_text(QGuiApplication::clipboard()->text());
        check_code();
    });
    sources->addWidget(paste, 1);
#ifndef Q_OS_ANDROID
    UiButton* from_file = UIHelpers::make_button(ui_, ui_.text("modal_import_file"), ui_.color(Palette::HeaderBg),
                                                 Qt::white, STYLE.button_font);
    from_file->setObjectName(QStringLiteral("save_import_file"));
    from_file->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(from_file, &QAbstractButton::clicked, this, [this] {
        ui_.play(QStringLiteral("click"));
        // A cancelled file dialog returns an empty path and leaves the present code and preview
        // alone.
        const QString path = QFileDialog::getOpenFileName(nullptr, ui_.text("modal_import_title"));
        if (!path.isEmpty())
            import_file(path);
    });
    sources->addWidget(from_file, 1);
#endif
    column->addLayout(sources);

    UiButton* check = wide_button(ui_.text("modal_import_check"), ui_.color(Palette::AccentGreen), Qt::white,
                                  STYLE.button_font);
    check->setObjectName(QStringLiteral("save_import_check"));
    connect(check, &QAbstractButton::clicked, this, [this] {
        ui_.play(QStringLiteral("click"));
        check_code();
    });
    column->addWidget(check);
}

void SaveImportModal::import_file(const QString& path)
{
    QFile file(path);
    // The size is compared before anything is read, so an oversized file is never loaded into
    // memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > SaveCode::MAX_SAVE_BYTES) {
        forget_save();
        show_problem(ui_.text("modal_import_file_unreadable"));
        return;
    }
    const SaveCode::Result result = save_of_text(QString::fromUtf8(file.readAll()));
    if (result.save)
        show_save(*result.save);
    else
        show_problem(ui_.text(SaveCode::problem_text_key(result.problem)));
}

void SaveImportModal::check_code()
{
    // In backup mode there is no field and so nothing to check.
    if (!field_)
        return;
    // Only codes are taken here; a save's plain JSON is accepted from a file alone, through
    // save_of_text().
    const SaveCode::Result result = SaveCode::decode(field_->text());
    if (result.save)
        show_save(*result.save);
    else
        show_problem(ui_.text(SaveCode::problem_text_key(result.problem)));
}

void SaveImportModal::show_save(const QJsonObject& save)
{
    // Clears the old preview first, or the new one would be added beneath it. `save` must not
    // refer to the content of save_, which is emptied here before the copy is made.
    forget_save();
    save_ = save;
    message_->hide();
    preview_column_->addWidget(
        paragraph(ui_.text("modal_save_preview_heading"), STYLE.hint_font, ui_.color(Palette::Text), true));
    // For a code or a file kept_unix_ is empty, and the panel leaves out the line with the time.
    preview_column_->addWidget(SavePreview::make_panel(ui_, SaveSummary::of(save), kept_unix_));
    preview_column_->addWidget(
        paragraph(ui_.text("modal_save_replace_note"), STYLE.note_font, ui_.color(Palette::TextMuted)));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(STYLE.button_gap);
    UiButton* cancel = wide_button(ui_.text("modal_save_cancel"), ui_.color(Palette::SurfaceAlt),
                                   ui_.color(Palette::Text), STYLE.button_font);
    cancel->setObjectName(QStringLiteral("save_import_cancel"));
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        ui_.play(QStringLiteral("click"));
        close();
    });
    UiButton* confirm = wide_button(ui_.text("modal_save_load"), ui_.color(Palette::AccentGreen), Qt::white,
                                    STYLE.button_font);
    confirm->setObjectName(QStringLiteral("save_import_load"));
    connect(confirm, &QAbstractButton::clicked, this, &SaveImportModal::load);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(confirm, 1);
    preview_column_->addLayout(buttons);
    preview_->show();
    // Comes last, when the preview has its full height.
    fit();
}

void SaveImportModal::show_problem(const QString& message)
{
    // A refusal also takes away an earlier preview and its load button, so an accepted save cannot
    // be loaded under a message about another one.
    forget_save();
    message_->setText(message);
    message_->show();
    fit();
}

void SaveImportModal::forget_save()
{
    // Runs at every edit of the field; with nothing previewed it returns before any clearing or
    // refitting.
    if (!save_)
        return;
    save_.reset();
    preview_->hide();
    // Only the content goes. preview_ and its column stay for the next show_save().
    UIHelpers::clear_children(preview_);
    fit();
}

void SaveImportModal::load()
{
    GameState* game = ui_.game;
    if (!save_ || !game)
        return;
    // When the game refuses, the dialog stays open with the reason and the candidate is dropped,
    // so it has to be read again before another try.
    if (!game->replace_save(*save_)) {
        ui_.play(QStringLiteral("error"));
        show_problem(ui_.text("modal_save_backup_failed"));
        return;
    }
    ui_.play(QStringLiteral("coin"));
    close();
}
