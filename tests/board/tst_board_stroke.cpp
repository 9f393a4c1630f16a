#include "core/network/api_exception.h"
#include "features/live_classroom/models/board_stroke.h"
#include "features/live_classroom/models/stroke_list.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// JSON written with single quotes, which keeps the tables readable.
QByteArray json(const char* text) {
    return QByteArray(text).replace('\'', '"');
}

// The record read from `json`, a JSON object in text form.
BoardStroke read(const QByteArray& json) {
    return BoardStroke::fromJson(QJsonDocument::fromJson(json).object());
}

} // namespace

class TestBoardStroke : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsMembers_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("hexColor");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("erase");
        QTest::addColumn<QList<double>>("points");

        QTest::newRow("full")
            << json("{'id':'17-0','color':'#FF0000','width':6,'erase':true,'points':[0.1,0.2,0.3,0.4]}") << u"17-0"_s
            << u"#FF0000"_s << 6.0 << true << QList<double>{0.1, 0.2, 0.3, 0.4};
        QTest::newRow("empty object") << QByteArray("{}") << u"null"_s << u"#000000"_s << 4.0 << false
                                      << QList<double>{};
        QTest::newRow("numeric id") << json("{'id':42}") << u"42"_s << u"#000000"_s << 4.0 << false << QList<double>{};
        QTest::newRow("null id") << json("{'id':null}") << u"null"_s << u"#000000"_s << 4.0 << false << QList<double>{};
        QTest::newRow("colour word kept")
            << json("{'color':'red'}") << u"null"_s << u"red"_s << 4.0 << false << QList<double>{};
        QTest::newRow("erase as text is false")
            << json("{'erase':'true'}") << u"null"_s << u"#000000"_s << 4.0 << false << QList<double>{};
        QTest::newRow("erase 1 is false")
            << json("{'erase':1}") << u"null"_s << u"#000000"_s << 4.0 << false << QList<double>{};
        QTest::newRow("odd point count kept") << json("{'points':[0.5,0.5,0.7]}") << u"null"_s << u"#000000"_s << 4.0
                                              << false << QList<double>{0.5, 0.5, 0.7};
        QTest::newRow("points outside the board kept")
            << json("{'points':[-0.5,1.5]}") << u"null"_s << u"#000000"_s << 4.0 << false << QList<double>{-0.5, 1.5};
        QTest::newRow("null points") << json("{'points':null}") << u"null"_s << u"#000000"_s << 4.0 << false
                                     << QList<double>{};
    }
    void readsMembers() {
        QFETCH(QByteArray, json);
        const BoardStroke stroke = read(json);
        QTEST(stroke.id, "id");
        QTEST(stroke.hexColor, "hexColor");
        QTEST(stroke.width, "width");
        QTEST(stroke.erase, "erase");
        QTEST(stroke.points, "points");
    }

    // Records that fail: the channel drops such a stroke and keeps the rest of its event.
    void refusesBadRecords_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("text point") << json("{'points':[0.1,'0.2']}");
        QTest::newRow("null point") << json("{'points':[0.1,null]}");
        QTest::newRow("nested point") << json("{'points':[[0.1,0.2]]}");
        QTest::newRow("points object") << json("{'points':{'x':1}}");
        QTest::newRow("colour number") << json("{'color':16711680}");
        QTest::newRow("width text") << json("{'width':'4'}");
    }
    void refusesBadRecords() {
        QFETCH(QByteArray, json);
        QVERIFY(!QJsonDocument::fromJson(json).isNull());
        QVERIFY_THROWS_EXCEPTION(ApiFormatError, read(json));
    }

    // Values no JSON text carries but a decoder or a caller may hand in.
    void refusesNonFiniteNumbers_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("value");
        QTest::newRow("NaN point") << u"points"_s << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinite point") << u"points"_s << std::numeric_limits<double>::infinity();
        QTest::newRow("infinite width") << u"width"_s << -std::numeric_limits<double>::infinity();
        QTest::newRow("NaN width") << u"width"_s << std::numeric_limits<double>::quiet_NaN();
    }
    void refusesNonFiniteNumbers() {
        QFETCH(QString, key);
        QFETCH(double, value);
        QJsonObject json;
        if (key == u"points")
            json.insert(key, QJsonArray{0.5, value});
        else
            json.insert(key, value);
        QVERIFY_THROWS_EXCEPTION(ApiFormatError, BoardStroke::fromJson(json));
    }

    void refusesAMillionPointsQuickly() {
        QJsonArray points;
        for (int i = 0; i < 2'000'000; ++i)
            points.append(0.5);
        QJsonObject json;
        json.insert(u"points"_s, points);
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(ApiFormatError, BoardStroke::fromJson(json));
        QVERIFY(clock.elapsed() < 100);

        // The largest stroke allowed is still read whole.
        while (points.size() > BoardStroke::maxPointNumbers)
            points.removeLast();
        json.insert(u"points"_s, points);
        QCOMPARE(BoardStroke::fromJson(json).points.size(), BoardStroke::maxPointNumbers);
    }

    void roundTripsThroughJson() {
        BoardStroke stroke;
        stroke.id = u"1734000000000000-3"_s;
        stroke.hexColor = u"#1A2B3C"_s;
        stroke.width = 2.5;
        stroke.erase = true;
        stroke.points = {0, 1, 0.25, 0.75};
        const QJsonObject json = stroke.toJson();
        QCOMPARE(json.keys(), (QStringList{u"color"_s, u"erase"_s, u"id"_s, u"points"_s, u"width"_s}));
        QVERIFY(json.value(u"width"_s).isDouble());
        QVERIFY(json.value(u"erase"_s).isBool());
        // Through text, as the channel carries it.
        const QJsonObject back = QJsonDocument::fromJson(QJsonDocument(json).toJson()).object();
        QCOMPARE(BoardStroke::fromJson(back), stroke);
    }

    void colour_data() {
        QTest::addColumn<QString>("hexColor");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("red") << u"#FF0000"_s << QColor(255, 0, 0);
        QTest::newRow("lower case") << u"#1a2b3c"_s << QColor(0x1a, 0x2b, 0x3c);
        QTest::newRow("alpha digits ignored") << u"#80FF0000"_s << QColor(255, 0, 0);
        QTest::newRow("without hash") << u"00FF00"_s << QColor(0, 255, 0);
        QTest::newRow("short value") << u"#FF"_s << QColor(0, 0, 0xFF);
        QTest::newRow("colour word") << u"red"_s << QColor(0, 0, 0);
        QTest::newRow("empty") << QString() << QColor(0, 0, 0);
        QTest::newRow("hash only") << u"#"_s << QColor(0, 0, 0);
        QTest::newRow("two hashes") << u"##FF0000"_s << QColor(0, 0, 0);
        QTest::newRow("longer than 64 bits") << u"#10000000000000000"_s << QColor(0, 0, 0);
        QTest::newRow("spaces") << u"# FF0000"_s << QColor(0, 0, 0);
        QTest::newRow("hex prefix") << u"0xFF0000"_s << QColor(0, 0, 0);
    }
    void colour() {
        QFETCH(QString, hexColor);
        BoardStroke stroke;
        stroke.hexColor = hexColor;
        const QColor colour = stroke.color();
        QTEST(colour, "expected");
        QCOMPARE(colour.alpha(), 255);
    }

    void modeWire_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<BoardMode>("mode");
        QTest::newRow("camera") << u"camera"_s << BoardMode::camera;
        QTest::newRow("pdf") << u"pdf"_s << BoardMode::pdf;
        QTest::newRow("whiteboard") << u"whiteboard"_s << BoardMode::whiteboard;
        QTest::newRow("capital letter") << u"Whiteboard"_s << BoardMode::camera;
        QTest::newRow("padded") << u" pdf"_s << BoardMode::camera;
        QTest::newRow("empty") << QString() << BoardMode::camera;
    }
    void modeWire() {
        QFETCH(QString, text);
        QFETCH(BoardMode, mode);
        QCOMPARE(BoardModeWire::fromWire(text), mode);
        if (QString::fromLatin1(QTest::currentDataTag()) == text)
            QCOMPARE(BoardModeWire::wireName(mode), text);
    }

    // A board's copies share their strokes in blocks: appending to one copies its last block alone, and leaves
    // the other as it was.
    void strokeListCopiesShareAllButTheLastBlock() {
        const auto numbered = [](qsizetype n) {
            BoardStroke stroke;
            stroke.id = QString::number(n);
            stroke.points = {0.5, 0.5};
            return stroke;
        };
        constexpr qsizetype block = StrokeList::blockSize;
        const qsizetype count = 2 * block + 10;
        StrokeList list;
        for (qsizetype i = 0; i < count; ++i)
            list.append(numbered(i));
        StrokeList copy = list;
        copy.append(numbered(count));
        QCOMPARE(list.size(), count);
        QCOMPARE(copy.size(), count + 1);
        QCOMPARE(list.last().id, QString::number(count - 1));
        QCOMPARE(copy.last().id, QString::number(count));
        QCOMPARE(&copy.at(0), &list.at(0));
        QCOMPARE(&copy.at(2 * block - 1), &list.at(2 * block - 1));
        QVERIFY(&copy.at(2 * block) != &list.at(2 * block));
        list.append(numbered(-1));
        QCOMPARE(list.at(count).id, QStringLiteral("-1"));
        QCOMPARE(copy.at(count).id, QString::number(count));
        list.clear();
        QVERIFY(list.isEmpty());
        QCOMPARE(copy.size(), count + 1);
    }

    // Reading back in order, across block boundaries, and equality whatever the sharing.
    void strokeListReadsBackInOrder_data() {
        QTest::addColumn<qsizetype>("count");
        for (const qsizetype count : {qsizetype(0), qsizetype(1), StrokeList::blockSize, StrokeList::blockSize + 1})
            QTest::addRow("%lld", static_cast<long long>(count)) << count;
    }
    void strokeListReadsBackInOrder() {
        QFETCH(qsizetype, count);
        QList<BoardStroke> plain;
        for (qsizetype i = 0; i < count; ++i) {
            BoardStroke stroke;
            stroke.id = QString::number(i);
            stroke.width = double(i % 7);
            plain.append(stroke);
        }
        const StrokeList list(plain);
        QCOMPARE(list.size(), count);
        qsizetype index = 0;
        for (const BoardStroke& stroke : list)
            QCOMPARE(stroke, plain.at(index++));
        QCOMPARE(index, count);
        StrokeList rebuilt;
        for (const BoardStroke& stroke : plain)
            rebuilt.append(stroke);
        QVERIFY(rebuilt == list);
        if (count > 0) {
            rebuilt.append(plain.first());
            QVERIFY(!(rebuilt == list));
        }
    }
};

QTEST_GUILESS_MAIN(TestBoardStroke)
#include "tst_board_stroke.moc"
