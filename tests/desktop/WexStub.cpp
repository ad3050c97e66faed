// The app's cloud account client and the real Qt HTTP client against pacelink-wex-stub, the
// program a developer runs: a login, the profile it leads to and the planned workouts of
// the account, with the stand-in's dates falling in the calendar's window of today.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

#include "app/plugins/wex.h"
#include "app/scene/calendar.h"
#include "desktop/adapters/QtClock.h"
#include "desktop/adapters/QtHttp.h"
#include "engine/headless/RecordingLog.h"
#include "support/EventLoop.h"

namespace pacelink::desktop {
namespace {

using plugins::Wex;
using testing::spinUntil;

const char* const kData =
    "account bob p&ss%w 42\n"
    "account ann pw 7\n"
    "profile 42 1,Bob,,2,35,3,male,4,154.5,5,67\n"
    "workout 42 {today-2},Walk,30\n"
    "workout 42 {today+4},Uphill Climb,20\n";

// The stand-in on a free port, ended with the test.
class StubProcess {
public:
    explicit StubProcess(const std::string& data) {
        EXPECT_TRUE(folder_.isValid());
        const QString path = folder_.filePath("wex.txt");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data.c_str());
        file.close();
        process_.start(PACELINK_WEX_STUB_EXE, {"--data", path, "--port", "0"});
    }
    ~StubProcess() {
        process_.terminate();
        process_.waitForFinished();
    }

    // The base address once the stand-in says where it serves, or nothing.
    std::optional<std::string> site() {
        const QString prefix = "pacelink-wex-stub: serving on ";
        if (!spinUntil([this] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; })) {
            return std::nullopt;
        }
        const QString line = QString::fromUtf8(process_.readLine()).trimmed();
        if (!line.startsWith(prefix)) return std::nullopt;
        return line.mid(prefix.size()).toStdString();
    }

    QProcess& process() { return process_; }

private:
    QTemporaryDir folder_;
    QProcess process_;
};

class WexStubTest : public ::testing::Test {
protected:
    template <class Answer, class Send>
    Answer wait(Send send) {
        std::optional<Answer> answer;
        send([&](const Answer& got) { answer = got; });
        EXPECT_TRUE(spinUntil([&] { return answer.has_value(); }));
        return answer.value_or(Answer{});
    }

    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    QtHttp http{guard};
};

TEST_F(WexStubTest, LogsInReadsTheProfileAndThePlanOfTheAccount) {
    StubProcess stub(kData);
    const std::optional<std::string> site = stub.site();
    ASSERT_TRUE(site.has_value());
    Wex wex(http, log, *site);

    const auto refused = wait<plugins::WexLogin>([&](auto done) { wex.login("bob", "wrong", done); });
    EXPECT_EQ(refused.outcome, plugins::WexOutcome::Answered);
    EXPECT_EQ(refused.accountId, std::nullopt);

    const auto login = wait<plugins::WexLogin>([&](auto done) { wex.login("bob", "p&ss%w", done); });
    ASSERT_EQ(login.outcome, plugins::WexOutcome::Answered);
    ASSERT_EQ(login.accountId, std::optional<std::string>("42"));

    const auto profile =
        wait<plugins::WexProfileAnswer>([&](auto done) { wex.accountProfile("42", "bob", "p&ss%w", done); });
    EXPECT_EQ(profile.profile, (plugins::WexProfile{"Bob", 35, plugins::WexSex::Male, 154.5, 67}));
    const auto otherAccount =
        wait<plugins::WexProfileAnswer>([&](auto done) { wex.accountProfile("42", "ann", "pw", done); });
    EXPECT_EQ(otherAccount.outcome, plugins::WexOutcome::Answered);
    EXPECT_EQ(otherAccount.profile, std::nullopt);

    // The plan's first and last days are the calendar's, on whichever side of a midnight
    // that falls during the request.
    const QtClock clock;
    const std::vector<std::string> before = scene::Calendar::windowDates(clock);
    const auto plan = wait<plugins::WexWorkouts>([&](auto done) { wex.plannedWorkouts("42", done); });
    const std::vector<std::string> after = scene::Calendar::windowDates(clock);
    ASSERT_EQ(plan.outcome, plugins::WexOutcome::Answered);
    ASSERT_EQ(plan.workouts.size(), 2u);
    EXPECT_EQ(plan.workouts[0].name, "Walk");
    EXPECT_EQ(plan.workouts[0].minutes, 30);
    EXPECT_EQ(plan.workouts[1].name, "Uphill Climb");
    const bool inWindow = (plan.workouts[0].date == before.front() && plan.workouts[1].date == before.back()) ||
                          (plan.workouts[0].date == after.front() && plan.workouts[1].date == after.back());
    EXPECT_TRUE(inWindow) << plan.workouts[0].date << " and " << plan.workouts[1].date;

    // The stand-in logs the user and never the password.
    stub.process().terminate();
    stub.process().waitForFinished();
    const QString said = QString::fromUtf8(stub.process().readAll());
    EXPECT_TRUE(said.contains("GET /login.asp user \"bob\": logged in")) << said.toStdString();
    EXPECT_FALSE(said.contains("p&ss")) << said.toStdString();
    EXPECT_FALSE(said.contains("p%26ss")) << said.toStdString();
}

TEST_F(WexStubTest, RefusesADataFileItCannotRead) {
    StubProcess stub("account bob\n");
    EXPECT_EQ(stub.site(), std::nullopt);
    ASSERT_EQ(stub.process().state(), QProcess::NotRunning);
    EXPECT_EQ(stub.process().exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(stub.process().readAllStandardError()).contains("line 1: an account wants"));
}

}  // namespace
}  // namespace pacelink::desktop
