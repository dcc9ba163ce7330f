#pragma once

#include <QPoint>
#include <QWidget>

// What a burst carries to the header: coins fly to the cash, golden apples to the apple pill.
enum class BurstKind { Coins, Apples };

// Where a burst leaves a pressed control, in global coordinates. Read it before the action: the
// refresh that follows may rebuild the control or take it out of the screen.
inline QPoint burst_origin(const QWidget* control)
{
    return control ? control->mapToGlobal(control->rect().center()) : QPoint();
}
