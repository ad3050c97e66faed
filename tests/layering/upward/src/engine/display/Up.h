#pragma once
// The engine reaching up into the app and, by a relative path, into the driver.
#include "app/main.h"
#include "../../headless/Driver.h"
