#include "app/plugins/tools.h"

#include <array>
#include <charconv>
#include <cmath>

#include "engine/link/Hex.h"

namespace pacelink::plugins {

namespace {

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

// Beyond these magnitudes a plain decimal would be a long run of zeros, so the exponent
// form reads better.
constexpr int kLargestPlainExponent = 20;
constexpr int kSmallestPlainExponent = -20;
constexpr int kSignificantDigits = 14;

constexpr std::array<std::string_view, 6> kSecretKeys = {"password", "key", "ak", "sk", "token", "signature"};

bool isSecretKey(std::string_view key) {
    for (std::string_view secret : kSecretKeys) {
        if (equalsIgnoringCase(key, secret)) return true;
    }
    return false;
}

// Where a key may begin in a URL, a form body or a log line that embeds them.
bool isKeyBoundary(char c) {
    return c == '?' || c == '&' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' ||
           c == '\'' || c == ',';
}

bool isKeyChar(char c) {
    return isAsciiAlnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

bool endsValue(char c) {
    return c == '&' || c == '#' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' ||
           c == '\'';
}

// Where the host part of an address ends: its path, query or fragment, or the text around.
bool endsAuthority(char c) {
    return c == '/' || c == '?' || c == '#' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' ||
           c == '\'' || c == '<' || c == '>';
}

// Masks the password of every "scheme://user:password@host" in the text; the user name
// stays, so that a log still tells which account was used.
std::string maskUserPasswords(std::string text) {
    constexpr std::string_view kSchemeEnd = "://";
    for (std::size_t at = text.find(kSchemeEnd); at != std::string::npos; at = text.find(kSchemeEnd, at)) {
        const std::size_t start = at + kSchemeEnd.size();
        std::size_t end = start;
        while (end < text.size() && !endsAuthority(text[end])) ++end;
        // The user part ends at the last "@" of the host part, since a password may hold one.
        const std::string_view authority = std::string_view(text).substr(start, end - start);
        const std::size_t userEnd = authority.rfind('@');
        const std::size_t colon = authority.find(':');
        if (userEnd != std::string_view::npos && colon < userEnd) {
            text.replace(start + colon + 1, userEnd - colon - 1, "***");
            end = start + colon + 1 + 3 + (authority.size() - userEnd);
        }
        at = end;
    }
    return text;
}

}  // namespace

std::string int2hex(std::optional<long long> value) {
    if (!value || *value <= 0) return "00";
    std::string digits;
    for (long long rest = *value; rest > 0; rest /= 16) {
        digits.insert(digits.begin(), link::hexDigit(static_cast<unsigned>(rest % 16)));
    }
    if (digits.size() % 2 != 0) digits.insert(digits.begin(), '0');
    return digits;
}

bool starts(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool ends(std::string_view text, std::string_view suffix) {
    return text.ends_with(suffix);
}

std::vector<std::string> split(std::string_view text, std::string_view separator,
                               std::vector<std::string> list) {
    if (separator.empty()) {
        list.emplace_back(text);
        return list;
    }
    std::size_t from = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, from)) {
        list.emplace_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    list.emplace_back(text.substr(from));
    return list;
}

std::string urlEncode(std::string_view text) {
    std::string encoded;
    encoded.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            encoded += "%0D%0A";
        } else if (c == ' ') {
            encoded += '+';
        } else if (isAsciiAlnum(byte)) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += link::hexDigit(byte >> 4);
            encoded += link::hexDigit(byte);
        }
    }
    return encoded;
}

std::string inchToFtIn(int inches) {
    const int feet = inches / 12;
    const int rest = inches - 12 * feet;
    return std::to_string(feet) + "." + std::to_string(rest);
}

void keepPlayingAudio(ports::Audio& audio, ports::Log& log) {
    if (!audio.supportsSessionProperty()) return;
    log.write("supportsSessionProperty is true");
    audio.setAmbientMix();
}

