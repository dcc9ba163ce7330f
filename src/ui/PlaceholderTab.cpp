/*
 * Hands the parent to TabScreen and fixes has_refresh_sub's answer at construction.
 */
#include "ui/PlaceholderTab.h"

PlaceholderTab::PlaceholderTab(bool has_sub_view, QWidget* parent) : TabScreen(parent), has_sub_view_(has_sub_view) {}
