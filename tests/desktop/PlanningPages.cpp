// The two route-planning pages in the real web view. With the map services out of reach
// each page must say so, plan a straight route between typed positions and answer with
// the route text the app reads; with a stand-in for the service's script (fixtures/) it
// must answer the route the user chose among the service's. The network is blocked by the
// test, so the run needs none and does not depend on how a missing network fails. Run
// under xvfb-run with the desktop's own platform, as a user's window is.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <string>
#include <vector>

#include "desktop/web/QtWebView.h"
#include "engine/headless/RecordingLog.h"
#include "support/EventLoop.h"

namespace pacelink::desktop {
namespace {

using testing::spinUntil;

// Lets the page load its own files and nothing from the network.
class OfflineInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    // The host is noted before the request is blocked, in order of arrival, so the first entry
    // names the service the page tried first.
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QString scheme = info.requestUrl().scheme();
        if (scheme != "file" && scheme != "data") {
            blocked.push_back(info.requestUrl().host().toStdString());
            info.block(true);
        }
    }
    std::vector<std::string> blocked;
};

// The app's reading of an answer: every "%" with two hexadecimal digits becomes that byte.
std::string percentDecoded(const std::string& text) {
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(text)).toStdString();
}

// This text replaces the placeholder in the page as it stands, spaces included and without
// percent-encoding. The position at its end is the one the start field is later expected to show.
const char* const kQuery =
    "labelGpsValue=Current position&labelStartValue=Start&labelEndValue=Destination &labelRouterValue=Go!"
    "&labelSearch=Search&labelBicycling=Bike&labelDriving=Driving&labelWalking=Walking"
    "&labelChoosethisRoute=Choose this route&labelRoute=Route&lat=40.7034&lon=-114.1825";

class PlanningPagesTest : public ::testing::Test {
protected:
    PlanningPagesTest() {
        // The default profile is shared by the whole process, and the interceptor has to be in
        // place before the first page loads or that page could reach the network.
        QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&interceptor);
        host.resize(1140, 640);
        host.show();
        // The pages and their pictures, copied under their own names as the app does.
        const QDir pages(QString(PACELINK_TEST_RESOURCES) + "/pages");
        // The resources carry an extra ".txt", which the last four characters remove:
        // "gmapplan.html.txt" becomes "gmapplan.html".
        for (const QString& name : pages.entryList({"*.txt"}, QDir::Files)) {
            QFile::copy(pages.filePath(name), dir.filePath(name.chopped(4)));
        }
    }
    ~PlanningPagesTest() override {
        // The page is closed while the interceptor is still installed. The profile outlives the
        // fixture and does not own the interceptor, so it has to be detached before that member is
        // destroyed.
        web.close();
        testing::drainEvents();
        QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr);
    }

    // The page filled with the query text, then shown; answers land in `heard`. With a
    // stand-in, the service's script address is replaced by that file beside the page.
    void show(const QString& page, const char* scriptAddress = nullptr, const QString& standIn = {}) {
        QFile source(dir.filePath(page));
        // A failed ASSERT leaves only this function, not the test that called it. It also needs a
        // function returning void, which is why the helpers that return a value use EXPECT.
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QByteArray html = source.readAll();
        html.replace("initDataValue", kQuery);
        if (scriptAddress) {
            ASSERT_TRUE(html.contains(scriptAddress));
            html.replace(scriptAddress, standIn.toUtf8());
            ASSERT_TRUE(QFile::copy(QString(PACELINK_TEST_FIXTURES) + "/" + standIn, dir.filePath(standIn)));
        }
        QFile filled(dir.filePath("1767000000.html"));
        ASSERT_TRUE(filled.open(QIODevice::WriteOnly));
        filled.write(html);
        // Closing writes out the buffered text, so the view finds the whole page on disk.
        filled.close();
        web.show(filled.fileName().toStdString(), "", [this](const std::string& url) {
            heard.push_back(url);
            return true;
        });
    }

    // Runs a script in the shown page and gives its result as text.
    QString evaluate(const QString& script) {
        // The engine runs the script in another process and hands back the result later, so the
        // event loop is run until the callback has come. Objects and undefined turn into empty
        // text, which is why the scripts end in a string.
        QString result;
        bool done = false;
        web.view()->page()->runJavaScript(script, [&](const QVariant& value) {
            result = value.toString();
            done = true;
        });
        EXPECT_TRUE(spinUntil([&] { return done; }));
        return result;
    }

    void waitForTheOfflineForm() {
        // The class is set by the page in its own time, so it is asked for again until it appears;
        // each question runs the event loop itself.
        ASSERT_TRUE(spinUntil([&] {
            return evaluate("document.body.classList.contains('offline') ? 'yes' : 'no'") == "yes";
        })) << "the page never said the service cannot be reached";
    }

    void waitForTheMap() {
        ASSERT_TRUE(spinUntil([&] { return evaluate("window.fakeMapMade ? 'yes' : 'no'") == "yes"; }));
        // A map alone is not enough: the page must not have fallen back to its offline form as
        // well.
        EXPECT_EQ(evaluate("String(document.body.classList.contains('offline'))"), "false");
    }

    // clang-format off
    void plan(const QString& start, const QString& end, const QString& mode = "walking") {
        // The arguments are pasted between single quotes, so they must hold no quote or backslash.
        // Setting a value from a script fires no input or change event; the click is what makes
        // the page read the fields. The closing '' gives evaluate a plain text result.
        evaluate("document.getElementById('start').value = '" + start + "';"
                 "document.getElementById('end').value = '" + end + "';"
                 "document.getElementById('mode').value = '" + mode + "';"
                 "document.getElementById('go').click(); ''");
    }
    // clang-format on

    void choose(int route) {
        // Routes are counted from 0, so choose(1) presses "choose1", the second one. The button
        // exists only after planning has finished, hence the wait.
        const QString button = "document.getElementById('choose" + QString::number(route) + "')";
        ASSERT_TRUE(spinUntil([&] { return evaluate(button + " ? 'yes' : 'no'") == "yes"; }));
        evaluate(button + ".click(); ''");
    }

    // The route text of the single answer, checked to be a road answer.
    QJsonObject answeredRoute(char expectedDigit) {
        EXPECT_TRUE(spinUntil([&] { return !heard.empty(); }));
        // A second answer that is already under way gets its chance to arrive before the count is
        // checked.
        testing::drainEvents();
        EXPECT_EQ(heard.size(), 1u);
        // The expectation above does not stop the function, and front() on an empty list is
        // undefined.
        if (heard.empty()) return {};
        const std::string prefix = "road://ok?";
        EXPECT_EQ(heard.front().rfind(prefix, 0), 0u) << heard.front();
        const std::string text = percentDecoded(heard.front().substr(prefix.size()));
        EXPECT_EQ(text.front(), expectedDigit);
        QJsonParseError error{};
        const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(text.substr(1)), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
        // Text that did not parse gives an empty object, so the caller's checks fail rather than
        // crash.
        return json.object();
    }

    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    OfflineInterceptor interceptor;
    QWidget host;
    // Declared after the guard, the log and the host it is given, so that it is destroyed before
    // them.
    QtWebView web{guard, log, &host};
    QTemporaryDir dir;
    std::vector<std::string> heard;
};

