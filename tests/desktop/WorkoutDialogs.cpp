// The window's workout dialogs over a headless app on a pinned clock: the export list
// shows the current user's records only, exports one through the file path the user
// chooses (injected here in place of the file dialog), and the detail dialog draws the
// trace's samples, or says why it cannot. The "Workout detail…" action follows the ticks
// of the history screen.

#include <gtest/gtest.h>

#include <QChartView>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/main.h"
#include "app/plugins/database.h"
#include "app/scene/history.h"
#include "desktop/workouts/WorkoutActions.h"
#include "engine/headless/HeadlessPorts.h"

namespace pacelink::desktop {
namespace {

// 2024-03-07 18:30:00 UTC: the records below were saved some minutes before.
constexpr std::int64_t kNow = 1709836200;

// All folders that are written lie in the temporary home, and the clock starts at kNow, so the
// week that the dialogs search by default is the same on whichever day the tests run.
virtualports::HeadlessSetup setupIn(const QTemporaryDir& home) {
    virtualports::HeadlessSetup setup;
    setup.directories = {PACELINK_TEST_RESOURCES, home.filePath("documents").toStdString(),
                         home.filePath("tmp").toStdString()};
    setup.startEpochSeconds = kNow;
    return setup;
}

// A trace field as the workout screen writes speed and distance: shortest form, with a
// "0" in front below ten.
std::string traceNumber(double value) {
    // With up to 14 digits in the shortest form, 5 becomes "05", 6.5 becomes "06.5" and 25.5 stays
    // as it is. Below one the zero is added as well, so 0.1 becomes "00.1".
    const std::string text = QString::number(value, 'g', 14).toStdString();
    return value < 10 ? "0" + text : text;
}

// One reading of a trace, in numbers that the tests can compare with the points of a chart.
struct Sample {
    int heart;
    double speed;
    double distance;
    int watt;
};

// Trace lines five seconds apart from 18:00:05 on 7 March 2024, of the machine letter.
std::string trace(char letter, const std::vector<Sample>& samples) {
    std::string text;
    int second = 5;
    for (const Sample& s : samples) {
        char clock[32];
        std::snprintf(clock, sizeof clock, "18:%02d:%02d", second / 60, second % 60);
        // Pads the power to three digits: 80 becomes 1080, and without its first digit "080". This
        // holds for values from 0 to 999.
        const std::string watts = std::to_string(s.watt + 1000).substr(1);
        text += std::string("03/07/2024,") + clock + "," + letter + "," + std::to_string(s.heart) + ",10,0," +
                traceNumber(s.speed) + "," + traceNumber(s.distance) + "," + watts + ",,M\r\n";
        second += 5;
    }
    return text;
}

// A record that the default week includes. Tests rely on its fixed values: the 600 seconds are
// listed as 00:10:00, and unit type 1 stands for metric. A test that needs another date or unit
// changes the row before adding it.
plugins::HistoryRow record(const std::string& user, const std::string& device, const std::string& detail) {
    plugins::HistoryRow row;
    row.unitType = "1";
    row.programeName = "quick";
    row.distance = "1.3";
    row.time = "600";
    row.calories = "42";
    row.speed = "7.8";
    row.step = "0";
    row.rpm = "0";
    row.watt = "0";
    row.heart = "96";
    row.detail = detail;
    row.device = device;
    row.savetime = "2024-03-07 18:01:00";
    row.currentUserId = user;
    return row;
}

// The speed rises from sample to sample and the first and last values differ, so a chart drawn
// backwards or cut short is noticed. The same goes for the bike's power below.
const std::vector<Sample> kTreadmill = {
    {90, 5, 0.1, 0}, {95, 6.5, 0.2, 0}, {101, 8, 0.3, 0}, {104, 8.5, 0.5, 0}};
const std::vector<Sample> kBike = {{88, 20, 0.2, 80}, {92, 22, 0.4, 95}, {99, 25.5, 0.6, 120}};

// Runs the app without its own window and opens the dialogs over an empty widget. The tests put
// records straight into the app's database with `add`, then open dialogs through `actions` and
// read their contents.
class WorkoutDialogs : public ::testing::Test {
protected:
    // `home` is declared first, so its folder exists when setupIn uses it. The app is started
    // before the actions are made from it.
    WorkoutDialogs() : ports(setupIn(home)), app(ports.ports, app::Deployment{"http://wex.example/"}) {
        app.start();
        window.resize(1140, 640);
        actions = std::make_unique<WorkoutActions>(app, window);
    }
    // The actions were made from the app and the window, so they go while both still exist.
    ~WorkoutDialogs() override { actions.reset(); }