CopyStatus copyFile(ports::Files& files, ports::Log& log, const std::string& srcName,
                    std::optional<ports::BaseDir> srcBase, const std::string& dstName, ports::BaseDir dstBase,
                    Overwrite overwrite) {
    const std::optional<std::string> source = files.path(srcName, srcBase.value_or(ports::BaseDir::Resource));
    if (!source) {
        log.write("File error: " + srcName + ": no such path");
        return CopyStatus::SourceMissing;
    }
    const ports::FileRead content = files.read(*source);
    if (!content.ok) {
        log.write("File error: " + content.error);
        return CopyStatus::SourceMissing;
    }
    log.write("File found: " + srcName);

    const std::optional<std::string> destination = files.path(dstName, dstBase);
    if (!destination) {
        log.write("File error: " + dstName + ": no such path");
        return CopyStatus::Failed;
    }
    if (overwrite == Overwrite::Keep && files.exists(*destination)) return CopyStatus::Exists;

    const ports::FileStatus written = files.write(*destination, content.data);
    if (!written.ok) {
        log.write("File error: " + written.error);
        return CopyStatus::Failed;
    }
    return CopyStatus::Copied;
}

std::string numberToText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    if (value == 0) return "0";

    // "d.ddddddddddddde+XX": the first 14 significant digits, correctly rounded. The
    // buffers hold the longest such text (a sign, 14 digits, a point and "e-308").
    std::array<char, 32> scientific{};
    const auto written = std::to_chars(scientific.data(), scientific.data() + scientific.size(), value,
                                       std::chars_format::scientific, kSignificantDigits - 1);
    const std::string_view text(scientific.data(), static_cast<std::size_t>(written.ptr - scientific.data()));
    const bool negative = text.front() == '-';
    const std::string_view magnitude = negative ? text.substr(1) : text;
    const std::size_t e = magnitude.find('e');
    std::string digits;
    for (const char c : magnitude.substr(0, e)) {
        if (c != '.') digits += c;
    }
    int exponent = 0;
    const std::string_view exponentText = magnitude.substr(e + 1);
    // from_chars takes no leading plus sign, and to_chars always writes one for e+XX.
    std::from_chars(exponentText.data() + (exponentText.front() == '+' ? 1 : 0),
                    exponentText.data() + exponentText.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    if (exponent > kLargestPlainExponent || exponent < kSmallestPlainExponent) {
        std::array<char, 32> general{};
        const auto end = std::to_chars(general.data(), general.data() + general.size(), value,
                                       std::chars_format::general, kSignificantDigits);
        return std::string(general.data(), end.ptr);
    }

    std::string result = negative ? "-" : "";
    result.reserve(digits.size() + 24);
    if (exponent >= 0) {
        const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= integerDigits) {
            result.append(digits).append(integerDigits - digits.size(), '0');
        } else {
            result.append(digits, 0, integerDigits).append(".").append(digits, integerDigits);
        }
    } else {
        result.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
    }
    return result;
}

double halvesUp(double value) {
    return std::floor(value + 0.5);
}

double roundToDecimals(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return halvesUp(value * scale) / scale;
}

std::optional<double> parseNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string maskSecrets(std::string_view text) {
    std::string masked;
    masked.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const bool atBoundary = i == 0 || isKeyBoundary(text[i - 1]);
        if (atBoundary && isKeyChar(text[i])) {
            std::size_t keyEnd = i;
            while (keyEnd < text.size() && isKeyChar(text[keyEnd])) ++keyEnd;
            if (keyEnd < text.size() && text[keyEnd] == '=' && isSecretKey(text.substr(i, keyEnd - i))) {
                masked.append(text.substr(i, keyEnd + 1 - i));
                masked += "***";
                i = keyEnd + 1;
                while (i < text.size() && !endsValue(text[i])) ++i;
                continue;
            }
            masked.append(text.substr(i, keyEnd - i));
            i = keyEnd;
            continue;
        }
        masked += text[i];
        ++i;
    }
    return maskUserPasswords(std::move(masked));
}

}  // namespace pacelink::plugins
