#pragma once
// The countdown's start sound, "start.wav": a short tone, generated rather than recorded so
// that the build makes every resource itself.

#include <QString>

namespace pacelink::artwork {

void writeStartSound(const QString& out);

}  // namespace pacelink::artwork
