#pragma once

#include <QWidget>

// The splash's own awning (`_BootAwning`): flat stripes from the left edge, as many as cover the
// width, each with a disc on its lower edge for the scalloped hem. Fixed colours; ignores the theme
// and pointer input.
class BootAwning : public QWidget {
    Q_OBJECT

public:
    explicit BootAwning(QWidget* parent = nullptr);

    // Stripes needed to cover the current width (the last one may be cut at the right edge).
    int stripe_count() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
