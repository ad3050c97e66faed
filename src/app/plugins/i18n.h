#pragma once
// Localisation: the one string table of the run, chosen from the phone's locale when the app
// starts. A change of the phone's language therefore takes effect at the next start. Used on
// the event thread only. The log is borrowed and must outlive this object; the tables are
// static data, so texts stay valid for the whole run.

#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/il18n/tables.h"
#include "engine/ports/Log.h"

namespace pacelink::plugins {

class I18n {
public:
    // `localeIdentifier` is such as "zh_TW", `language` such as "de", both as the phone's
    // preferences report them. Logs both, then picks the table.
    I18n(std::string_view localeIdentifier, std::string_view language, ports::Log& log);

    // A key that the table lacks gives the key itself, so a screen still shows something
    // readable; the first request for each such key is logged, later ones are not, so a
    // screen rebuilt every second does not flood the log.
    std::string str(std::string_view key) const;

    // "il18n." followed by the language code of the chosen table, such as "il18n.zh_TW".
    const std::string& i18nPluginName() const { return i18nPluginName_; }

    // An empty table for a code that names none of the twelve.
    static il18n::StringTable tableFor(std::string_view code);

private:
    ports::Log& log_;
    std::string i18nPluginName_;
    std::unordered_map<std::string_view, std::string_view> texts_;
    mutable std::set<std::string, std::less<>> reportedMissing_;
};

}  // namespace pacelink::plugins
