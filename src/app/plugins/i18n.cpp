#include "app/plugins/i18n.h"

#include <algorithm>
#include <array>

namespace pacelink::plugins {

namespace {

constexpr std::string_view kDefaultCode = "en";

// Chinese is told apart by region, since the two scripts share the language "zh"; any other
// region of Chinese, such as zh_HK, falls back to English.
constexpr std::array<std::string_view, 2> kRegionCodes = {"zh_TW", "zh_CN"};

constexpr std::array<std::string_view, 9> kLanguageCodes = {"ar", "de", "es", "fr", "it",
                                                            "ja", "ko", "pt", "ru"};

constexpr std::size_t kRegionLength = 5;

bool contains(std::span<const std::string_view> codes, std::string_view code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

std::string_view chooseCode(std::string_view localeIdentifier, std::string_view language) {
    if (localeIdentifier.size() >= kRegionLength) {
        const std::string_view region = localeIdentifier.substr(0, kRegionLength);
        if (contains(kRegionCodes, region)) return region;
    }
    if (contains(kLanguageCodes, language)) return language;
    return kDefaultCode;
}

}  // namespace

I18n::I18n(std::string_view localeIdentifier, std::string_view language, ports::Log& log) : log_(log) {
    log_.write("lang:" + std::string(language));
    log_.write("id:" + std::string(localeIdentifier));
    if (localeIdentifier.size() >= kRegionLength) {
        log_.write("lang 5:" + std::string(localeIdentifier.substr(0, kRegionLength)));
    }

    const std::string_view code = chooseCode(localeIdentifier, language);
    i18nPluginName_ = "il18n." + std::string(code);
    for (const il18n::Entry& entry : tableFor(code)) texts_.emplace(entry.key, entry.text);
}

std::string I18n::str(std::string_view key) const {
    if (const auto found = texts_.find(key); found != texts_.end()) return std::string(found->second);
    if (reportedMissing_.find(key) == reportedMissing_.end()) {
        reportedMissing_.emplace(key);
        log_.write("Missing text for key: " + std::string(key));
    }
    return std::string(key);
}

il18n::StringTable I18n::tableFor(std::string_view code) {
    for (const il18n::Language& language : il18n::kLanguages) {
        if (language.code == code) return language.table();
    }
    return {};
}

}  // namespace pacelink::plugins
