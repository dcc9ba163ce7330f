/*
 * Shows the cached chat under a writing field and passes typed messages to the online manager.
 * render() may run again and again on the same body: it adds the field once, then matches the
 * message cards to the cache. Around a rebuild the order matters: forget() has to run while the
 * old field still exists, then render() makes the new one, and joined() puts the draft and the
 * focus back.
 */
#include "ui/screens/hall/HallChat.h"

#include "core/OnlineManager.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"
#include "ui/kit/UiTextField.h"
#include "ui/screens/HalRules.h"
#include "ui/screens/hall/HallParts.h"

#include <QBoxLayout>
#include <QJsonArray>
#include <QLineEdit>

namespace {

using HallParts::CARD;

struct ChatStyle {
    int chat_gap = 3;
    int sender_font = 12;
    int chat_max_length = 200;
};
const ChatStyle STYLE;

} // namespace

void HallChat::render(QVBoxLayout* body)
{
    // The pointer doubles as the sign that the input row exists. Without this test each render
    // would add a second field and lose track of the one being typed in.
    if (!chat_field_)
        body->addWidget(make_chat_input());

    const OnlineManager* online = ui_.online;
    const QJsonArray messages = online ? online->cached_chat : QJsonArray();
    // The cache is oldest first; the newest message goes on top.
    QList<QJsonObject> records;
    QList<qint64> keys;
    // Walks backwards and skips entries that are not objects, adding to both lists together so
    // that one index fits both: a cache of [a, 7, b] gives b, a.
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        if (messages.at(i).isObject()) {
            records.append(messages.at(i).toObject());
            keys.append(HalRules::whole(records.last().value(QLatin1String("id"))));
        }
    }
    HallParts::sync_rows(
        body, chat_rows_, keys, [this] { return make_chat_row(); },
        [&](ChatRow& row, qsizetype i) { fill_chat_row(row, records[i]); });
    // Decided by the usable records, not by the raw cache, so a cache with nothing but malformed
    // entries also counts as empty.
    HallParts::show_empty_card(ui_, body, empty_card_, records.isEmpty() ? "hal_chat_empty" : nullptr);
}

void HallChat::forget()
{
    // A message being written survives a rebuild of the chat (a language or theme change), and the field keeps the
    // keyboard (joined).
    draft_ = chat_field_ ? chat_field_->text() : QString();
    // Read before the pointer is cleared below; with no field there is neither a draft nor a focus
    // to restore.
    typing_ = chat_field_ && chat_field_->line_edit()->hasFocus();
    chat_field_ = nullptr;
    empty_card_ = nullptr;
    // The rows hold plain pointers, which do not turn null when their widgets are deleted, so they
    // must be dropped before the next render.
    chat_rows_.clear();
}

void HallChat::joined()
{
    // Only a field inside the window can take the keyboard, so the draft comes back once the body has joined it.
    if (!chat_field_)
        return;
    chat_field_->set_text(draft_);
    if (typing_)
        chat_field_->line_edit()->setFocus();
}

QWidget* HallChat::make_chat_input()
{
    auto* input = new QWidget;
    input->setObjectName(QStringLiteral("chat_input"));
    auto* row = new QHBoxLayout(input);
    // In line with the cards' bodies below, whose shadows take the same room at the sides.
    row->setContentsMargins(CARD.side_room, 0, CARD.side_room, 0);
    row->setSpacing(CARD.form_gap);
    chat_field_ = new UiTextField(ui_, ui_.text("hal_chat_placeholder"));
    chat_field_->setObjectName(QStringLiteral("chat_field"));
    chat_field_->setFixedHeight(CARD.field_height);
    // QLineEdit applies the limit to pasted and restored text as well as to typing.
    chat_field_->line_edit()->setMaxLength(STYLE.chat_max_length);
    row->addWidget(chat_field_, 1);
    UiButton* send = UIHelpers::make_button(ui_, ui_.text("action_send"), ui_.color(Palette::AccentGreen), Qt::white,
                                            CARD.name_font - 1);
    send->setFixedHeight(CARD.field_height);
    send->setObjectName(QStringLiteral("chat_send"));
    connect(send, &QAbstractButton::clicked, this, &HallChat::send_chat_input);
    connect(chat_field_->line_edit(), &QLineEdit::returnPressed, this, &HallChat::send_chat_input);
    row->addWidget(send, 0, Qt::AlignVCenter);
    return input;
}

void HallChat::send_chat_input()
{
    if (!chat_field_)
        return;
    // Only the ends are trimmed: "  hi " is sent as "hi", and a field of spaces sends nothing and
    // is left as it is.
    const QString text = chat_field_->text().trimmed();
    if (text.isEmpty())
        return;
    chat_field_->set_text(QString());
    if (OnlineManager* online = ui_.online)
        online->send_chat(text);
}

// Builds the card with empty labels; the text, the name and the final colours come from
// fill_chat_row(), which also serves cards that are reused.
HallChat::ChatRow HallChat::make_chat_row()
{
    ChatRow row;
    row.panel = HallParts::card(ui_);
    QVBoxLayout* column = row.panel->make_column(STYLE.chat_gap);
    row.sender = HallParts::elided(QString(), STYLE.sender_font, ui_.color(Palette::AccentGreen), true);
    row.sender->setObjectName(QStringLiteral("sender"));
    column->addWidget(row.sender);
    row.message = UIHelpers::make_label(QString(), CARD.body_font, ui_.color(Palette::Text));
    row.message->setObjectName(QStringLiteral("message"));
    row.message->setWordWrap(true);
    column->addWidget(row.message);
    return row;
}

// A reused card may have shown the other kind of message before, so whatever depends on the kind
// is set both ways, never only for system messages.
void HallChat::fill_chat_row(ChatRow& row, const QJsonObject& record)
{
    const HalRules::ChatLine line = HalRules::read_chat(record);
    row.id = HalRules::whole(record.value(QLatin1String("id")));
    PanelLook look = row.panel->look();
    const QColor fill = ui_.color(line.system ? Palette::SurfaceAlt : Palette::Surface);
    // The look is applied only when the fill differs, so an unchanged card is not restyled on each
    // fresh cache.
    if (look.fill != fill) {
        look.fill = fill;
        row.panel->set_look(look);
    }
    row.panel->setObjectName(line.system ? QStringLiteral("chat_system") : QStringLiteral("chat_message"));
    row.sender->setText(line.sender);
    row.sender->set_color(ui_.color(line.system ? Palette::AccentGold : Palette::AccentGreen));
    row.message->setText(HalRules::breakable(line.message));
}