TEST_F(PlanningPagesTest, GooglePagePlansAStraightRouteOffline) {
    show("gmapplan.html");
    waitForTheOfflineForm();
    EXPECT_EQ(interceptor.blocked.front(), "maps.googleapis.com");
    EXPECT_TRUE(evaluate("document.getElementById('offline').textContent").contains("cannot be reached"));
    EXPECT_EQ(evaluate("document.getElementById('start').value"), "40.7034, -114.1825")
        << "the start is the centre the app passed";
    plan("40.7034, -114.1825", "40.7134, -114.1825");
    // Offline there is a single straight route, so its number is 0.
    choose(0);

    const QJsonObject json = answeredRoute('0');
    // A missing key or index gives an undefined value that reads as 0 or empty text, so a wrong
    // shape shows up as a failed comparison.
    const QJsonObject route = json["routes"].toArray().at(0).toObject();
    const QJsonObject leg = route["legs"].toArray().at(0).toObject();
    EXPECT_DOUBLE_EQ(leg["start_location"].toObject()["lat"].toDouble(), 40.7034);
    EXPECT_DOUBLE_EQ(leg["end_location"].toObject()["lat"].toDouble(), 40.7134);
    // 0.01 degrees is 0.01 × π / 180 × 6378137 m = 1113.19 m, rounded to 1113. An Earth radius of
    // 6371 km would give about 1112. toInt gives 0 for a fraction, so the page has to send a whole
    // number.
    EXPECT_EQ(leg["distance"].toObject()["value"].toInt(), 1113) << "0.01 degrees of latitude";
    const QJsonArray path = route["overview_path"].toArray();
    ASSERT_GE(path.size(), 2);
    EXPECT_DOUBLE_EQ(path.last().toObject()["lng"].toDouble(), -114.1825);
    EXPECT_FALSE(route["overview_polyline"].toString().isEmpty());
    ASSERT_NE(web.view(), nullptr);
    // The view must still be at the filled page; had it followed the answer, its address would be
    // the road one.
    EXPECT_TRUE(web.view()->url().toString().endsWith(".html")) << "the answer must not navigate away";
}

