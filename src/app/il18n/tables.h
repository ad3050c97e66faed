#pragma once
// The twelve string tables. Each maps the same keys, in the same order, to the texts of one
// language; the English table is the reference that the others follow. The tables are
// constant data with static storage, so a table handed out stays valid for the whole run
// and may be read from anywhere.

#include <span>
#include <string_view>

namespace pacelink::il18n {

struct Entry {
    std::string_view key;
    std::string_view text;
};

using StringTable = std::span<const Entry>;

StringTable en();
StringTable ar();
StringTable de();
StringTable es();
StringTable fr();
StringTable it();
StringTable ja();
StringTable ko();
StringTable pt();
StringTable ru();
StringTable zh_CN();
StringTable zh_TW();

struct Language {
    std::string_view code;
    StringTable (*table)();
};

// English first: it is the table used when the phone's locale matches no other.
inline constexpr Language kLanguages[] = {
    {"en", &en}, {"ar", &ar}, {"de", &de}, {"es", &es}, {"fr", &fr},       {"it", &it},
    {"ja", &ja}, {"ko", &ko}, {"pt", &pt}, {"ru", &ru}, {"zh_CN", &zh_CN}, {"zh_TW", &zh_TW},
};

}  // namespace pacelink::il18n
