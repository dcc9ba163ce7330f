#pragma once

#include "ui/TabScreen.h"

// An empty tab screen standing in for a tab whose real screen is not built yet. It shows nothing
// and answers the contract: the refreshes have nothing to update, and the hall's slot offers a
// sub-view refresh like the real hall does, so the shell's hall path runs as it will later.
class PlaceholderTab : public TabScreen {
    Q_OBJECT

public:
    explicit PlaceholderTab(bool has_sub_view = false, QWidget* parent = nullptr);

    bool has_refresh_sub() const override { return has_sub_view_; }

private:
    bool has_sub_view_;
};
