#pragma once

#include "ui/kit/UiServices.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

class LuckyWheelCanvas;
class QJsonObject;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class RoundedPanel;
class ShopDiorama;
class UiButton;
class UiLabel;
class UiProgressBar;

// The modal layer over the main screen: one dialog at a time, a card centred over a darkened
// backdrop, chosen by id ("welcome", "offline", "gift", "wheel", "album", "festival", "settings",
// "visit_shop") and filled from a payload. The host itself is the backdrop: it covers its parent,
// paints the dim colour and takes the taps outside the card.
class Modals : public QWidget {
    Q_OBJECT

public:
    explicit Modals(const UiServices& ui, QWidget* parent = nullptr);
    ~Modals() override;

    // Replaces any modal on screen; every opening builds the modal anew from the current state.
    void open_modal(const QString& modal_id, const QVariantMap& payload = {});
    // Refused while the wheel spins.
    void close_modal();
    // Also while the screen itself is not on show yet, as when prepared behind the splash.
    bool is_open() const { return !active_id_.isEmpty() && !isHidden(); }

    const QString& active_id() const { return active_id_; }
    const QVariantMap& payload() const { return payload_; }
    bool is_wheel_spinning() const { return wheel_spinning_; }

    // Per-frame work (the wheel's spin); the frame driver calls it.
    void process_frame(double delta);

signals:
    void modal_closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    using Builder = void (Modals::*)(QVBoxLayout* column);

    // One row per modal id: its builder and whether its height is fixed so that long content scrolls.
    struct ModalDef {
        const char* id;
        Builder build;
        bool fixed_height;
    };
    static const QList<ModalDef>& MODAL_TABLE();
    static const ModalDef* find_modal(const QString& modal_id);

    // The wheel's spin, advanced by process_frame.
    struct WheelSpin {
        double elapsed = 0;
        double target = 0;
        QString prize_label;
    };

    void remove_modal();
    void fit_modal();
    bool backdrop_closes() const;

    // Elements shared by the builders.
    void add_banner(QVBoxLayout* column, const QString& title, const QColor& bg, bool closable);

    // Builders of the reward and information modals (ModalsRewards.cpp).
    void build_welcome(QVBoxLayout* column);
    void build_offline(QVBoxLayout* column);
    void build_gift(QVBoxLayout* column);
    void build_wheel(QVBoxLayout* column);
    void build_album(QVBoxLayout* column);
    void build_festival(QVBoxLayout* column);

    void start_wheel_spin();
    void advance_wheel_spin(double delta);

    // The settings modal (ModalsSettings.cpp) and its live updates from the updater.
    void build_settings(QVBoxLayout* column);
    void subscribe_settings();
    void on_ota_status(const QString& status_text, double progress);
    void on_ota_ready(const QString& new_version);
    void on_apk_available(const QString& latest_version, const QString& apk_url);
    void forget_settings_elements();

    // The visit modal (ModalsVisit.cpp) and its live updates from the online client.
    void build_visit(QVBoxLayout* column);
    void subscribe_visit();
    void on_shop_visited(const QJsonObject& shop_data);
    void forget_visit_elements();

    QString active_id_;
    QVariantMap payload_;
    QScrollArea* scroll_ = nullptr;
    RoundedPanel* card_ = nullptr;
    bool fixed_height_ = false;

    // Elements that outlive their builder (the spin updates them); they go with the modal.
    QPointer<LuckyWheelCanvas> wheel_;
    QPointer<UiLabel> wheel_result_;
    QPointer<UiButton> wheel_button_;
    bool wheel_spinning_ = false;
    WheelSpin spin_;

    // The settings modal's elements that the updater's notifications change; cleared whenever that
    // modal closes or another opening replaces it, so a late notification changes nothing.
    QPointer<UiLabel> ota_status_;
    QPointer<UiProgressBar> ota_bar_;
    QPointer<UiButton> ota_reload_;
    QPointer<UiButton> ota_apk_;

    // The visit modal's elements that the visited shop's record fills in, and whose shop it is;
    // cleared like the settings elements, so a record that arrives late changes nothing.
    QPointer<ShopDiorama> visit_diorama_;
    QPointer<UiLabel> visit_info_;
    QPointer<UiButton> visit_gift_;
    qint64 visit_player_id_ = 0;
    bool visit_gift_sent_ = false; // one tea per opening, whatever a later record allows
    const UiServices ui_;
};
