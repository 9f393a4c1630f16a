#include "features/live_classroom/models/stroke_list.h"

StrokeList::StrokeList(const QList<BoardStroke>& strokes) {
    append(strokes);
}

StrokeList::StrokeList(std::initializer_list<BoardStroke> strokes) {
    for (const BoardStroke& stroke : strokes)
        append(stroke);
}

void StrokeList::append(BoardStroke stroke) {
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
