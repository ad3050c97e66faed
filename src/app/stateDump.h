#pragma once
// Reads one field of the application state by its name, as JSON, for the scripted driver
// and the scenario tests. Only plain values are readable; hooks and display handles are not.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/config.h"

namespace pacelink::app {

std::optional<nlohmann::json> stateField(const AppState& state, const std::string& name);

}  // namespace pacelink::app
