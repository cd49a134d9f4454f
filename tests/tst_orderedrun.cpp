#include "cli/OrderedRun.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using Run = tunovo::cli::OrderedRun<int, int>;

class TestOrderedRun final : public QObject
{
    Q_OBJECT

private slots:
    void reportsInInputOrder_data();
    void reportsInInputOrder();
    void keepsAtMostAWindowWaiting();
    void stopsFromTheReport_data();
    void stopsFromTheReport();
};

namespace {

std::vector<int> numbers(int count)
{
    std::vector<int> items(std::size_t(count), 0);
    for (int index = 0; index < count; ++index)
        items[std::size_t(index)] = index;
    return items;
}

void noNotice(const QString &text)
{
    QFAIL(qPrintable(QStringLiteral("unexpected notice: ") + text));
}

} // namespace

void TestOrderedRun::reportsInInputOrder_data()
{
    QTest::addColumn<int>("jobs");

    QTest::newRow("one job") << 1;
    QTest::newRow("two jobs") << 2;
    QTest::newRow("eight jobs") << 8;
}

// Items done out of order (the later ones are quicker) still come out in order, each with its
// own result.
void TestOrderedRun::reportsInInputOrder()
{
    QFETCH(int, jobs);
    const std::vector<int> items = numbers(120);
    Run run(jobs, items);
    std::vector<int> reported;
    const bool completed = run.run(
        [](const int &item) {
            std::this_thread::sleep_for(std::chrono::microseconds((120 - item) % 9 * 200));
            return item * 3;
        },
        noNotice,
        [&](const int &item, int &result) {
            QCOMPARE(result, item * 3);
            reported.push_back(item);
        });
    QVERIFY(completed);
    QCOMPARE(reported, items);
}

// A slow report holds the workers back: no item is taken more than a window (4 per job) past the
// one being reported, so memory stays bounded however many items there are.
void TestOrderedRun::keepsAtMostAWindowWaiting()
{
    const int jobs = 2;
    const int window = jobs * 4;
    const std::vector<int> items = numbers(60);
    Run run(jobs, items);
    std::atomic<int> furthest { -1 };
    int mostAhead = 0;
    const bool completed = run.run(
        [&](const int &item) {
            int seen = furthest.load();
            while (item > seen && !furthest.compare_exchange_weak(seen, item)) { }
            return item;
        },
        noNotice,
        [&](const int &item, int &) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            mostAhead = std::max(mostAhead, furthest.load() - item);
        });
    QVERIFY(completed);
    QVERIFY2(mostAhead <= window, qPrintable(QString::number(mostAhead)));
    QVERIFY(mostAhead > 0); // it does run ahead
}

void TestOrderedRun::stopsFromTheReport_data()
{
    QTest::addColumn<int>("jobs");

    QTest::newRow("one job") << 1;
    QTest::newRow("four jobs") << 4;
}

// Once stopped, nothing more is reported and the run says it did not complete.
void TestOrderedRun::stopsFromTheReport()
{
    QFETCH(int, jobs);
    const std::vector<int> items = numbers(500);
    Run run(jobs, items);
    int reports = 0;
    const bool completed = run.run([](const int &item) { return item; }, noNotice,
                                   [&](const int &item, int &) {
                                       ++reports;
                                       if (item == 10)
                                           run.stop();
                                   });
    QVERIFY(!completed);
    QCOMPARE(reports, 11);
}

QTEST_GUILESS_MAIN(TestOrderedRun)
#include "tst_orderedrun.moc"
