#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace tunovo {

// For the benchmarks only: with TUNOVO_BENCH_FIRST_PAINT set in the environment, the program
// prints the wall-clock time (CLOCK_REALTIME, nanoseconds) once the widget's first paint is done,
// and quits. Without it nothing is installed.
class FirstPaintReport final : public QObject
{
public:
    static void installOn(QObject *paintedWidget)
    {
        if (paintedWidget && qEnvironmentVariableIsSet("TUNOVO_BENCH_FIRST_PAINT"))
            paintedWidget->installEventFilter(new FirstPaintReport(paintedWidget));
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // After the paint and the flush that follow this event.
            QTimer::singleShot(0, this, [] {
                timespec now {};
                clock_gettime(CLOCK_REALTIME, &now);
                std::printf("first-paint %lld\n",
                            static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    explicit FirstPaintReport(QObject *parent)
        : QObject(parent)
    { }
    bool m_seen = false;
};

} // namespace tunovo
