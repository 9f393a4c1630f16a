#include "features/live_classroom/models/stroke_list.h"

#include "core/network/api_exception.h"
#include "core/utils/logging.h"

#include <QJsonArray>
#include <algorithm>

StrokeList::StrokeList(const QList<BoardStroke>& strokes) {
    append(strokes);
}

StrokeList::StrokeList(std::initializer_list<BoardStroke> strokes) {
    for (const BoardStroke& stroke : strokes)
        append(stroke);
}

void StrokeList::append(BoardStroke stroke) {
    if (_size >= maxStrokes) {
        // Whole blocks only: the rest stay full, and the copies sharing them are left as they are.
        _blocks.removeFirst();
        _size -= blockSize;
        _dropped += blockSize;
        qCInfo(lcClassroom) << "the board holds" << maxStrokes << "strokes; its oldest" << blockSize << "were dropped";
    }
    if (_blocks.isEmpty() || _blocks.constLast()->strokes.size() == blockSize) {
        _blocks.append(QExplicitlySharedDataPointer<Block>(new Block));
    } else {
        // A block shared with another list is copied before it changes: the last one only.
        _blocks.last().detach();
    }
    _blocks.last()->strokes.append(std::move(stroke));
    ++_size;
}

void StrokeList::append(const QList<BoardStroke>& strokes) {
    for (const BoardStroke& stroke : strokes)
        append(stroke);
}

void StrokeList::clear() {
    _blocks.clear();
    _size = 0;
    _dropped = 0;
}

StrokeList StrokeList::read(const QJsonValue& strokes, qsizetype* skipped) {
    if (skipped)
        *skipped = 0;
    if (!strokes.isArray())
        return {};
    const QJsonArray array = strokes.toArray();
    StrokeList list;
    qsizetype left = 0;
    // Only the newest maxStrokes could stay: the older ones are not read at all.
    for (qsizetype i = std::max<qsizetype>(0, array.size() - maxStrokes); i < array.size(); ++i) {
        const QJsonValue value = array.at(i);
        try {
            if (!value.isObject())
                throw ApiFormatError("a stroke is not an object");
            list.append(BoardStroke::fromJson(value.toObject()));
        } catch (const ApiFormatError&) {
            ++left;
        }
    }
    list._dropped = std::max<qsizetype>(0, array.size() - maxStrokes);
    if (skipped)
        *skipped = left;
    return list;
}

bool operator==(const StrokeList& a, const StrokeList& b) {
    if (a._size != b._size)
        return false;
    for (qsizetype block = 0; block < a._blocks.size(); ++block) {
        // Shared blocks are equal without a look at their strokes.
        if (a._blocks.at(block) != b._blocks.at(block) && a._blocks.at(block)->strokes != b._blocks.at(block)->strokes)
            return false;
    }
    return true;
}
