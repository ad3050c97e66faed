#pragma once
// The app reaching up into the simulated console, the desktop and the driver.
#include "sim/SimulatedConsole.h"
#include "desktop/Window.h"
#include "headless/Driver.h"
