// The registry of shared objects: creation on first use, in the declared order, torn down newest first; a
// factory that fails leaves its entry to be made again.
#include "core/registry/registry.h"

#include <QTest>
#include <memory>
#include <stdexcept>

namespace {

// Its destructor writes to the log, so a test can read the teardown order after the registry has
// gone; the log must outlive the object.
struct First {
    explicit First(QStringList* log)
        : log(log) {}
    ~First() { *log << QStringLiteral("~First"); }
    QStringList* log;
};

struct Second {
    Second(First& first, QStringList* log)
        : first(first)
        , log(log) {}
    ~Second() { *log << QStringLiteral("~Second"); }
    // Refers to the First that the registry owns, so this object has to be destroyed before that
    // one.
    First& first;
    QStringList* log;
};

} // namespace

class TestRegistry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void createsOnFirstUseAndTearsDownNewestFirst() {
        QStringList log;
        {
            // The inner scope ends the registry before the log is compared, while the log outside
            // is still alive for the destructors to append to.
            Registry registry;
            registry.provideLazy<First>([&log](Registry&) { return std::make_unique<First>(&log); },
                                        QStringLiteral("First"));
            registry.provideLazy<Second>([&log](Registry& r) { return std::make_unique<Second>(r.get<First>(), &log); },
                                         QStringLiteral("Second"));
            QVERIFY(registry.created().isEmpty());
            // Only Second is asked for. Its factory calls get<First>(), so First is finished
            // before Second and created() lists them in that order.
            Second& second = registry.get<Second>();
            QCOMPARE(&registry.get<Second>(), &second);
            QCOMPARE(&second.first, &registry.get<First>());
            QCOMPARE(registry.created(), (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
        }
        QCOMPARE(log, (QStringList{QStringLiteral("~Second"), QStringLiteral("~First")}));
    }

    // A factory that throws once: the next look-up makes the entry, rather than reporting a false cycle.
    void failedFactoryCanBeRetried() {
        // Declared before the registry, and so destroyed after it, because ~First still writes
        // here.
        QStringList log;
        Registry registry;
        int attempts = 0;
        registry.provideLazy<First>(
            [&](Registry&) {
                if (++attempts == 1)
                    throw std::runtime_error("not yet");
                return std::make_unique<First>(&log);
            },
            QStringLiteral("First"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, registry.get<First>());
        QVERIFY(registry.created().isEmpty());
        registry.get<First>();
        QCOMPARE(attempts, 2);
        QCOMPARE(registry.created(), QStringList{QStringLiteral("First")});
    }

    void cycleIsReported() {
        Registry registry;
        registry.provideLazy<First>(
            [](Registry& r) -> std::unique_ptr<First> {
                // Asks for the entry that is still being made, so the look-up has to throw
                // std::logic_error instead of calling this factory again without end.
                r.get<First>();
                return nullptr;
            },
            QStringLiteral("First"));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, registry.get<First>());
    }
};

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
