#pragma once

#include <QColor>

// Lightening and darkening used for button states and shaded parts of drawn widgets. Both work on
// red, green and blue as fractions 0..1 and leave alpha unchanged.

// Each channel moved the fraction k of the way towards full: c + (1 − c)·k.
QColor lightened(const QColor& c, double k);

// Each channel multiplied by (1 − k).
QColor darkened(const QColor& c, double k);

// The same colour at the given opacity 0..1.
QColor with_alpha(const QColor& c, double alpha);
