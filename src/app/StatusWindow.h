#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

// The game's window until the real screens arrive: a portrait card view of the shop's vital numbers
// (name, title, cash, net rate, day, weather and season). It keeps nothing of the game: every paint
// reads the services afresh, and every state change asks for a paint.
class StatusWindow : public QWidget {
    Q_OBJECT

public:
    struct Style {
        int margin = 20;
        int max_card_width = 400;
        int card_radius = 18;
        int card_padding = 20;
        int card_spacing = 14;
        qreal stack_lift = 0.3; // share of the free height above the cards
        int awning_height = 58;
        int awning_stripe_width = 30;
        int shop_name_px = 27;
        int title_px = 15;
        int label_px = 12;
        int cash_px = 40;
        int min_cash_px = 20;
        int rate_px = 17;
        int chip_px = 15;
        int chip_height = 52;
        QColor background = QColor(0xE8EFE2);
        QColor surface = QColor(0xFFFFFF);
        QColor surface_alt = QColor(0xF4F7F0);
        QColor header = QColor(0x1C573A);
        QColor header_sub = QColor(0x256B49);
        QColor on_header = QColor(0xFFFFFF);
        QColor text = QColor(0x1A2B22);
        QColor text_muted = QColor(0x5A6D62);
        QColor accent_gold = QColor(0xF2C94C);
        QColor accent_green = QColor(0x1E8E5A);
        QColor accent_coral = QColor(0xD94E34);
        QColor border = QColor(0xD4DFCC);
        QColor shadow = QColor(0, 0, 0, 28);
        QColor awning_a = QColor(0x1C573A);
        QColor awning_b = QColor(0xFFFFFF);
    };

    explicit StatusWindow(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paint_awning(QPainter& p) const;
    void paint_card(QPainter& p, const QRectF& rect, const QColor& fill) const;

    Style style_;
};
