#pragma once

#include "ui/screens/modals/ModalContent.h"

class QGridLayout;

// How the shop has grown: the lifetime numbers, the takings of the last days as columns, the net
// rate of the last hours as a line, where the income came from, the events met and how they were
// answered, and the golden apples earned and spent. It shows the history as it was when opened.
class StatisticsModal : public ModalContent {
    Q_OBJECT

public:
    using ModalContent::ModalContent;

    void build(QVBoxLayout* column) override;

private:
    void build_summary(QVBoxLayout* column);
    void build_days(QVBoxLayout* column);
    void build_rate(QVBoxLayout* column);
    void build_sources(QVBoxLayout* column);
    void build_events(QVBoxLayout* column);
    void build_apples(QVBoxLayout* column);
    // A card of the dialog with its heading; its column is returned.
    QVBoxLayout* section(QVBoxLayout* column, const char* title_key, const QString& object_name);
    // A caption over a bold value, in a cell of `grid`.
    void add_tile(QGridLayout* grid, int index, const char* caption_key, const QString& value,
                  const QString& object_name);
    // A name and an amount over a bar of its share of `total`.
    void add_share(QVBoxLayout* column, const QString& name, double amount, double total);
};
