#pragma once

#include "ui/kit/UiServices.h"

#include "ui/kit/RoundedPanel.h"

class UiLabel;

// The short message pill of the main screen. A new message replaces the one on screen and restarts
// its time; messages are never queued. It counts down only through advance(), which the owner calls
// once per frame. Ignores pointer input.
class Toast : public RoundedPanel {
    Q_OBJECT

public:
    static constexpr double DURATION = 2.8;

    explicit Toast(const UiServices& ui, QWidget* parent = nullptr);

    void show_message(const QString& text, bool is_error);
    // Hides the toast once its time has run out.
    void advance(double delta);

    double remaining() const { return remaining_; }
    bool is_error() const { return is_error_; }
    UiLabel* label() const { return label_; }

private:
    UiLabel* label_;
    double remaining_ = 0;
    bool is_error_ = false;
    const UiServices ui_;
};
