#pragma once
// The text of `pacelink-export --list`: one line per record with its id, the local date
// and time it began, its program, its machine, its time and its distance as the history
// screen shows them, and whose it is, under a heading, in columns.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/plugins/database.h"
#include "app/plugins/i18n.h"

namespace pacelink::exportcli {

// The text with every control character shown as "?". What a store holds comes from
// profiles, from the cloud account and from other programs, and must not steer the
// terminal that it is printed on.
std::string printable(std::string text);

std::string recordList(const std::vector<plugins::HistoryRow>& rows,
                       const std::map<std::int64_t, std::string>& nicknames, const plugins::I18n& i18n);

}  // namespace pacelink::exportcli
