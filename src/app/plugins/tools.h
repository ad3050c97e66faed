#pragma once
// Small program-wide helpers: the hex formatter every console frame rests on, text tests
// and splitting, URL encoding, number formatting, the audio-mixing set-up and a file copy.
// They keep no state and may be called from anywhere on the event thread; the ports they
// take are borrowed for the call only.

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ports/Audio.h"
#include "engine/ports/Files.h"
#include "engine/ports/Log.h"

namespace pacelink::plugins {

// Upper-case hex digits of the value, padded on the left to an even count of at least two.
// Nothing, zero and negative values all give "00"; there is no upper bound on the width.
std::string int2hex(std::optional<long long> value);

// Prefix test that ignores ASCII letter case.
bool starts(std::string_view text, std::string_view prefix);
// Suffix test with letter case significant; an empty suffix always matches.
bool ends(std::string_view text, std::string_view suffix);

// Appends to `list` every piece of `text` between occurrences of `separator`, including a
// trailing empty piece, and returns it. An empty text gives one empty piece. An empty
// separator never matches, so the whole text becomes one piece.
std::vector<std::string> split(std::string_view text, std::string_view separator,
                               std::vector<std::string> list = {});

// Form encoding: line feeds become CR LF, every byte other than an ASCII letter, digit or
// space becomes "%XX", and spaces become "+".
std::string urlEncode(std::string_view text);
// The same for a text that may be missing; nothing stays nothing.
template <std::same_as<std::optional<std::string>> Optional>
std::optional<std::string> urlEncode(const Optional& text) {
    if (!text) return std::nullopt;
    return urlEncode(std::string_view(*text));
}

// A height as feet "." inches for display: 67 gives "5.7", 70 gives "5.10". Not a decimal.
std::string inchToFtIn(int inches);

// Lets the app's sounds play over other apps' music where the platform allows the choice.
void keepPlayingAudio(ports::Audio& audio, ports::Log& log);

enum class Overwrite { Keep, Replace };

enum class CopyStatus {
    SourceMissing,  // the source could not be resolved or read: "nothing"
    Exists,         // the destination exists and was kept: status 1
    Failed,         // the destination could not be written: "false"
    Copied,         // status 2
};

// Copies a file byte for byte. A source directory of nothing means the resource directory.
// Reading happens while the source is checked, so a read failure reports SourceMissing
// with "File error: ..." in the log; a failed write is logged the same way.
CopyStatus copyFile(ports::Files& files, ports::Log& log, const std::string& srcName,
                    std::optional<ports::BaseDir> srcBase, const std::string& dstName, ports::BaseDir dstBase,
                    Overwrite overwrite);

// The shortest text of a number with at most 14 significant digits: 5 gives "5", 8.5 gives
// "8.5", 1/3 gives "0.33333333333333", -0 gives "0". Magnitudes from 1e-20 up to below
// 1e21 are written without an exponent; beyond, the exponent form "1e+21" is used.
std::string numberToText(double value);

// "Nearest" everywhere in the app: halves go up, so -2.5 gives -2 and 2.5 gives 3.
double halvesUp(double value);
// The value taken to `decimals` places with halves going up: 1.25 to one place gives 1.3.
double roundToDecimals(double value, int decimals);

// The number a whole text spells, blanks around it allowed; nothing for any other text,
// for an infinity and for a value beyond a double's range.
std::optional<double> parseNumber(std::string_view text);

// The text with the value of every query or form key named password, key, ak, sk, token
// or signature (any letter case) replaced by "***", and the password of every address that
// carries one before its host ("https://user:pass@host/"), so that it may be logged.
std::string maskSecrets(std::string_view text);

}  // namespace pacelink::plugins
