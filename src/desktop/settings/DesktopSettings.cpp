/*
 * Builds the desktop app's settings by laying an ini file and then command-line flags over the
 * defaults in DesktopSettings. The table kKeys drives the text settings: one row joins a flag, an
 * ini key and the member they fill, and registering, reading, applying and checking are loops over
 * those rows. The console transport goes its own way through parseConsoleTransport. check judges a
 * text and take stores it or notes the problem; checkFlags uses check too, so it refuses the same
 * flags that readDesktopSettings would ignore. addSettingsOptions has to run before the parser
 * parses, since the other functions ask it about these flags.
 */
#include "desktop/settings/DesktopSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>
#include <QVariant>
#include <cctype>
#include <charconv>

#include "desktop/frames/SerialProfile.h"

namespace pacelink::desktop {

namespace {

// One text setting and the places it can come from. `field` is a pointer to member, so a row's
// value is written with settings.*key.field and rows are told apart by comparing it. Only
// std::string members fit; the console transport is a struct and is handled apart.
struct Key {
    const char* flag;       // the command-line option
    const char* iniKey;     // group/key in pacelink.ini
    const char* valueName;  // shown in --help
    const char* help;
    std::string DesktopSettings::*field;
};

// The help texts say where a key is better kept: a flag's value shows in the process list.
const Key kKeys[] = {
    {"site", "cloud/site", "url", "Base address of the cloud account service, ending in \"/\" [cloud/site].",
     &DesktopSettings::site},
    {"map-scheme", "maps/scheme", "scheme",
     "Scheme of the map services' addresses: https, the default, or http for a stand-in on loopback such as "
     "pacelink-map-stub; the keys travel in the addresses [maps/scheme].",
     &DesktopSettings::mapScheme},
    {"google-host", "maps/googleHost", "host",
     "Host of the Google Maps web services, with a port if need be [maps/googleHost].",
     &DesktopSettings::googleHost},
    {"google-key", "maps/googleKey", "key",
     "Google Maps API key [maps/googleKey]; better kept in the settings file.", &DesktopSettings::googleKey},
    {"baidu-host", "maps/baiduHost", "host",
     "Host of the Baidu Maps web services, with a port if need be [maps/baiduHost].",
     &DesktopSettings::baiduHost},
    {"baidu-key", "maps/baiduKey", "key",
     "Baidu Maps access key [maps/baiduKey]; better kept in the settings file.", &DesktopSettings::baiduKey},
    {"bt-service", "bluetooth/service", "uuid",
     "UUID of the console's serial-like GATT service; default: probe FFF0, FFE0, Nordic UART and Microchip "
     "[bluetooth/service].",
     &DesktopSettings::bluetoothService},
    {"bt-notify", "bluetooth/notify", "uuid",
     "UUID of the characteristic the console notifies [bluetooth/notify].",
     &DesktopSettings::bluetoothNotify},
    {"bt-write", "bluetooth/write", "uuid",
     "UUID of the characteristic written to the console [bluetooth/write].",
     &DesktopSettings::bluetoothWrite},
};

// The two options without a row in kKeys: the console's value is not a plain text, and --config
// picks the file rather than a setting.
constexpr const char* kConsoleFlag = "console";
constexpr const char* kConsoleKey = "console/transport";
constexpr const char* kConfigFlag = "config";

std::string lower(std::string_view text) {
    std::string out(text);
    // std::tolower is undefined for negative values other than EOF, and plain char may be signed,
    // so each byte goes through unsigned char first.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// QSettings reads an unquoted value with commas as a list; the settings are single texts.
std::optional<std::string> iniText(const QSettings& ini, const char* key) {
    const QVariant value = ini.value(QLatin1String(key));
    // A missing key gives nullopt and the default stays. A key that is present but empty gives "",
    // which is then judged like any other text.
    if (!value.isValid()) return std::nullopt;
    // A value written a,b arrives as a list of two and is joined back to "a,b"; toString on such a
    // list would give an empty text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(',').trimmed().toStdString();
    return value.toString().trimmed().toStdString();
}

// Rows are recognised by the member they fill, not by the flag's name, so renaming a flag keeps
// its check.
bool isMapHostKey(const Key& key) {
    return key.field == &DesktopSettings::googleHost || key.field == &DesktopSettings::baiduHost;
}

bool isUuidKey(const Key& key) {
    return key.field == &DesktopSettings::bluetoothService ||
           key.field == &DesktopSettings::bluetoothNotify || key.field == &DesktopSettings::bluetoothWrite;
}

// The value of `text` as the settings keep it, or, when it cannot be taken, what the key
// wants instead.
struct Checked {
    // The normalised text, meaningful only while `wanted` is empty.
    std::string value;
    std::string wanted;  // not empty: refused
};

// Judges one text for one row without touching any settings, so take and checkFlags can share it.
// The API keys match none of the tests and pass unchanged. Empty text is accepted for the site,
// the UUIDs and the API keys, but refused for the scheme and the hosts.
Checked check(const Key& key, const std::string& text) {
    std::string value = text;
    if (key.field == &DesktopSettings::site && !value.empty()) {
        const QUrl url(QString::fromStdString(value));
        if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty()) {
            return {"", "wants an http:// or https:// address"};
        }
        // The emptiness test above makes back() valid here. A text ending in /wex is stored ending
        // in /wex/; one that already ends in a slash is left alone.
        if (value.back() != '/') value += '/';
    }
    if (key.field == &DesktopSettings::mapScheme) {
        value = lower(value);
        if (value != "https" && value != "http") return {"", "wants https or http"};
    }
    // The map addresses are built as scheme://host/path, so a host may not end early or
    // start a path, a query or a user part of its own.
    if (isMapHostKey(key) && (value.empty() || value.find_first_of(" \t/?#@") != std::string::npos)) {
        // A colon is not among the refused characters, so a port may follow: box:8090 passes,
        // box/maps does not.
        return {"", "wants a host name, such as 127.0.0.1:8090"};
    }
    if (isUuidKey(key) && !value.empty()) {
        // An empty text skips this step and stays empty, which means probe.
        const std::optional<std::string> uuid = canonicalUuid(value);
        if (!uuid) return {"", "wants a UUID, such as FFF0 or 6E400001-B5A3-F393-E0A9-E50E24DCCA9E"};
        value = *uuid;
    }
    return {value, ""};
}

// Takes `text` for `field` when it is valid; otherwise notes why, without the value when
// it may be a secret.
void take(DesktopSettings& settings, const Key& key, const std::string& text, const std::string& where) {
    // A refused text leaves the member as it was: at its default while the file is read, or at the
    // file's value while the flags are applied.
    Checked checked = check(key, text);
    if (!checked.wanted.empty()) {
        // The site's message leaves the text out, while the other rows quote theirs. The API keys
        // do not get this far, because check has no refusal for them.
        if (key.field == &DesktopSettings::site) {
            settings.problems.push_back(where + ": not an http or https address, ignored");
        } else if (isUuidKey(key)) {
            settings.problems.push_back(where + ": \"" + text + "\" is not a UUID, ignored");
        } else {
            settings.problems.push_back(where + ": \"" + text + "\" " + checked.wanted + ", ignored");
        }
        return;
    }
    settings.*key.field = std::move(checked.value);
}

// Shown by checkFlags beside the option; change it together with the forms that
// parseConsoleTransport accepts.
constexpr const char* kConsoleWanted = "wants none, sim:KIND or tcp://HOST:PORT";

void takeConsole(DesktopSettings& settings, const std::string& text, const std::string& where) {
    if (auto transport = parseConsoleTransport(text)) {
        settings.console = *transport;
        return;
    }
    settings.problems.push_back(where + ": \"" + text +
                                "\" is not none, sim:KIND or tcp://HOST:PORT, ignored");
}

// The site for the log: an address may carry a user and password before its host.
std::string loggableAddress(const std::string& address) {
    if (address.empty()) return "not set";
    QUrl url(QString::fromStdString(address));
    if (!url.userInfo().isEmpty()) url.setUserInfo("***");
    // A null query removes the question mark as well, so parameters do not reach the log.
    url.setQuery(QString());
    return url.toString().toStdString();
}

}  // namespace

// Lower-cases the whole text first, so SIM:Treadmill and sim:treadmill give the same result, and
// the kind and host come out in lower case. nullopt means the text has none of the accepted forms.
// Whether a simulated kind of that name exists is not checked here.
std::optional<ConsoleTransport> parseConsoleTransport(std::string_view text) {
    ConsoleTransport transport;
    const std::string lowered = lower(text);
    if (lowered.empty()) return transport;
    if (lowered == "none") {
        transport.kind = ConsoleKind::None;
        return transport;
    }
    if (lowered.rfind("sim:", 0) == 0) {
        // The prefix alone is four characters long, so this is "sim:" with no kind after it.
        if (lowered.size() == 4) return std::nullopt;
        transport.kind = ConsoleKind::Simulated;
        transport.simulatedKind = lowered.substr(4);
        return transport;
    }
    if (lowered.rfind("tcp://", 0) == 0) {
        // This view and those cut from it point into `lowered`, which has to stay unchanged until
        // the host is copied below.
        const std::string_view rest = std::string_view(lowered).substr(6);
        // The last colon is taken because an IPv6 host has colons of its own: [::1]:7070 splits
        // into [::1] and 7070. Refusing a colon at 0 rules out an empty host, which front() and
        // back() below rely on.
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string_view::npos || colon == 0) return std::nullopt;
        std::string_view host = rest.substr(0, colon);
        if (host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
        const std::string_view port = rest.substr(colon + 1);
        int number = 0;
        // from_chars stops at the first character that is not a digit, so `end` has to reach the
        // end of the port: 70a0 stops after 70 and is refused. An empty port or one too large for
        // int sets `error`, and a negative one falls below 1.
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
        if (error != std::errc() || end != port.data() + port.size() || number < 1 || number > 65535) {
            return std::nullopt;
        }
        // Tested after the brackets are taken off, so it also catches the empty host that []
        // leaves.
        if (host.empty() || host.find_first_of("/?#@ ") != std::string_view::npos) return std::nullopt;
        transport.kind = ConsoleKind::Tcp;
        transport.host = std::string(host);
        transport.port = number;
        return transport;
    }
    return std::nullopt;
}

std::string DesktopSettings::describe() const {
    auto state = [](const std::string& secret) { return secret.empty() ? "not set" : "set"; };
    auto orProbe = [](const std::string& uuid) { return uuid.empty() ? std::string("probe") : uuid; };
    // This local text hides the member of the same name, hence this->console below.
    std::string console;
    switch (this->console.kind) {
        case ConsoleKind::Default:
            console = "simulated machines";
            break;
        case ConsoleKind::None:
            console = "none";
            break;
        case ConsoleKind::Simulated:
            console = "sim:" + this->console.simulatedKind;
            break;
        case ConsoleKind::Tcp:
            console = "tcp://" + this->console.host + ":" + std::to_string(this->console.port);
            break;
    }
    return "settings from " + sourceFile + ": site " + loggableAddress(site) + ", maps over " + mapScheme +
           ", Google " + googleHost + " key " + state(googleKey) + ", Baidu " + baiduHost + " key " +
           state(baiduKey) + ", Bluetooth service " + orProbe(bluetoothService) + " notify " +
           orProbe(bluetoothNotify) + " write " + orProbe(bluetoothWrite) + ", console " + console;
}

QString defaultSettingsPath() {
    // An unset variable reads as empty and falls back like a relative path: /srv/cfg gives
    // /srv/cfg/pacelink/pacelink.ini, while cfg gives the file under ~/.config.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // XDG has a relative path here ignored.
    if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + "/.config";
    return base + "/pacelink/pacelink.ini";
}

void addSettingsOptions(QCommandLineParser& parser) {
    parser.addOption(QCommandLineOption(
        kConfigFlag, "Settings file to read instead of " + defaultSettingsPath() + ".", "file"));
    for (const Key& key : kKeys) {
        // Giving a value name is what makes the option take a value; without one it would be a
        // plain switch.
        parser.addOption(QCommandLineOption(key.flag, key.help, key.valueName));
    }
    parser.addOption(QCommandLineOption(kConsoleFlag,
                                        "Console transport: none, sim:KIND (such as sim:treadmill) or "
                                        "tcp://127.0.0.1:PORT for pacelink-sim [console/transport].",
                                        "transport"));
}

// Does not fail as a whole: whatever cannot be used becomes a line in `problems`, and the
// remaining sources are still applied.
DesktopSettings readDesktopSettings(const QCommandLineParser& parser) {
    DesktopSettings settings;
    auto inFile = [](const char* key) { return std::string("pacelink.ini ") + key; };
    const bool named = parser.isSet(kConfigFlag);
    const QString path = named ? parser.value(kConfigFlag) : defaultSettingsPath();
    settings.sourceFile = path.toStdString();
    // QSettings treats a missing file as an empty one without an error, so existence is asked
    // first. The default file may be absent without a note; one named by --config may not.
    if (QFileInfo::exists(path)) {
        const QSettings ini(path, QSettings::IniFormat);
        if (ini.status() != QSettings::NoError) {
            settings.problems.push_back(settings.sourceFile + ": cannot be read as an ini file, ignored");
        } else {
            for (const Key& key : kKeys) {
                if (auto text = iniText(ini, key.iniKey)) take(settings, key, *text, inFile(key.iniKey));
            }
            if (auto text = iniText(ini, kConsoleKey)) takeConsole(settings, *text, inFile(kConsoleKey));
        }
    } else if (named) {
        settings.problems.push_back(settings.sourceFile + ": no such settings file");
    }
    for (const Key& key : kKeys) {
        if (parser.isSet(key.flag))
            take(settings, key, parser.value(key.flag).trimmed().toStdString(), std::string("--") + key.flag);
    }
    if (parser.isSet(kConsoleFlag))
        takeConsole(settings, parser.value(kConsoleFlag).trimmed().toStdString(),
                    std::string("--") + kConsoleFlag);
    return settings;
}

// Stops at the first problem, looking at --config, then the rows in the order of kKeys, then the
// console. It stores nothing, so readDesktopSettings still has to be called.
std::optional<FlagProblem> checkFlags(const QCommandLineParser& parser) {
    // isFile also turns down a folder, not just a path that does not exist.
    if (parser.isSet(kConfigFlag) && !QFileInfo(parser.value(kConfigFlag)).isFile()) {
        return FlagProblem{std::string("--") + kConfigFlag, parser.value(kConfigFlag).toStdString(),
                           "no such settings file"};
    }
    for (const Key& key : kKeys) {
        if (!parser.isSet(key.flag)) continue;
        const std::string text = parser.value(key.flag).trimmed().toStdString();
        const Checked checked = check(key, text);
        if (checked.wanted.empty()) continue;
        // An address may carry a password; a UUID is nobody's secret.
        const std::string shown = key.field == &DesktopSettings::site ? loggableAddress(text) : text;
        return FlagProblem{std::string("--") + key.flag, shown, checked.wanted};
    }
    if (parser.isSet(kConsoleFlag)) {
        const std::string text = parser.value(kConsoleFlag).trimmed().toStdString();
        // Only whether the text parses matters here; the transport itself is dropped.
        if (!parseConsoleTransport(text))
            return FlagProblem{std::string("--") + kConsoleFlag, text, kConsoleWanted};
    }
    return std::nullopt;
}

}  // namespace pacelink::desktop
