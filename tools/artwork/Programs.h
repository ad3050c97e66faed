#pragma once
// The program picker's artwork: one icon per program key under "images/program/icons/",
// the entry frame, the three tabs in their normal and selected looks, and the progress line
// that crosses the profile bars.

#include <QString>

namespace pacelink::artwork {

void drawPrograms(const QString& out);

}  // namespace pacelink::artwork
