#pragma once

#include "ui/kit/UiServices.h"
#include "ui/screens/BurstKind.h"
#include "ui/screens/modals/ModalId.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class ModalContent;
class QScrollArea;
class RoundedPanel;

// The modal layer over the main screen: one dialog at a time, a card centred over a darkened
// backdrop, chosen by id and filled from a payload. The host itself is the backdrop: it covers its
// parent, paints the dim colour and takes the taps outside the card. While a dialog is up, Escape
// and the back key belong to it wherever the focus is.
class Modals : public QWidget {
    Q_OBJECT

public:
    explicit Modals(const UiServices& ui, QWidget* parent = nullptr);
    ~Modals() override;

    // Replaces any modal on screen; every opening builds the modal anew from the current state.
    void open_modal(ModalId modal_id, const QVariantMap& payload = {});
    // The same by the modal's text id, for callers that speak text; a text that names no modal
    // opens an empty card.
    void open_modal(const QString& modal_id, const QVariantMap& payload = {});
    // Refused while the dialog holds itself open (the wheel while it spins).
    void close_modal();
    // Also while the screen itself is not on show yet, as when prepared behind the splash.
    bool is_open() const { return scroll_ && !isHidden(); }

    // None while closed, and for an empty card.
    std::optional<ModalId> active_id() const { return active_id_; }
    const QVariantMap& payload() const { return payload_; }

    // Sizes and places the card for its content; a dialog whose content changed size asks again.
    void fit_modal();
    // Per-frame work of the dialog on screen; the frame driver calls it.
    void process_frame(double delta);

signals:
    void modal_closed();
    // A dialog's claim sends coins or apples to the header; `from` in global coordinates.
    void burst_requested(const QPoint& from, BurstKind kind);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    using Factory = ModalContent* (*)(const UiServices& ui, Modals& host, const QVariantMap& payload);

    // One row per modal: the class that makes it and whether its height is fixed so that long
    // content scrolls.
    struct ModalDef {
        ModalId id;
        Factory make;
        bool fixed_height;
    };
    static const QList<ModalDef>& MODAL_TABLE();
    static const ModalDef* find_modal(ModalId modal_id);

    void open(std::optional<ModalId> modal_id, const QVariantMap& payload);
    void remove_modal();
    // The backdrop and the back key: every dialog but the welcome closes from them.
    void close_from_outside();
    bool is_back_key(QObject* watched, QEvent* event) const;

    std::optional<ModalId> active_id_;
    QVariantMap payload_;
    QScrollArea* scroll_ = nullptr;
    RoundedPanel* card_ = nullptr;
    // The dialog on screen, deleted as soon as it closes or another opening replaces it.
    ModalContent* content_ = nullptr;
    bool fixed_height_ = false;
    const UiServices ui_;
};
