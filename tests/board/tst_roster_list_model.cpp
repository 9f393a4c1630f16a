// The teacher's roster as a list model: raised hands first, one row per student, and updates that keep rows
// (and so a view's current row, selection and row widgets) instead of resetting.

#include "features/live_classroom/models/roster_list_model.h"
#include "features/live_classroom/state/classroom_provider.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A roster written compactly: "a" a student, "a!" with a raised hand, "a+m" / "a+c" with the microphone / camera
// right; the name is the id in upper case.
QList<RosterEntry> roster(const QStringList& entries) {
    QList<RosterEntry> list;
    for (const QString& text : entries) {
        RosterEntry entry;
        const qsizetype end = text.indexOf(QRegularExpression(u"[!+]"_s));
        entry.userId = text.left(end);
        entry.name = entry.userId.toUpper();
        entry.handRaised = text.contains(u'!');
        entry.micGranted = text.contains(u"+m"_s);
        entry.camGranted = text.contains(u"+c"_s);
        list.append(entry);
    }
    return list;
}

QStringList ids(const RosterListModel& model) {
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list << model.index(row).data(RosterListModel::UserIdRole).toString();
    return list;
}

} // namespace

class TestRosterListModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // From one roster to the next: the rows that result, and what the views are told. `changed` lists the rows
    // (after the update) reported through dataChanged.
    void updates_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("moved");
        QTest::addColumn<QStringList>("changed");

        QTest::newRow("same roster: nothing") << QStringList{u"a"_s, u"b"_s} << QStringList{u"a"_s, u"b"_s}
                                              << QStringList{u"a"_s, u"b"_s} << 0 << 0 << 0 << QStringList{};
        QTest::newRow("first roster") << QStringList{} << QStringList{u"a"_s, u"b"_s, u"c"_s}
                                      << QStringList{u"a"_s, u"b"_s, u"c"_s} << 3 << 0 << 0 << QStringList{};
        QTest::newRow("a right given: that row only")
            << QStringList{u"a"_s, u"b"_s, u"c"_s} << QStringList{u"a"_s, u"b+m"_s, u"c"_s}
            << QStringList{u"a"_s, u"b"_s, u"c"_s} << 0 << 0 << 0 << QStringList{u"b"_s};
        QTest::newRow("a hand raised moves up")
            << QStringList{u"a"_s, u"b"_s, u"c"_s} << QStringList{u"a"_s, u"b"_s, u"c!"_s}
            << QStringList{u"c"_s, u"a"_s, u"b"_s} << 0 << 0 << 1 << QStringList{u"c"_s};
        QTest::newRow("a hand lowered goes back to its place")
            << QStringList{u"a"_s, u"b"_s, u"c!"_s} << QStringList{u"a"_s, u"b"_s, u"c"_s}
            << QStringList{u"a"_s, u"b"_s, u"c"_s} << 0 << 0 << 2 << QStringList{u"c"_s};
        QTest::newRow("one leaves, one joins")
            << QStringList{u"a"_s, u"b"_s, u"c"_s} << QStringList{u"a"_s, u"c"_s, u"d"_s}
            << QStringList{u"a"_s, u"c"_s, u"d"_s} << 1 << 1 << 0 << QStringList{};
        QTest::newRow("everyone leaves") << QStringList{u"a"_s, u"b"_s} << QStringList{} << QStringList{} << 0 << 1 << 0
                                         << QStringList{};
        QTest::newRow("a repeated id is listed once") << QStringList{} << QStringList{u"a"_s, u"b"_s, u"a+m"_s}
                                                      << QStringList{u"a"_s, u"b"_s} << 2 << 0 << 0 << QStringList{};
        QTest::newRow("raised hands first, each group in order")
            << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s} << QStringList{u"a"_s, u"b!"_s, u"c"_s, u"d!"_s}
            << QStringList{u"b"_s, u"d"_s, u"a"_s, u"c"_s} << 0 << 0 << 2 << QStringList{u"b"_s, u"d"_s};
    }
    void updates() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        RosterListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRoster(roster(before));
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);

        model.setRoster(roster(after));

        QTEST(ids(model), "rows");
        QCOMPARE(reset.size(), 0);
        QCOMPARE(layout.size(), 0);
        QTEST(int(inserted.size()), "inserted");
        QTEST(int(removed.size()), "removed");
        QTEST(int(moved.size()), "moved");
        QStringList changedRows;
        for (const QList<QVariant>& signal : changed) {
            const auto topLeft = signal.at(0).value<QModelIndex>();
            const auto bottomRight = signal.at(1).value<QModelIndex>();
            QCOMPARE(topLeft, bottomRight); // one row at a time: a row widget is updated alone
            changedRows << topLeft.data(RosterListModel::UserIdRole).toString();
        }
        QTEST(changedRows, "changed");
    }

    void rowsCarryTheEntry() {
        RosterListModel model;
        QList<RosterEntry> list = roster({u"s1!+m+c"_s, u"s2"_s});
        list[1].name.clear();
        model.setRoster(list);
        const QModelIndex first = model.index(0);
        QCOMPARE(first.data(RosterListModel::UserIdRole).toString(), u"s1"_s);
        QCOMPARE(first.data(Qt::DisplayRole).toString(), u"S1"_s);
        QVERIFY(first.data(RosterListModel::HandRaisedRole).toBool());
        QVERIFY(first.data(RosterListModel::MicGrantedRole).toBool());
        QVERIFY(first.data(RosterListModel::CamGrantedRole).toBool());
        // An empty name shows the fallback; the name itself stays empty.
        QCOMPARE(model.index(1).data(Qt::DisplayRole).toString(), u"طالب"_s);
        QCOMPARE(model.index(1).data(RosterListModel::NameRole).toString(), QString());
        QCOMPARE(model.rowOf(u"s2"_s), 1);
        QCOMPARE(model.rowOf(u"nobody"_s), -1);
        QVERIFY(!model.index(2).isValid());
        QCOMPARE(model.roleNames().value(RosterListModel::HandRaisedRole), QByteArray("handRaised"));
    }

    // A view's current row and selection follow their student through moves, joins and departures around it.
    void currentRowAndSelectionFollowTheStudent() {
        RosterListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QItemSelectionModel selection(&model);
        model.setRoster(roster({u"a"_s, u"b"_s, u"c"_s}));
        selection.setCurrentIndex(model.index(1), QItemSelectionModel::ClearAndSelect);
        QSignalSpy currentMoved(&selection, &QItemSelectionModel::currentChanged);

        model.setRoster(roster({u"x"_s, u"a"_s, u"b"_s, u"c!"_s})); // one joins at the top, c raises a hand
        QCOMPARE(selection.currentIndex().data(RosterListModel::UserIdRole).toString(), u"b"_s);
        model.setRoster(roster({u"b+m"_s, u"c"_s})); // two leave, b may speak
        QCOMPARE(selection.currentIndex().data(RosterListModel::UserIdRole).toString(), u"b"_s);
        QVERIFY(selection.isSelected(selection.currentIndex()));
        QVERIFY(selection.currentIndex().data(RosterListModel::MicGrantedRole).toBool());
        QCOMPARE(selection.selectedIndexes().size(), 1);
    }

    // An absurdly long roster is cut, and an unchanged one costs no signal at all.
    void longRosterIsCut() {
        QStringList entries;
        for (int i = 0; i < RosterListModel::kMaxRows + 50; ++i)
            entries << QStringLiteral("s%1").arg(i);
        RosterListModel model;
        model.setRoster(roster(entries));
        QCOMPARE(model.rowCount(), RosterListModel::kMaxRows);
        QCOMPARE(model.index(0).data(RosterListModel::UserIdRole).toString(), u"s0"_s);
        QSignalSpy any(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.setRoster(roster(entries));
        QCOMPARE(any.size() + inserted.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRosterListModel)
#include "tst_roster_list_model.moc"
