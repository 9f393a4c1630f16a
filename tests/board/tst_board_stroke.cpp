/*
 * Checks how strokes of a shared drawing board are read from JSON, written back, coloured and kept
 * in a capped list, and how board modes map to their wire names. Most checks are table driven: a
 * function ending in _data fills rows, and its namesake runs once per row. Two readings of bad
 * input run through the tables: some values are replaced or clamped and the stroke survives,
 * others throw ApiFormatError and cost the whole stroke. The list readers catch that failure per
 * stroke and count it. The StrokeList tests compare ids and element addresses, so they pin both
 * the contents and which blocks are shared between copies.
 */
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
    // Replaces each single quote in the text, so a row cannot hold an apostrophe inside a JSON
    // string.
    return QByteArray(text).replace('\'', '"');
}

// The record read from `json`, a JSON object in text form.
BoardStroke read(const QByteArray& json) {
    // A text that does not parse, or is no object, becomes an empty object here and so reads as a
    // stroke of defaults rather than failing.
    return BoardStroke::fromJson(QJsonDocument::fromJson(json).object());
}

} // namespace

// Qt Test finds the slots by name and pairs x_data with x. Columns are looked up by their text at
// run time, so a name in QFETCH or QTEST must match an addColumn call exactly, and the type
// streamed into a row must be the column's type.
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
        // Pins the defaults: a missing id becomes the text "null", the colour black, the width 4,
        // and the stroke draws rather than erases.
        QTest::newRow("empty object") << QByteArray("{}") << u"null"_s << u"#000000"_s << 4.0 << false
                                      << QList<double>{};
        // A number is accepted as an id and turned into its text, so 42 and '42' name the same
        // stroke.
        QTest::newRow("numeric id") << json("{'id':42}") << u"42"_s << u"#000000"_s << 4.0 << false << QList<double>{};
        QTest::newRow("null id") << json("{'id':null}") << u"null"_s << u"#000000"_s << 4.0 << false << QList<double>{};
        // The colour text is stored as received even when it is no hex value. It is interpreted
        // later, in color(), where "red" gives black.
        QTest::newRow("colour word kept")
            << json("{'color':'red'}") << u"null"_s << u"red"_s << 4.0 << false << QList<double>{};
        // Just a JSON true switches erasing on. Text and numbers read as false without failing the
        // record, unlike a width of the wrong type, which is refused.
        QTest::newRow("erase as text is false")
            << json("{'erase':'true'}") << u"null"_s << u"#000000"_s << 4.0 << false << QList<double>{};
        QTest::newRow("erase 1 is false")
            << json("{'erase':1}") << u"null"_s << u"#000000"_s << 4.0 << false << QList<double>{};
        // Points are a flat list of numbers, x and y in turn. A last x without its y stays in the
        // list, so code that walks the pairs must expect an odd count.
        QTest::newRow("odd point count kept") << json("{'points':[0.5,0.5,0.7]}") << u"null"_s << u"#000000"_s << 4.0
                                              << false << QList<double>{0.5, 0.5, 0.7};
        // Coordinates are not clamped to 0..1, unlike the width, which is held to its bounds.
        QTest::newRow("points outside the board kept")
            << json("{'points':[-0.5,1.5]}") << u"null"_s << u"#000000"_s << 4.0 << false << QList<double>{-0.5, 1.5};
        QTest::newRow("null points") << json("{'points':null}") << u"null"_s << u"#000000"_s << 4.0 << false
                                     << QList<double>{};
    }
    void readsMembers() {
        // The fetched variable hides the helper function of the same name for the rest of this
        // body, as it does in the other tests that fetch a "json" column.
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
        // Guards the table itself: a mistyped row would parse to a null document, read as an empty
        // object and throw nothing, which would look like a fault in the reader.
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
        // The points case puts a good number before the bad one, so a check of the first element
        // alone would not pass.
        if (key == u"points")
            json.insert(key, QJsonArray{0.5, value});
        else
            json.insert(key, value);
        QVERIFY_THROWS_EXCEPTION(ApiFormatError, BoardStroke::fromJson(json));
    }

    void refusesAMillionPointsQuickly() {
        // Two million numbers make a million x and y pairs.
        QJsonArray points;
        for (int i = 0; i < 2'000'000; ++i)
            points.append(0.5);
        QJsonObject json;
        json.insert(u"points"_s, points);
        QElapsedTimer clock;
        // Started after the array is built, so just the refusal is timed. The limit of 100 ms asks
        // for the count to be checked before the numbers are read one by one.
        clock.start();
        QVERIFY_THROWS_EXCEPTION(ApiFormatError, BoardStroke::fromJson(json));
        QVERIFY(clock.elapsed() < 100);

        // The largest stroke allowed is still read whole.
        while (points.size() > BoardStroke::maxPointNumbers)
            points.removeLast();
        json.insert(u"points"_s, points);
        QCOMPARE(BoardStroke::fromJson(json).points.size(), BoardStroke::maxPointNumbers);
    }

    // A received width is held to what the pen and the eraser can make: a peer's stroke of width 1e9 would
    // cover and repaint the whole board at every one of its points.
    void widthHeldWithinTheTools_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("width");
        QTest::newRow("absent") << QByteArray("{}") << 4.0;
        QTest::newRow("within") << json("{'width':7.5}") << 7.5;
        // With 16 in the next row this pins the bounds from outside: a kMinWidth below 2 would let
        // 2 through unchanged and fail, and so would a kMaxWidth above 16.
        QTest::newRow("narrowest") << json("{'width':2}") << BoardStroke::kMinWidth;
        QTest::newRow("widest") << json("{'width':16}") << BoardStroke::kMaxWidth;
        QTest::newRow("a billion") << json("{'width':1e9}") << BoardStroke::kMaxWidth;
        // Still a finite double, so it is clamped like any wide stroke, whereas an infinite width
        // throws.
        QTest::newRow("largest number") << json("{'width':1.7e308}") << BoardStroke::kMaxWidth;
        QTest::newRow("zero") << json("{'width':0}") << BoardStroke::kMinWidth;
        QTest::newRow("negative") << json("{'width':-40}") << BoardStroke::kMinWidth;
        QTest::newRow("tiny") << json("{'width':1e-300}") << BoardStroke::kMinWidth;
        // The eraser gets the same upper bound as the pen: 99 comes out as kMaxWidth with erase
        // set too.
        QTest::newRow("erasing, widest") << json("{'width':99,'erase':true}") << BoardStroke::kMaxWidth;
    }
    void widthHeldWithinTheTools() {
        QFETCH(QByteArray, json);
        QTEST(read(json).width, "width");
    }

    // The points of one stroke: up to the cap read whole, one more refuses the stroke (it is dropped alone).
    void pointCap_data() {
        QTest::addColumn<qsizetype>("numbers");
        QTest::addColumn<bool>("read");
        QTest::newRow("cap") << BoardStroke::maxPointNumbers << true;
        // The cap is even, two numbers per point, so one less leaves an x without its y. That is
        // no reason to refuse the stroke.
        QTest::newRow("cap, odd number short") << BoardStroke::maxPointNumbers - 1 << true;
        QTest::newRow("one number over") << BoardStroke::maxPointNumbers + 1 << false;
        QTest::newRow("one point over") << BoardStroke::maxPointNumbers + 2 << false;
        QTest::newRow("a hundred times over") << 100 * BoardStroke::maxPointNumbers << false;
    }
    void pointCap() {
        QFETCH(qsizetype, numbers);
        // This flag hides the helper read(), which is why the body calls BoardStroke::fromJson
        // directly.
        QFETCH(bool, read);
        // The cap counts numbers, not points. Changing one constant without the other fails here
        // in each row.
        QCOMPARE(BoardStroke::maxPointNumbers, 2 * BoardStroke::kMaxPoints);
        QJsonArray points;
        // Coordinates run 0.00, 0.01 up to 0.99 and start again, so the values are all ordinary
        // and the count alone decides the outcome.
        for (qsizetype i = 0; i < numbers; ++i)
            points.append(double(i % 100) / 100);
        QJsonObject json;
        json.insert(u"points"_s, points);
        if (read)
            QCOMPARE(BoardStroke::fromJson(json).points.size(), numbers);
        else
            QVERIFY_THROWS_EXCEPTION(ApiFormatError, BoardStroke::fromJson(json));
    }

    // Texts nothing looks at are still held: an id is cut, an over-long colour text draws black.
    void longTextsAreHeld() {
        const QString longText(100'000, u'A');
        QJsonObject object;
        object.insert(u"id"_s, longText);
        object.insert(u"color"_s, QString(u"#"_s + longText));
        const BoardStroke stroke = BoardStroke::fromJson(object);
        QCOMPARE(stroke.id, longText.left(BoardStroke::kMaxIdLength));
        QCOMPARE(stroke.hexColor, u"#000000"_s);
        // The other side of the colour length limit: '#' with eight digits must still be kept as
        // it came.
        QCOMPARE(read(json("{'color':'#ABCDEF12'}")).hexColor, u"#ABCDEF12"_s);
    }

    // An event's or a snapshot's strokes: each bad one is left out alone and counted, the rest keep their order.
    void listReadersSkipBadStrokesAlone_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<qsizetype>("skipped");
        QTest::newRow("all good") << json("[{'id':'a'},{'id':'b'}]") << QStringList{u"a"_s, u"b"_s} << qsizetype(0);
        QTest::newRow("empty") << QByteArray("[]") << QStringList{} << qsizetype(0);
        // Eight elements, three kept. The five skipped are the text, x with a text point, the
        // null, w with a text width, and the nested array, whose stroke n is not unpacked.
        QTest::newRow("one of each fault")
            << json("[{'id':'a'},'text',{'id':'x','points':[0.1,'y']},null,{'id':'b'},{'id':'w','width':'4'},"
                    "[{'id':'n'}],{'id':'c','points':[0.5,0.5]}]")
            << QStringList{u"a"_s, u"b"_s, u"c"_s} << qsizetype(5);
        QTest::newRow("wide one kept, held") << json("[{'id':'a','width':1e9}]") << QStringList{u"a"_s} << qsizetype(0);
    }
    void listReadersSkipBadStrokesAlone() {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, ids);
        const QJsonArray array = QJsonDocument::fromJson(json).array();
        // Generic because it is given both the result of readAll and a StrokeList. All it needs is
        // that the elements iterate as BoardStroke.
        const auto idsOf = [](const auto& strokes) {
            QStringList list;
            for (const BoardStroke& stroke : strokes) {
                list << stroke.id;
                if (stroke.width > BoardStroke::kMaxWidth)
                    qWarning("a width over the bound was kept");
            }
            return list;
        };

        // Starts at -1 so that a reader which leaves the count unwritten fails even in the rows
        // that expect 0. It is set back before each further reader for the same reason.
        qsizetype skipped = -1;
        QCOMPARE(idsOf(BoardStroke::readAll(array, &skipped)), ids);
        QTEST(skipped, "skipped");

        // The event form: a list of objects (what is not an object never reaches it).
        QList<QJsonObject> objects;
        // Elements that are no objects are counted here, since this form cannot carry them. In the
        // row with faults they are the text, the null and the nested array: 3, plus the 2 bad
        // objects readAll skips, gives the same 5.
        qsizetype notObjects = 0;
        for (const QJsonValue& value : array) {
            if (value.isObject())
                objects << value.toObject();
            else
                ++notObjects;
        }
        skipped = -1;
        QCOMPARE(idsOf(BoardStroke::readAll(objects, &skipped)), ids);
        QCOMPARE(skipped + notObjects, QTest::currentDataTag() == QByteArray("one of each fault") ? 5 : 0);

        // A snapshot's board.
        skipped = -1;
        const StrokeList board = StrokeList::read(QJsonValue(array), &skipped);
        QCOMPARE(idsOf(board), ids);
        QTEST(skipped, "skipped");
        // Skipped and dropped are separate counts: a malformed stroke adds to the first, a stroke
        // lost to the cap adds to the second.
        QCOMPARE(board.dropped(), 0);
    }

    // A snapshot whose `strokes` is no list carries no board: empty, nothing counted as skipped.
    void snapshotWithoutAList_data() {
        QTest::addColumn<QJsonValue>("value");
        // Undefined is what QJsonObject::value gives for a missing key, so this row stands for a
        // snapshot without the member.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("null") << QJsonValue();
        // Has the shape of a single stroke, yet is not taken as a list of one.
        QTest::newRow("object") << QJsonValue(QJsonObject{{u"id"_s, u"a"_s}});
        QTest::newRow("text") << QJsonValue(u"strokes"_s);
    }
    void snapshotWithoutAList() {
        QFETCH(QJsonValue, value);
        qsizetype skipped = -1;
        QVERIFY(StrokeList::read(value, &skipped).isEmpty());
        QCOMPARE(skipped, 0);
    }

    // At the cap a board drops its oldest block of strokes and goes on; copies taken before keep theirs. A
    // snapshot larger than the cap keeps its newest strokes, as if they had come one by one.
    void strokeListCap() {
        // Ids equal the order of arrival, so an id tells which strokes were dropped and which
        // moved.
        const auto numbered = [](qsizetype n) {
            BoardStroke stroke;
            stroke.id = QString::number(n);
            return stroke;
        };
        constexpr qsizetype cap = StrokeList::maxStrokes;
        constexpr qsizetype block = StrokeList::blockSize;
        StrokeList list;
        for (qsizetype i = 0; i < cap; ++i)
            list.append(numbered(i));
        QCOMPARE(list.size(), cap);
        QCOMPARE(list.dropped(), 0);
        const StrokeList before = list;

        // The append that finds the list full removes a whole block first. With a cap of 100 and
        // blocks of 10, the list would go from 100 strokes to 91, ids 10 to 100, with 10 dropped.
        list.append(numbered(cap));
        QCOMPARE(list.size(), cap - block + 1);
        QCOMPARE(list.dropped(), block);
        QCOMPARE(list.first().id, QString::number(block));
        QCOMPARE(list.last().id, QString::number(cap));
        QCOMPARE(list.at(cap - block - 1).id, QString::number(cap - 1));
        // Shared, not copied: the strokes kept are the earlier copy's own.
        QCOMPARE(&list.at(0), &before.at(block));
        QCOMPARE(before.size(), cap);
        QCOMPARE(before.first().id, u"0"_s);

        // However many come, the board stays within the cap.
        for (qsizetype i = cap + 1; i < 3 * cap; ++i)
            list.append(numbered(i));
        QVERIFY(list.size() <= cap);
        QVERIFY(list.size() > cap - block);
        QCOMPARE(list.last().id, QString::number(3 * cap - 1));
        // The dropped count adds up over all the blocks removed, so with the present size it gives
        // the number of strokes ever appended, until clear() sets it back to 0.
        QCOMPARE(list.dropped() + list.size(), 3 * cap);
        list.clear();
        QCOMPARE(list.dropped(), 0);

        QJsonArray snapshot;
        // Ten strokes over the cap, and reading trims exactly those ten: ids 10 to cap + 9 remain.
        // Unlike append on a full list, it does not give up a whole block.
        for (qsizetype i = 0; i < cap + 10; ++i)
            snapshot.append(QJsonObject{{u"id"_s, QString::number(i)}});
        qsizetype skipped = -1;
        const StrokeList read = StrokeList::read(snapshot, &skipped);
        QCOMPARE(skipped, 0);
        QCOMPARE(read.size(), cap);
        QCOMPARE(read.first().id, u"10"_s);
        QCOMPARE(read.last().id, QString::number(cap + 9));
        QCOMPARE(read.dropped(), 10);
    }

    // The written types matter as much as the values, since a width sent as text would be refused
    // on reading and an erase flag sent as text would read as false.
    void roundTripsThroughJson() {
        BoardStroke stroke;
        stroke.id = u"1734000000000000-3"_s;
        stroke.hexColor = u"#1A2B3C"_s;
        stroke.width = 2.5;
        stroke.erase = true;
        stroke.points = {0, 1, 0.25, 0.75};
        const QJsonObject json = stroke.toJson();
        // QJsonObject keeps its keys sorted, hence the alphabetical order. A member added to the
        // record has to be added here in its sorted place.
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
        // The low 24 bits make the colour: 0x80FF0000 leaves FF0000, red, and the leading 80 has
        // no effect.
        QTest::newRow("alpha digits ignored") << u"#80FF0000"_s << QColor(255, 0, 0);
        QTest::newRow("without hash") << u"00FF00"_s << QColor(0, 255, 0);
        // Short values are not widened digit by digit; FF is simply the number 0x0000FF, so it
        // fills the blue part alone.
        QTest::newRow("short value") << u"#FF"_s << QColor(0, 0, 0xFF);
        QTest::newRow("colour word") << u"red"_s << QColor(0, 0, 0);
        QTest::newRow("empty") << QString() << QColor(0, 0, 0);
        QTest::newRow("hash only") << u"#"_s << QColor(0, 0, 0);
        // At most one leading '#' is taken off. What remains must be hex digits throughout,
        // otherwise the colour is black, as with the inner space and the 0x prefix below.
        QTest::newRow("two hashes") << u"##FF0000"_s << QColor(0, 0, 0);
        QTest::newRow("longer than 64 bits") << u"#10000000000000000"_s << QColor(0, 0, 0);
        QTest::newRow("spaces") << u"# FF0000"_s << QColor(0, 0, 0);
        QTest::newRow("hex prefix") << u"0xFF0000"_s << QColor(0, 0, 0);
    }
    void colour() {
        QFETCH(QString, hexColor);
        BoardStroke stroke;
        // Set directly rather than through fromJson, so color() has to cope with texts the reader
        // would have replaced.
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
        // Names are matched exactly, with no change of case and no trimming. Whatever does not
        // match falls back to camera.
        QTest::newRow("capital letter") << u"Whiteboard"_s << BoardMode::camera;
        QTest::newRow("padded") << u" pdf"_s << BoardMode::camera;
        QTest::newRow("empty") << QString() << BoardMode::camera;
    }
    void modeWire() {
        QFETCH(QString, text);
        QFETCH(BoardMode, mode);
        QCOMPARE(BoardModeWire::fromWire(text), mode);
        // A row tagged with its own text marks a real wire name and is checked in the other
        // direction too. The fallback rows must be tagged differently, because camera would be
        // written as "camera", not as "Whiteboard". Renaming a row can therefore switch the
        // reverse check on or off.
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
        // Two full blocks and a third holding ten, so the next append lands in a block both copies
        // share. The count must stay below the cap, or a dropped block would shift the indexes
        // used below.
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
        // Addresses show the sharing at the block edge. With blocks of 100, index 199 ends the
        // second block and is still common to both, while 200 opens the third, which the append
        // had to copy.
        QCOMPARE(&copy.at(2 * block - 1), &list.at(2 * block - 1));
        QVERIFY(&copy.at(2 * block) != &list.at(2 * block));
        // Both lists now have a stroke at the same index, count, and each must keep its own.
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
        // Sizes on both sides of a block boundary, plus none and one. The casts give the list a
        // single element type, which the loop needs.
        for (const qsizetype count : {qsizetype(0), qsizetype(1), StrokeList::blockSize, StrokeList::blockSize + 1})
            QTest::addRow("%lld", static_cast<long long>(count)) << count;
    }
    void strokeListReadsBackInOrder() {
        QFETCH(qsizetype, count);
        QList<BoardStroke> plain;
        for (qsizetype i = 0; i < count; ++i) {
            BoardStroke stroke;
            stroke.id = QString::number(i);
            // Widths 0 to 6, set without fromJson and so not clamped. The list must hand them back
            // as they are, even those below kMinWidth.
            stroke.width = double(i % 7);
            plain.append(stroke);
        }
        const StrokeList list(plain);
        QCOMPARE(list.size(), count);
        qsizetype index = 0;
        for (const BoardStroke& stroke : list)
            QCOMPARE(stroke, plain.at(index++));
        // Without this an iterator that stops early, at a block's end for instance, would pass the
        // loop above.
        QCOMPARE(index, count);
        // Built stroke by stroke, it shares no blocks with the list made in one go, so equality
        // has to come from comparing the strokes.
        StrokeList rebuilt;
        for (const BoardStroke& stroke : plain)
            rebuilt.append(stroke);
        QVERIFY(rebuilt == list);
        // An empty list has no first stroke to append. For the rest, one extra stroke must make
        // the lists unequal although all the earlier ones match.
        if (count > 0) {
            rebuilt.append(plain.first());
            QVERIFY(!(rebuilt == list));
        }
    }
};

QTEST_GUILESS_MAIN(TestBoardStroke)
#include "tst_board_stroke.moc"
