#include "desktop/settings/DesktopSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

namespace pacelink::desktop {
namespace {

// Points XDG_CONFIG_HOME at a fresh directory for one test and puts it back afterwards.
class ConfigHome {
public:
    ConfigHome()
        : saved_(qgetenv("XDG_CONFIG_HOME")), hadValue_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
    }
    ~ConfigHome() {
        if (hadValue_) {
            qputenv("XDG_CONFIG_HOME", saved_);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // Writes a settings file; the default place unless another name is given.
    QString write(const std::string& text, const QString& name = "pacelink/pacelink.ini") const {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(text.data(), static_cast<qint64>(text.size()));
        return file;
    }

private:
    QTemporaryDir dir_;
    QByteArray saved_;
    bool hadValue_;
};

DesktopSettings read(const QStringList& flags) {
    QCommandLineParser parser;
    addSettingsOptions(parser);
    EXPECT_TRUE(parser.parse(QStringList{"pacelink"} + flags)) << parser.errorText().toStdString();
    return readDesktopSettings(parser);
}

const std::string kFile = R"([cloud]
site=https://wex.example.com/api
[maps]
googleHost=maps.example.com
googleKey=G00gleKey123
baiduHost=baidu.example.com
baiduKey=a,b,c
[bluetooth]
service=FFE0
notify=0xFFE1
write=6E400002-B5A3-F393-E0A9-E50E24DCCA9E
[console]
transport=tcp://127.0.0.1:7070
)";

TEST(DesktopSettings, ReadsTheFileAndLetsFlagsOverrideIt) {
    ConfigHome home;
    home.write(kFile);
    struct Case {
        const char* name;
        QStringList flags;
        std::string site, googleKey, baiduKey, service;  // the service as its 16-bit digits
        ConsoleKind console;
    };
    const std::vector<Case> cases{
        {"the file alone",
         {},
         "https://wex.example.com/api/",
         "G00gleKey123",
         "a,b,c",
         "FFE0",
         ConsoleKind::Tcp},
        {"flags win over the file",
         {"--site", "http://127.0.0.1:8080/", "--google-key", "FlagKey", "--bt-service", "FFF0", "--console",
          "sim:bike"},
         "http://127.0.0.1:8080/",
         "FlagKey",
         "a,b,c",
         "FFF0",
         ConsoleKind::Simulated},
        {"an empty flag clears a key",
         {"--baidu-key="},
         "https://wex.example.com/api/",
         "G00gleKey123",
         "",
         "FFE0",
         ConsoleKind::Tcp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DesktopSettings settings = read(c.flags);
        EXPECT_EQ(settings.site, c.site);
        EXPECT_EQ(settings.googleKey, c.googleKey);
        EXPECT_EQ(settings.baiduKey, c.baiduKey);
        EXPECT_EQ(settings.bluetoothService, "0000" + c.service + "-0000-1000-8000-00805F9B34FB");
        EXPECT_EQ(settings.console.kind, c.console);
        EXPECT_TRUE(settings.problems.empty()) << settings.problems.front();
    }
    const DesktopSettings fromFile = read({});
    EXPECT_EQ(fromFile.googleHost, "maps.example.com");
    EXPECT_EQ(fromFile.baiduHost, "baidu.example.com");
    EXPECT_EQ(fromFile.bluetoothNotify, "0000FFE1-0000-1000-8000-00805F9B34FB");
    EXPECT_EQ(fromFile.bluetoothWrite, "6E400002-B5A3-F393-E0A9-E50E24DCCA9E");
    EXPECT_EQ(fromFile.console.host, "127.0.0.1");
    EXPECT_EQ(fromFile.console.port, 7070);
    EXPECT_EQ(fromFile.sourceFile, home.path("pacelink/pacelink.ini").toStdString());
}

TEST(DesktopSettings, WithoutAFileTheDefaultsHold) {
    ConfigHome home;
    const DesktopSettings settings = read({});
    EXPECT_EQ(settings.site, "");
    EXPECT_EQ(settings.googleHost, "maps.googleapis.com");
    EXPECT_EQ(settings.baiduHost, "api.map.baidu.com");
    EXPECT_EQ(settings.googleKey, "");
    EXPECT_EQ(settings.bluetoothService, "");
    EXPECT_EQ(settings.console.kind, ConsoleKind::Default);
    EXPECT_TRUE(settings.problems.empty());
}

TEST(DesktopSettings, TheConfigFlagNamesAnotherFile) {
    ConfigHome home;
    home.write(kFile);
    const QString other = home.write("[cloud]\nsite=https://other.example.com/\n", "elsewhere.ini");
    const DesktopSettings settings = read({"--config", other});
    EXPECT_EQ(settings.site, "https://other.example.com/");
    EXPECT_EQ(settings.googleKey, "") << "the default file must not be read as well";

    const DesktopSettings missing = read({"--config", home.path("nothing.ini")});
    ASSERT_EQ(missing.problems.size(), 1u);
    EXPECT_NE(missing.problems[0].find("no such settings file"), std::string::npos);
}

TEST(DesktopSettings, ARelativeConfigHomeIsIgnored) {
    ConfigHome home;
    qputenv("XDG_CONFIG_HOME", "relative/dir");
    EXPECT_EQ(defaultSettingsPath(), QDir::homePath() + "/.config/pacelink/pacelink.ini");
}

TEST(DesktopSettings, BadValuesAreReportedAndLeaveTheirDefaults) {
    ConfigHome home;
    home.write(
        "[cloud]\nsite=ftp://wex.example.com/\n[bluetooth]\nservice=serial\n[console]\ntransport=tcp://x\n");
    const DesktopSettings settings = read({"--bt-write", "12345", "--console", "usb"});
    EXPECT_EQ(settings.site, "");
    EXPECT_EQ(settings.bluetoothService, "");
    EXPECT_EQ(settings.bluetoothWrite, "");
    EXPECT_EQ(settings.console.kind, ConsoleKind::Default);
    EXPECT_EQ(settings.problems.size(), 5u);
}

TEST(DesktopSettings, MapServicesCanPointAtAStandInButNotBeyondTheirHost) {
    ConfigHome home;
    home.write("[maps]\nscheme=HTTP\ngoogleHost=127.0.0.1:8090\nbaiduHost=localhost:8090\n");
    const DesktopSettings fromFile = read({});
    EXPECT_EQ(fromFile.mapScheme, "http");
    EXPECT_EQ(fromFile.googleHost, "127.0.0.1:8090");
    EXPECT_EQ(fromFile.baiduHost, "localhost:8090");
    EXPECT_TRUE(fromFile.problems.empty());

    struct Case {
        QStringList flags;
        const char* wanted;
    };
    const std::vector<Case> cases{
        {{"--map-scheme", "ftp"}, "wants https or http"},
        {{"--map-scheme="}, "wants https or http"},
        {{"--google-host", "evil.example.com/steal?"}, "wants a host name"},
        {{"--baidu-host", "user@api.map.baidu.com"}, "wants a host name"},
        {{"--google-host="}, "wants a host name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags.join(' ').toStdString());
        const DesktopSettings settings = read(c.flags);
        ASSERT_EQ(settings.problems.size(), 1u);
        EXPECT_NE(settings.problems[0].find(c.wanted), std::string::npos) << settings.problems[0];
        EXPECT_EQ(settings.mapScheme, "http") << "the file's value stands";
        EXPECT_EQ(settings.googleHost, "127.0.0.1:8090");
        EXPECT_EQ(settings.baiduHost, "localhost:8090");
    }
}

TEST(DesktopSettings, SecretsStayOutOfTheLogLines) {
    ConfigHome home;
    home.write(
        "[cloud]\nsite=https://user:Pa55word@wex.example.com/?token=T0ken\n[maps]\ngoogleKey=G00gleKey123\n"
        "baiduKey=Ba1duKey456\n");
    const DesktopSettings settings = read({"--site", "notaurl:Pa55word"});
    std::string lines = settings.describe();
    for (const std::string& problem : settings.problems) lines += "\n" + problem;
    for (const char* secret : {"Pa55word", "T0ken", "G00gleKey123", "Ba1duKey456"}) {
        EXPECT_EQ(lines.find(secret), std::string::npos) << secret << " in: " << lines;
    }
    EXPECT_NE(lines.find("wex.example.com"), std::string::npos);
}

TEST(DesktopSettings, HelpDocumentsEveryFlag) {
    QCommandLineParser parser;
    addSettingsOptions(parser);
    const std::string help = parser.helpText().toStdString();
    for (const char* flag :
         {"--config", "--site", "--map-scheme", "--google-host", "--google-key", "--baidu-host",
          "--baidu-key", "--bt-service", "--bt-notify", "--bt-write", "--console"}) {
        EXPECT_NE(help.find(flag), std::string::npos) << flag;
    }
}

TEST(ConsoleTransport, ParsesTheThreeForms) {
    struct Case {
        const char* text;
        std::optional<ConsoleKind> kind;
        std::string detail;  // kind name, or host:port
    };
    const std::vector<Case> cases{
        {"", ConsoleKind::Default, ""},
        {"none", ConsoleKind::None, ""},
        {"sim:treadmill", ConsoleKind::Simulated, "treadmill"},
        {"SIM:ManualBike", ConsoleKind::Simulated, "manualbike"},
        {"tcp://127.0.0.1:7070", ConsoleKind::Tcp, "127.0.0.1:7070"},
        {"tcp://localhost:1", ConsoleKind::Tcp, "localhost:1"},
        {"tcp://[::1]:65535", ConsoleKind::Tcp, "::1:65535"},
        {"sim:", std::nullopt, ""},
        {"tcp://127.0.0.1", std::nullopt, ""},
        {"tcp://127.0.0.1:0", std::nullopt, ""},
        {"tcp://127.0.0.1:65536", std::nullopt, ""},
        {"tcp://127.0.0.1:70x", std::nullopt, ""},
        {"tcp://:7070", std::nullopt, ""},
        {"tcp://a/b:7070", std::nullopt, ""},
        {"bluetooth", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto transport = parseConsoleTransport(c.text);
        ASSERT_EQ(transport.has_value(), c.kind.has_value());
        if (!transport) continue;
        EXPECT_EQ(transport->kind, *c.kind);
        if (transport->kind == ConsoleKind::Simulated) {
            EXPECT_EQ(transport->simulatedKind, c.detail);
        }
        if (transport->kind == ConsoleKind::Tcp) {
            EXPECT_EQ(transport->host + ":" + std::to_string(transport->port), c.detail);
        }
    }
}

}  // namespace
}  // namespace pacelink::desktop
