#pragma once

#include "ui/kit/UiServices.h"
#include "ui/screens/BurstKind.h"
#include "ui/screens/modals/ModalId.h"

#include <QObject>
#include <QVariantMap>

class Modals;
class QVBoxLayout;
class UiButton;
class UiLabel;

// One dialog of the modal host, made for one opening and deleted when it closes or another opening
// replaces it. It fills the host's card column and owns what the dialog keeps while it is shown:
// its elements, its own state and its connections to the game's services, so a notification that
// comes after the close reaches nothing.
class ModalContent : public QObject {
    Q_OBJECT

public:
    ModalContent(const UiServices& ui, Modals& host, const QVariantMap& payload);

    // Fills the card's column; the host calls it once, right after making the dialog.
    virtual void build(QVBoxLayout* column) = 0;
    // Whether a tap on the backdrop or the back key may close it.
    virtual bool closes_from_outside() const { return true; }
    // While true, every close is refused.
    virtual bool holds_open() const { return false; }
    virtual void process_frame(double delta);

protected:
    // The coloured title band, with the "×" that closes the dialog when `closable`.
    void add_banner(QVBoxLayout* column, const QString& title, const QColor& bg, bool closable);
    // A centred, wrapping paragraph.
    static UiLabel* paragraph(const QString& text, int font_size, const QColor& col, bool bold_look = false);
    // A full-width action button.
    UiButton* wide_button(const QString& text, const QColor& bg, const QColor& fg, int font_size) const;
    UiButton* wide_button(const QString& text, const QColor& bg, const QColor& fg) const;

    // Closing and opening end this dialog: an action calls them last and touches nothing of it after.
    void close();
    void open(ModalId id, const QVariantMap& payload = {});
    // Fits the card to content that changed its size.
    void fit();
    // Coins or apples from `control` to the header, after a claim; before a close or an opening.
    void burst(const QWidget* control, BurstKind kind);

    const UiServices ui_;
    const QVariantMap payload_;

private:
    Modals& host_;
};
