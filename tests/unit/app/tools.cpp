#include "app/plugins/tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/headless/DiskFiles.h"
#include "engine/headless/QuietDevices.h"
#include "engine/headless/RecordingLog.h"

namespace pacelink::plugins {
namespace {

TEST(Tools, Int2hexPadsToWholeBytesWithoutUpperBound) {
    struct Case {
        std::optional<long long> value;
        std::string hex;
    };
    const Case cases[] = {
        {std::nullopt, "00"}, {0, "00"},      {-3, "00"},      {5, "05"},
        {16, "10"},           {154, "9A"},    {255, "FF"},     {256, "0100"},
        {1000, "03E8"},       {4096, "1000"}, {65535, "FFFF"}, {65536, "010000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? std::to_string(*c.value) : "nothing");
        EXPECT_EQ(int2hex(c.value), c.hex);
    }
}

TEST(Tools, StartsIgnoresCaseAndEndsDoesNot) {
    EXPECT_TRUE(starts("ABCdef", "abc"));
    EXPECT_TRUE(starts("abc", ""));
    EXPECT_FALSE(starts("ab", "abc"));
    EXPECT_FALSE(starts("xabc", "abc"));
    EXPECT_FALSE(ends("map.TMP", ".tmp"));
    EXPECT_TRUE(ends("map.tmp", ".tmp"));
    EXPECT_TRUE(ends("anything", ""));
    EXPECT_FALSE(ends("mp", ".tmp"));
}

TEST(Tools, SplitKeepsTrailingAndEmptyPieces) {
    struct Case {
        std::string text;
        std::string separator;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"1,2,3", ",", {"1", "2", "3"}}, {"1,2,", ",", {"1", "2", ""}},      {"", ",", {""}},
        {",,", ",", {"", "", ""}},       {"a<>b<>c", "<>", {"a", "b", "c"}}, {"abc", "", {"abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " by " + c.separator);
        EXPECT_EQ(split(c.text, c.separator), c.pieces);
    }
}

TEST(Tools, SplitAppendsToAGivenList) {
    EXPECT_EQ(split("b,c", ",", {"a"}), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(Tools, UrlEncodeFollowsTheFormRules) {
    struct Case {
        std::string text;
        std::string encoded;
    };
    const Case cases[] = {
        {"abcXYZ019", "abcXYZ019"},
        {"a b", "a+b"},
        {"a&b", "a%26b"},
        {"a|b", "a%7Cb"},
        {"line\nnext", "line%0D%0Anext"},
        {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"},
        {"p@ss=1+2", "p%40ss%3D1%2B2"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(urlEncode(c.text), c.encoded);
    }
    EXPECT_EQ(urlEncode(std::optional<std::string>()), std::nullopt);
    EXPECT_EQ(urlEncode(std::optional<std::string>("a b")), std::optional<std::string>("a+b"));
}

TEST(Tools, InchToFtInIsADisplayFormNotADecimal) {
    const std::pair<int, std::string> cases[] = {
        {11, "0.11"}, {67, "5.7"}, {70, "5.10"}, {72, "6.0"}, {0, "0.0"}};
    for (const auto& [inches, text] : cases) {
        SCOPED_TRACE(inches);
        EXPECT_EQ(inchToFtIn(inches), text);
    }
}

class MixingAudio : public virtualports::RecordingAudio {
public:
    bool supportsSessionProperty() const override { return true; }
};

TEST(Tools, KeepPlayingAudioChoosesTheAmbientMixWhereAllowed) {
    virtualports::RecordingLog log;
    virtualports::RecordingAudio fixed;
    keepPlayingAudio(fixed, log);
    EXPECT_FALSE(fixed.ambient);
    EXPECT_TRUE(log.lines.empty());

    MixingAudio mixing;
    keepPlayingAudio(mixing, log);
    EXPECT_TRUE(mixing.ambient);
    EXPECT_EQ(log.lines, std::vector<std::string>{"supportsSessionProperty is true"});
}

class CopyFileTest : public ::testing::Test {
protected:
    CopyFileTest()
        : root_(virtualports::makeTemporaryDirectory("pacelink-tools")),
          files_({root_ + "/resource", root_ + "/documents", root_ + "/tmp"}) {
        std::filesystem::create_directories(root_ + "/resource");
        std::ofstream(root_ + "/resource/page.html", std::ios::binary) << std::string("a\r\nb\0c", 6);
    }
    ~CopyFileTest() override { std::filesystem::remove_all(root_); }

    std::string readTemporary(const std::string& name) const {
        std::ifstream in(root_ + "/tmp/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::string root_;
    virtualports::DiskFiles files_;
    virtualports::RecordingLog log_;
};

TEST_F(CopyFileTest, CopiesByteForByteFromTheResourceDirectory) {
    EXPECT_EQ(copyFile(files_, log_, "page.html", std::nullopt, "page.html", ports::BaseDir::Temporary,
                       Overwrite::Replace),
              CopyStatus::Copied);
    EXPECT_EQ(readTemporary("page.html"), std::string("a\r\nb\0c", 6));
    EXPECT_TRUE(log_.contains("File found: page.html"));
}

TEST_F(CopyFileTest, KeepsAnExistingDestinationUnlessToldToReplaceIt) {
    std::ofstream(root_ + "/tmp/page.html") << "old";
    EXPECT_EQ(copyFile(files_, log_, "page.html", ports::BaseDir::Resource, "page.html",
                       ports::BaseDir::Temporary, Overwrite::Keep),
              CopyStatus::Exists);
    EXPECT_EQ(readTemporary("page.html"), "old");

    EXPECT_EQ(copyFile(files_, log_, "page.html", ports::BaseDir::Resource, "page.html",
                       ports::BaseDir::Temporary, Overwrite::Replace),
              CopyStatus::Copied);
    EXPECT_EQ(readTemporary("page.html"), std::string("a\r\nb\0c", 6));
}

TEST_F(CopyFileTest, ReportsEachFailure) {
    struct Case {
        std::string name;
        std::string srcName;
        std::string dstName;
        CopyStatus status;
    };
    std::filesystem::create_directories(root_ + "/tmp/taken");
    const Case cases[] = {
        {"missing source", "none.html", "out.html", CopyStatus::SourceMissing},
        {"source escaping its directory", "../outside.html", "out.html", CopyStatus::SourceMissing},
        {"destination escaping its directory", "page.html", "../../out.html", CopyStatus::Failed},
        {"destination is a directory", "page.html", "taken", CopyStatus::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.lines.clear();
        EXPECT_EQ(copyFile(files_, log_, c.srcName, std::nullopt, c.dstName, ports::BaseDir::Temporary,
                           Overwrite::Replace),
                  c.status);
        EXPECT_TRUE(log_.contains("File error: "));
    }
    EXPECT_FALSE(std::filesystem::exists(root_ + "/out.html"));
}

TEST(Tools, NumberToTextGivesTheShortestFormWithFourteenDigits) {
    struct Case {
        double value;
        std::string text;
    };
    const Case cases[] = {
        {5, "5"},
        {8.5, "8.5"},
        {1.0 / 3, "0.33333333333333"},
        {2.0 / 3, "0.66666666666667"},
        {-0.0, "0"},
        {0, "0"},
        {-1.5, "-1.5"},
        {100, "100"},
        {0.1 + 0.2, "0.3"},
        {16.09344, "16.09344"},
        {1234.5678, "1234.5678"},
        {0.05, "0.05"},
        {1e-7, "0.0000001"},
        {1e15, "1000000000000000"},
        {123456789012345678.0, "123456789012350000"},
        {1e21, "1e+21"},
        {-2.5e22, "-2.5e+22"},
        {1e-21, "1e-21"},
        {99999999999999.99, "100000000000000"},
        {1.7976931348623157e308, "1.7976931348623e+308"},
        {5e-324, "4.9406564584125e-324"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(numberToText(c.value), c.text);
    }
}

TEST(Tools, HalvesUpRoundsHalvesTowardsPlusInfinity) {
    const std::pair<double, double> cases[] = {{2.5, 3},  {-2.5, -2},      {2.4999, 2}, {0.5, 1},
                                               {-0.5, 0}, {160.9344, 161}, {-2.6, -3},  {7, 7}};
    for (const auto& [value, rounded] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(halvesUp(value), rounded);
    }
}

TEST(Tools, MaskSecretsHidesTheValuesOfSecretKeysOnly) {
    struct Case {
        std::string text;
        std::string masked;
    };
    const Case cases[] = {
        {"http://wex/login.asp?lname=bob&password=s3cr%26t", "http://wex/login.asp?lname=bob&password=***"},
        {"username=bob&password=abc", "username=bob&password=***"},
        {"https://maps/api?size=1&key=ABC123&zoom=3", "https://maps/api?size=1&key=***&zoom=3"},
        {"https://api.map/x?ak=one&sk=two", "https://api.map/x?ak=***&sk=***"},
        {"Token=xyz&SIGNATURE=abc", "Token=***&SIGNATURE=***"},
        {"PassWord=a#frag", "PassWord=***#frag"},
        {"GET http://x/?password=p body username=u&password=q",
         "GET http://x/?password=*** body username=u&password=***"},
        {"monkey=3&keyboard=4&lname=password", "monkey=3&keyboard=4&lname=password"},
        {"password=", "password=***"},
        {"https://user:pass@host/", "https://user:***@host/"},
        {"see http://bob:p@ss:w0rd@wex.example:8080/a?x=1 and ftp://ann:x@files",
         "see http://bob:***@wex.example:8080/a?x=1 and ftp://ann:***@files"},
        {"https://bob@host/ https://host:8080/a@b", "https://bob@host/ https://host:8080/a@b"},
        {"https://u:s3cret@host", "https://u:***@host"},
        {"://:x@", "://:***@"},
        {"no secrets here", "no secrets here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(maskSecrets(c.text), c.masked);
    }
}

}  // namespace
}  // namespace pacelink::plugins