TEST_F(PlanningPagesTest, BaiduPagePlansAStraightRouteOffline) {
    show("baiduplan.html");
    waitForTheOfflineForm();
    EXPECT_EQ(interceptor.blocked.front(), "api.map.baidu.com");
    plan("39.915, 116.404", "39.915, 116.414");
    choose(0);

    const QJsonObject json = answeredRoute('0');
    const QJsonArray points = json["points"].toArray();
    ASSERT_GE(points.size(), 2);
    EXPECT_DOUBLE_EQ(points.first().toObject()["lng"].toDouble(), 116.404);
    EXPECT_DOUBLE_EQ(points.last().toObject()["lng"].toDouble(), 116.414);
    // A degree of longitude shrinks with the cosine of the latitude: 1113 m × cos(39.915°) is
    // about 854 m. The bound leaves room for another Earth radius.
    EXPECT_GT(json["distance"].toDouble(), 800);
}

TEST_F(PlanningPagesTest, GooglePageAnswersTheRouteChosenAmongTheServicesAlternatives) {
    show("gmapplan.html", "https://maps.googleapis.com/maps/api/js", "fake_google_maps.js");
    waitForTheMap();
    plan("40.7, -114.18", "Reno", "bicycling");
    choose(1);
    // The request is read after the choice because by then it has surely been made. It is turned
    // into JSON in the page, since evaluate would give an object back as empty text.
    EXPECT_EQ(evaluate("JSON.stringify(window.fakeRequest.origin)"), R"({"lat":40.7,"lng":-114.18})")
        << "typed coordinates are a position";
    EXPECT_EQ(evaluate("window.fakeRequest.destination"), "Reno") << "other text is a place to look up";
    EXPECT_EQ(evaluate("window.fakeRequest.travelMode"), "BICYCLING");

    // All routes are sent, so the digit has to repeat the number pressed.
    const QJsonObject json = answeredRoute('1');
    const QJsonArray routes = json["routes"].toArray();
    ASSERT_EQ(routes.size(), 3) << "the number picks among all the routes sent";
    const QJsonObject chosen = routes.at(1).toObject();
    EXPECT_EQ(chosen["overview_polyline"].toString(), "_second");
    EXPECT_EQ(chosen["overview_path"].toArray().size(), 3);
    EXPECT_DOUBLE_EQ(chosen["overview_path"].toArray().at(1).toObject()["lng"].toDouble(), -114.17);
    EXPECT_EQ(chosen["legs"].toArray().at(0).toObject()["distance"].toObject()["value"].toInt(), 2345);
    EXPECT_FALSE(chosen.contains("steps")) << "the answer carries only what the app reads";
}

TEST_F(PlanningPagesTest, BaiduPageAnswersTheChosenPlanAsOneLine) {
    show("baiduplan.html", "https://api.map.baidu.com/api", "fake_baidu_maps.js");
    waitForTheMap();
    plan("39.915, 116.404", "39.925, 116.414", "bicycling");
    choose(1);
    // The page's own word for the mode is translated into the service's: "bicycling" becomes
    // "riding".
    EXPECT_EQ(evaluate("window.fakeSearch.kind"), "riding");

    // The digit is 0 although the second plan was chosen, because here the answer holds the chosen
    // plan alone.
    const QJsonObject json = answeredRoute('0');
    const QJsonArray points = json["points"].toArray();
    // With the shared point counted once, two routes holding four points between them leave 4 - 1
    // = 3.
    ASSERT_EQ(points.size(), 3) << "the plan's two routes joined, their shared point once";
    EXPECT_DOUBLE_EQ(points.at(1).toObject()["lat"].toDouble(), 39.92);
    EXPECT_DOUBLE_EQ(points.at(2).toObject()["lng"].toDouble(), 116.414);
    EXPECT_EQ(json["distance"].toInt(), 1530);
}

TEST_F(PlanningPagesTest, TypingMistakesAreShownAndExitAnswers) {
    show("gmapplan.html");
    waitForTheOfflineForm();
    // Without the service there is nothing to look a name up with, so only coordinates are
    // accepted.
    plan("40.7034, -114.1825", "somewhere");
    // This is read once, without waiting, so the page has to report the mistake during the click
    // itself.
    EXPECT_EQ(evaluate("document.getElementById('notice').className"), "error");
    EXPECT_EQ(evaluate("String(document.getElementById('routes').hidden)"), "true");
    testing::drainEvents();
    EXPECT_TRUE(heard.empty()) << "a mistake must not answer";
    // The button is found by its accessible name, which has to match exactly, capital included.
    evaluate("document.querySelector('button[aria-label=\"Exit\"]').click(); ''");
    ASSERT_TRUE(spinUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<std::string>{"exit://finish?"});
}

}  // namespace
}  // namespace pacelink::desktop