    std::int64_t add(const plugins::HistoryRow& row) {
        EXPECT_TRUE(app.database().insertHistory(row));
        // Takes the id from the last row of the table, which is the record just inserted.
        return app.database().dumpTable("history").back()["id"].get<std::int64_t>();
    }

    // The history screen shown, searched over the default week, with these records ticked.
    scene::History& historyTicking(const std::vector<std::int64_t>& ticked) {
        // The scheduler is a virtual one, so the scene change takes effect when the test advances
        // it and no real time passes.
        app.scenes.gotoScene("history", scenegraph::Transition::None, 0);
        ports.scheduler.advance(1000);
        auto* history = dynamic_cast<scene::History*>(app.scenes.current());
        EXPECT_NE(history, nullptr);
        history->searchData();
        for (const std::int64_t id : ticked) {
            // find gives a weak reference, so lock has to succeed before the box can be ticked. A
            // record that the search did not list has no box and is reported with its id.
            auto box = app.toolkit().find<widgets::TickBox>("DEL_CHK_" + std::to_string(id)).lock();
            EXPECT_TRUE(box) << id;
            if (box) box->setChecked(true, widgets::Notify::Yes);
        }
        return *history;
    }

    // Searches the charts of the dialog for a series by its object name, so the tests do not
    // depend on the order of the charts. Returns nullptr when there is none or when it is not a
    // line series.
    static QLineSeries* series(QDialog& dialog, const QString& key) {
        for (QChartView* view : dialog.findChildren<QChartView*>()) {
            for (QAbstractSeries* shown : view->chart()->series()) {
                if (shown->objectName() == key) return qobject_cast<QLineSeries*>(shown);
            }
        }
        return nullptr;
    }

