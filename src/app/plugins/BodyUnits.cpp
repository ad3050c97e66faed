#include "app/plugins/BodyUnits.h"

#include <limits>

#include "app/config.h"
#include "app/plugins/tools.h"

namespace pacelink::plugins {

namespace {

constexpr double kCmPerInch = 2.54;

}  // namespace

// A measure read from the cloud service may be any number; one beyond what an int holds is
// kept at the int's limit rather than overflowing.
int nearestWhole(double value) {
    const double rounded = halvesUp(value);
    if (!(rounded > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (!(rounded < std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(rounded);
}

int inchesFromCm(double cm) { return nearestWhole(cm * app::kCmToInch); }

int cmFromInches(double inches) { return nearestWhole(inches * kCmPerInch); }

int poundsFromKg(double kg) { return nearestWhole(kg * app::kKgToLbs); }

int kgFromPounds(double pounds) { return nearestWhole(pounds / app::kKgToLbs); }

}  // namespace pacelink::plugins
