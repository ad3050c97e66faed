#pragma once
// The deployment settings of the desktop app: the cloud service's base address, the map
// services' hosts and keys, the Bluetooth console's UUIDs and the console transport. They
// are read from `pacelink.ini` in the config directory ($XDG_CONFIG_HOME/pacelink, else
// ~/.config/pacelink), or from the file named by --config, and each command-line flag
// overrides its key. The source holds no key and no password; a deployment puts them in
// the file.
//
// The file, one group per area:
//
//   [cloud]
//   site=https://example.com/wex/
//   [maps]
//   scheme=https
//   googleHost=maps.googleapis.com
//   googleKey=...
//   baiduHost=api.map.baidu.com
//   baiduKey=...
//   [bluetooth]
//   service=FFF0
//   notify=FFF1
//   write=FFF2
//   [console]
//   transport=tcp://127.0.0.1:7070
//
// A value that does not make sense is left at its default and described in `problems`,
// one line each for the log; `describe` gives a summary for the log with every key masked.
// Read once at start-up, on the main thread.

#include <QCommandLineParser>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pacelink::desktop {

enum class ConsoleKind {
    Default,    // the simulated machines in the device list, nothing more
    None,       // no console
    Simulated,  // a simulated console of `simulatedKind`
    Tcp,        // a console served over TCP, such as pacelink-sim
};

struct ConsoleTransport {
    ConsoleKind kind = ConsoleKind::Default;
    std::string simulatedKind;  // as written, such as "treadmill"
    std::string host;
    int port = 0;
};

// "none", "sim:KIND" or "tcp://HOST:PORT"; an empty text is the default.
std::optional<ConsoleTransport> parseConsoleTransport(std::string_view text);

struct DesktopSettings {
    std::string site;
    std::string mapScheme = "https";  // "http" only for a stand-in: the keys are in the addresses
    std::string googleHost = "maps.googleapis.com";
    std::string googleKey;
    std::string baiduHost = "api.map.baidu.com";
    std::string baiduKey;
    // Empty: probe the known serial-like services and pick characteristics by properties.
    // Otherwise canonical UUID text (see canonicalUuid), whatever form the user wrote.
    std::string bluetoothService;
    std::string bluetoothNotify;
    std::string bluetoothWrite;
    ConsoleTransport console;

    std::string sourceFile;             // the settings file that was looked for
    std::vector<std::string> problems;  // values that were not taken, for the log

    // One line for the log; keys are shown only as set or not set.
    std::string describe() const;
};

// The file read when --config is not given.
QString defaultSettingsPath();
// Adds the settings' flags, with their help texts, to the executable's parser.
void addSettingsOptions(QCommandLineParser& parser);
// Reads the file, then applies the flags that `parser` has parsed.
DesktopSettings readDesktopSettings(const QCommandLineParser& parser);

// A flag that the command line got wrong: the option, its value as it may be shown (an
// address without its password), and what the option wants instead.
struct FlagProblem {
    std::string option;
    std::string value;
    std::string wanted;
};
// The first flag whose value cannot be taken, or a --config file that does not exist. A
// wrong flag ends the program at once, where a wrong value in the file is only logged:
// the user who typed it is there to read the error.
std::optional<FlagProblem> checkFlags(const QCommandLineParser& parser);

}  // namespace pacelink::desktop