    // The order of these members is the order in which they depend on each other: the ports use
    // the folder, the app uses the ports, and the actions use the app and the window. Destruction
    // runs backwards.
    QTemporaryDir home;
    virtualports::HeadlessPorts ports;
    app::App app;
    QWidget window;
    std::unique_ptr<WorkoutActions> actions;
};

TEST_F(WorkoutDialogs, TheListShowsTheCurrentUsersRecordsNewestFirstAndNoOtherUsers) {
    const std::int64_t first = add(record("1", "DEV_Treadmill", trace('T', kTreadmill)));
    // This record would fit the list in every respect except its user, so its absence below is
    // down to the user alone.
    add(record("2", "DEV_Bike", trace('B', kBike)));
    plugins::HistoryRow older = record("1", "DEV_Bike", trace('B', kBike));
    older.savetime = "2024-01-02 08:00:00";  // outside the week up to today
    add(older);
    const std::int64_t second = add(record("1", "DEV_Bike", trace('B', kBike)));

    ExportDialog* list = actions->openExportList();
    ASSERT_NE(list, nullptr);
    // Both records have the same save time, so of two equal times the one added later comes first.
    EXPECT_EQ(list->listedIds(), (std::vector<std::int64_t>{second, first}));
    // Row 1 is the record added first, the treadmill one. Its seconds are left out of the date,
    // and the stored programme "quick" is shown as "Quick start".
    EXPECT_EQ(list->cellText(1, 0), "2024-03-07 18:01");
    EXPECT_EQ(list->cellText(1, 1), "Quick start");
    EXPECT_EQ(list->cellText(1, 2), "1.3 KM");
    EXPECT_EQ(list->cellText(1, 3), "00:10:00");
    EXPECT_EQ(list->cellText(1, 9), "Treadmill");
    EXPECT_EQ(list->selectedId(), second) << "the newest record is chosen at first";
    EXPECT_TRUE(list->message().isEmpty());
}

TEST_F(WorkoutDialogs, AnEmptyStoreListsNothingAndSaysSo) {
    ExportDialog* list = actions->openExportList();
    EXPECT_TRUE(list->listedIds().empty());
    EXPECT_EQ(list->selectedId(), std::nullopt);
    EXPECT_EQ(list->message(), "No workouts were saved in these days.");
    // With nothing listed there is nothing selected, and the export has to stop at that with a
    // message.
    list->exportSelected();
    EXPECT_EQ(list->message(), "Choose a workout to export.");
}

TEST_F(WorkoutDialogs, ExportWritesTheChosenFormatToTheChosenPath) {
    struct Case {
        WorkoutFormat format;
        const char* file;
        QByteArray mark;  // what the file must hold
    };
    const std::int64_t id = add(record("1", "DEV_Treadmill", trace('T', kTreadmill)));
    ExportDialog* list = actions->openExportList();
    for (const Case& c : {Case{WorkoutFormat::Fit, "run.fit", ".FIT"},
                          Case{WorkoutFormat::Tcx, "run.tcx", "<TrainingCenterDatabase"}}) {
        SCOPED_TRACE(c.file);
        const QString path = home.filePath(c.file);
        QString offered;
        // Takes the place of the file dialog: the list hands it the name it would suggest and
        // writes to the path it returns. The lambda refers to variables of this pass of the loop,
        // so it is set anew each time.
        list->setDestinationChooser([&](const QString& suggested, WorkoutFormat) {
            offered = suggested;
            return std::optional<QString>(path);
        });
        ASSERT_TRUE(list->select(id));
        list->setFormat(c.format);
        list->exportSelected();
        // The suggested name is made of the record's id and its save time without separators, so
        // for id 1 and FIT it ends in workout-1-20240307180100.fit.
        EXPECT_TRUE(offered.endsWith("workout-" + QString::number(id) + "-20240307180100." +
                                     workoutFormatSuffix(c.format)))
            << offered.toStdString();
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // The mark is searched for in the whole file because neither format begins with it: a FIT
        // header has other bytes before its .FIT.
        EXPECT_TRUE(written.readAll().contains(c.mark));
        EXPECT_EQ(list->message(), "Exported the workout as " + workoutFormatName(c.format) + " to " + path);
    }
}

TEST_F(WorkoutDialogs, AFailedExportSaysWhyAndLeavesTheFileThereAndTheStoreUntouched) {
    const std::int64_t broken = add(record("1", "DEV_Treadmill", "not,a,trace\r\n"));
    const std::int64_t good = add(record("1", "DEV_Treadmill", trace('T', kTreadmill)));
    const QString kept = home.filePath("kept.fit");
    {
        QFile before(kept);
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        // Stands for a file the user exported before, at the very path that the failing export is
        // given.
        before.write("earlier export");
    }
    ExportDialog* list = actions->openExportList();
    struct Case {
        const char* name;
        std::int64_t id;
        QString path;
        QString says;
    };
    // The first case fails in the record, the others in the path. The store's path takes a detour
    // through "..", so comparing it as text with the real one would not recognise it. The journal
    // belongs to the store as well, even though no such file exists at that moment.
    for (const Case& c : {Case{"an unreadable trace", broken, kept, "the record cannot be exported"},
                          Case{"a folder that is not there", good, home.filePath("missing/run.fit"),
                               "Could not export the workout to " + home.filePath("missing/run.fit")},
                          Case{"the store", good, home.filePath("documents/../documents/data.db"),
                               "it is the store of the workout history"},
                          Case{"the store's journal", good, home.filePath("documents/data.db-journal"),
                               "it is the store of the workout history"}}) {
        SCOPED_TRACE(c.name);
        list->setDestinationChooser(
            [&](const QString&, WorkoutFormat) { return std::optional<QString>(c.path); });
        // The records differ between the cases, so each one selects its own before exporting.
        ASSERT_TRUE(list->select(c.id));
        list->exportSelected();
        EXPECT_TRUE(list->message().startsWith("Could not export")) << list->message().toStdString();
        EXPECT_TRUE(list->message().contains(c.says)) << list->message().toStdString();
    }
    QFile after(kept);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // The old content is still there, so the trace has to be found unreadable before the target
    // file is emptied for writing.
    EXPECT_EQ(after.readAll(), "earlier export");
    // A refused or failed export must not leave an empty file behind either.
    EXPECT_FALSE(QFile::exists(home.filePath("missing/run.fit")));
    EXPECT_FALSE(QFile::exists(home.filePath("documents/data.db-journal")));
    EXPECT_TRUE(app.database().getHistory(good)) << "the store is still the store";
}

TEST_F(WorkoutDialogs, ARecordDeletedWhileListedIsReportedAsGone) {
    const std::int64_t id = add(record("1", "DEV_Treadmill", trace('T', kTreadmill)));
    ExportDialog* list = actions->openExportList();
    // The dialog keeps showing the row that it read when it opened, so both of its actions have to
    // look the record up again.
    ASSERT_TRUE(app.database().deleteHistory(id));
    // Fails the test if it is called at all: the lookup has to come before the user is asked for a
    // path.
    list->setDestinationChooser([&](const QString&, WorkoutFormat) {
        ADD_FAILURE() << "no destination is asked for a record that is gone";
        return std::optional<QString>();
    });
    list->exportSelected();
    EXPECT_EQ(list->message(), "This workout is no longer in the history.");
    list->showDetails();
    EXPECT_EQ(list->message(), "This workout is no longer in the history.");
    EXPECT_EQ(actions->detail(), nullptr);
}

// The value axis of the chart that draws the series, which names the unit.
QString unitOf(QLineSeries& line) {
    for (QAbstractAxis* axis : line.attachedAxes()) {
        if (axis->alignment() == Qt::AlignLeft) return axis->titleText();
    }
    return {};
}

TEST_F(WorkoutDialogs, TheDetailDrawsEverySampleOfTheTraceByMachineInTheRecordsUnits) {
    struct Case {
        const char* name;
        std::string device;
        char letter;
        std::string unitType;
        std::vector<Sample> samples;
        QString third;  // the series after speed and heart rate
        double thirdFirst, thirdLast;
        QString speedUnit, thirdUnit;
    };
    // The imperial case has the same samples and expects the same numbers as the metric one: the
    // unit type changes the names of the units, and the stored values are drawn without
    // conversion. For a bike the third chart shows power instead of distance.
    for (const Case& c :
         {Case{"treadmill", "DEV_Treadmill", 'T', "1", kTreadmill, "distance", 0.1, 0.5, "km/h", "km"},
          Case{"imperial treadmill", "DEV_Treadmill", 'T', "2", kTreadmill, "distance", 0.1, 0.5, "mph",
               "miles"},
          Case{"bike", "DEV_Bike", 'B', "1", kBike, "power", 80, 120, "km/h", "W"}}) {
        SCOPED_TRACE(c.name);
        plugins::HistoryRow row = record("1", c.device, trace(c.letter, c.samples));
        row.unitType = c.unitType;
        WorkoutDetailDialog* detail = actions->openDetail(add(row));
        ASSERT_NE(detail, nullptr);
        EXPECT_TRUE(detail->message().isEmpty()) << detail->message().toStdString();
        const QLabel* average = detail->findChild<QLabel*>("detailSpeed");
        ASSERT_NE(average, nullptr);
        // This average is the speed stored in the record and not one worked out from the trace,
        // whose treadmill samples have a mean of 7.0.
        EXPECT_EQ(average->text(), "7.8 " + c.speedUnit);
        const auto n = static_cast<qsizetype>(c.samples.size());
        struct Expected {
            QString key;
            double first, last;
            QString unit;
        };
        for (const Expected& e :
             {Expected{"speed", c.samples.front().speed, c.samples.back().speed, c.speedUnit},
              Expected{"heart", double(c.samples.front().heart), double(c.samples.back().heart), "bpm"},
              Expected{c.third, c.thirdFirst, c.thirdLast, c.thirdUnit}}) {
            SCOPED_TRACE(e.key.toStdString());
            QLineSeries* line = series(*detail, e.key);
            ASSERT_NE(line, nullptr);
            // The exact count shows that no sample was left out or drawn twice, so checking the
            // first and last points is then enough for the ends.
            ASSERT_EQ(line->count(), n);
            EXPECT_NEAR(line->at(0).y(), e.first, 1e-6);
            EXPECT_NEAR(line->at(n - 1).y(), e.last, 1e-6);
            // Minutes from the start, which lies five seconds before the first line.
            EXPECT_NEAR(line->at(0).x(), 5.0 / 60, 1e-9);
            // With lines five seconds apart, the last of four samples lies at 20 seconds, a third
            // of a minute.
            EXPECT_NEAR(line->at(n - 1).x(), 5.0 * double(n) / 60, 1e-9);
            EXPECT_EQ(unitOf(*line), e.unit);
        }
        // Closed before the next case opens the detail of another record.
        detail->close();
    }
}

TEST_F(WorkoutDialogs, ATraceThatCannotBeDrawnShowsAMessageInsteadOfCharts) {
    struct Case {
        const char* name;
        std::string detail;
        QString says;
    };
    // The malformed trace mixes a line without fields, a date with day 99 and bytes that are not
    // valid UTF-8. With no line left to draw, the dialog still opens, but with a message and
    // without any chart.
    for (const Case& c : {Case{"empty", "", "This workout has no trace to draw."},
                          Case{"malformed", "garbage\r\n12/99/2024,xx,T,,,\r\n\xff\xfe",
                               "The trace of this workout cannot be drawn"}}) {
        SCOPED_TRACE(c.name);
        WorkoutDetailDialog* detail = actions->openDetail(add(record("1", "DEV_Treadmill", c.detail)));
        ASSERT_NE(detail, nullptr);
        EXPECT_TRUE(detail->message().startsWith(c.says)) << detail->message().toStdString();
        EXPECT_TRUE(detail->findChildren<QChartView*>().isEmpty());
        detail->close();
    }
}

TEST_F(WorkoutDialogs, LinesThatCannotBeReadAreLeftOutOfTheChartsAndCounted) {
    struct Case {
        const char* name;
        int broken;
        QString says;
    };
    // The three cases cover the three forms of the note: no mention of lines left out, the
    // singular, and the plural with a count.
    for (const Case& c : {Case{"none", 0, "last readings."},
                          Case{"one", 1, "One line of the trace could not be read and is left out."},
                          Case{"two", 2, "2 lines of the trace could not be read and are left out."}}) {
        SCOPED_TRACE(c.name);
        std::string detail = trace('T', kTreadmill);
        // The date, the clock and the machine letter are good here, so the line fails at the heart
        // rate, after part of it could already be read.
        for (int i = 0; i < c.broken; ++i) detail += "03/07/2024,18:01:00,T,not a heart rate\r\n";
        WorkoutDetailDialog* shown = actions->openDetail(add(record("1", "DEV_Treadmill", detail)));
        ASSERT_NE(shown, nullptr);
        QLineSeries* speed = series(*shown, "speed");
        ASSERT_NE(speed, nullptr);
        // The good lines are drawn in full, whatever the number of broken ones after them.
        EXPECT_EQ(speed->count(), static_cast<qsizetype>(kTreadmill.size()));
        const QLabel* note = shown->findChild<QLabel*>("detailNote");
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->text().endsWith(c.says)) << note->text().toStdString();
        shown->close();
    }
}

// The action can open just one record, so both no tick and two ticks lead to the list, where the
// user picks one.
TEST_F(WorkoutDialogs, TheDetailActionOpensTheOneTickedRecordElseTheList) {
    const std::int64_t first = add(record("1", "DEV_Treadmill", trace('T', kTreadmill)));
    const std::int64_t second = add(record("1", "DEV_Bike", trace('B', kBike)));
    struct Case {
        const char* name;
        std::vector<std::int64_t> ticked;
        bool detail;
    };
    for (const Case& c : {Case{"one ticked", {first}, true}, Case{"none ticked", {}, false},
                          Case{"two ticked", {first, second}, false}}) {
        SCOPED_TRACE(c.name);
        scene::History& history = historyTicking(c.ticked);
        // Makes sure that the ticks have reached the history screen, as otherwise a wrong dialog
        // below could be due to the setup.
        EXPECT_EQ(history.tickedIds().size(), c.ticked.size());
        QDialog* opened = actions->openDetailOfTicked();
        ASSERT_NE(opened, nullptr);
        if (c.detail) {
            // The action returns whichever dialog it opened, so comparing the pointer with the two
            // accessors tells which one it was.
            ASSERT_EQ(opened, actions->detail());
            EXPECT_EQ(actions->detail()->recordId(), first);
        } else {
            ASSERT_EQ(opened, actions->exportList());
            EXPECT_EQ(actions->exportList()->listedIds(), (std::vector<std::int64_t>{second, first}));
        }
        opened->close();
        // Leaves the history screen, so that the next case enters it afresh and does not start
        // with the ticks of this one.
        app.scenes.gotoScene("menu", scenegraph::Transition::None, 0);
        ports.scheduler.advance(1000);
    }
}

}  // namespace
}  // namespace pacelink::desktop
