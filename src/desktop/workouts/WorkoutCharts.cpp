#include "desktop/workouts/WorkoutCharts.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPainter>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <array>
#include <cmath>

namespace pacelink::desktop {

namespace {

constexpr double kSecondsPerMinute = 60;
constexpr double kMostTimeTicks = 8;
constexpr std::array<const char*, 4> kColours = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd"};

struct Span {
    double low = 0;
    double high = 0;
};

Span valueSpan(const QList<QPointF>& points) {
    Span span{points.front().y(), points.front().y()};
    for (const QPointF& point : points) {
        span.low = std::min(span.low, point.y());
        span.high = std::max(span.high, point.y());
    }
    // A flat line sits inside its axis rather than on its edge; values are never negative.
    const double margin =
        span.high > span.low ? (span.high - span.low) * 0.1 : std::max(1.0, span.high * 0.1);
    return {std::max(0.0, span.low - margin), span.high + margin};
}

// The spacing of the time axis's ticks: the first step of a clock's usual ones that gives
// at most eight ticks, so that the axis ends where the workout does and reads in round
// minutes.
double minuteStep(double lastMinute) {
    constexpr std::array<double, 11> kSteps = {0.25, 0.5, 1, 2, 5, 10, 15, 20, 30, 60, 120};
    for (const double step : kSteps) {
        if (lastMinute / step <= kMostTimeTicks) return step;
    }
    return std::ceil(lastMinute / kMostTimeTicks / kSteps.back()) * kSteps.back();
}

// As many decimals as the axis's tick spacing needs: none for whole steps.
const char* labelFormat(const QValueAxis& axis) {
    const double step = (axis.max() - axis.min()) / std::max(1, axis.tickCount() - 1);
    if (step >= 1) return "%.0f";
    return step >= 0.1 ? "%.1f" : "%.2f";
}

enum class TimeTitle { Shown, Hidden };

QChartView* chartOf(const WorkoutCurve& curve, const char* colour, double lastMinute, TimeTitle timeTitle) {
    auto* series = new QLineSeries;
    series->setObjectName(curve.key);
    series->setName(curve.title);
    series->setColor(QColor(colour));
    for (const QPointF& point : curve.points) series->append(point.x() / kSecondsPerMinute, point.y());

    auto* chart = new QChart;
    chart->addSeries(series);
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->setMargins(QMargins(4, 0, 4, 0));

    auto* time = new QValueAxis;
    // The charts share the time axis, so only the lowest one names it.
    if (timeTitle == TimeTitle::Shown) time->setTitleText("Time (min)");
    time->setRange(0, std::max(lastMinute, 1.0 / kSecondsPerMinute));
    time->setTickType(QValueAxis::TicksDynamic);
    time->setTickAnchor(0);
    const double step = minuteStep(lastMinute);
    time->setTickInterval(step);
    time->setLabelFormat(step >= 1 ? "%.0f" : step >= 0.5 ? "%.1f" : "%.2f");
    chart->addAxis(time, Qt::AlignBottom);
    series->attachAxis(time);

    auto* value = new QValueAxis;
    value->setTitleText(curve.unit);
    const Span span = valueSpan(curve.points);
    value->setRange(span.low, span.high);
    value->applyNiceNumbers();
    value->setLabelFormat(labelFormat(*value));
    chart->addAxis(value, Qt::AlignLeft);
    series->attachAxis(value);

    auto* view = new QChartView(chart);
    view->setObjectName(curve.key + "Chart");
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

}  // namespace

QWidget* makeWorkoutCharts(const std::vector<WorkoutCurve>& curves, QWidget* parent) {
    auto* charts = new QWidget(parent);
    charts->setObjectName("workoutCharts");
    auto* layout = new QVBoxLayout(charts);
    layout->setContentsMargins(0, 0, 0, 0);
    double lastSecond = 0;
    for (const WorkoutCurve& curve : curves) {
        if (!curve.points.isEmpty()) lastSecond = std::max(lastSecond, curve.points.back().x());
    }
    std::vector<const WorkoutCurve*> drawn;
    for (const WorkoutCurve& curve : curves) {
        if (!curve.points.isEmpty()) drawn.push_back(&curve);
    }
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const TimeTitle title = i + 1 == drawn.size() ? TimeTitle::Shown : TimeTitle::Hidden;
        layout->addWidget(
            chartOf(*drawn[i], kColours[i % kColours.size()], lastSecond / kSecondsPerMinute, title), 1);
    }
    return charts;
}

}  // namespace pacelink::desktop
