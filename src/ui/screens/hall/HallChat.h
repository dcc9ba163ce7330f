#pragma once

#include "ui/screens/hall/HallView.h"

#include <QList>
#include <QPointer>
#include <QString>

class QJsonObject;
class QWidget;
class RoundedPanel;
class UiLabel;
class UiTextField;

// The hall's chat: the field a message is written in, then the messages newest first, the hall's own in gold on the
// alternate surface. Its cards stay across fresh caches and change only what differs; a message being written survives
// a rebuild.
class HallChat : public HallView {
    Q_OBJECT

public:
    using HallView::HallView;

    void render(QVBoxLayout* body) override;
    void forget() override;
    void joined() override;

private:
    // A message's card with the parts a fresh cache changes; `id` is the message it shows.
    struct ChatRow {
        RoundedPanel* panel = nullptr;
        UiLabel* sender = nullptr;
        UiLabel* message = nullptr;
        qint64 id = 0;
    };

    QWidget* make_chat_input();
    void send_chat_input();
    ChatRow make_chat_row();
    void fill_chat_row(ChatRow& row, const QJsonObject& record);

    QPointer<UiTextField> chat_field_;
    QPointer<QWidget> empty_card_;
    QList<ChatRow> chat_rows_;
    // What the field held, and whether it had the keyboard, when its body went.
    QString draft_;
    bool typing_ = false;
};
