#pragma once

#include "features/live_classroom/models/board_stroke.h"

#include <QExplicitlySharedDataPointer>
#include <QJsonValue>
#include <QList>
#include <QSharedData>
#include <initializer_list>
#include <iterator>

// The finished strokes of a board, in the order they were drawn. Copies share their storage in blocks of
// `blockSize` strokes: copying a list copies its short list of blocks, and appending to one of two copies copies at
// most its last block. The class state and the board canvas each hold the whole board this way, and neither ever
// copies it whole: a board of 50,000 strokes would take tens of milliseconds to copy.
//
// A board keeps at most `maxStrokes` strokes, so that a peer sending strokes without end cannot grow memory
// without limit. Appending to a full board first drops its oldest block of `blockSize` strokes (the oldest
// writing, mostly covered by then): the class goes on drawing, and dropping costs neither a copy nor a redraw.
// `dropped()` counts the strokes dropped since the list was made or cleared, so that a holder of an earlier copy
// can tell a list that only lost its oldest strokes and gained new ones from a different list.
class StrokeList {
    struct Block : QSharedData {
        QList<BoardStroke> strokes;
    };

public:
    static constexpr qsizetype blockSize = 1024;
    static constexpr qsizetype maxStrokes = 20 * blockSize;

    StrokeList() = default;
    StrokeList(const QList<BoardStroke>& strokes); // NOLINT: a list converts, as the tests and callers write it
    StrokeList(std::initializer_list<BoardStroke> strokes);

    qsizetype size() const { return _size; }
    bool isEmpty() const { return _size == 0; }
    const BoardStroke& at(qsizetype index) const {
        return _blocks.at(index / blockSize)->strokes.at(index % blockSize);
    }
    const BoardStroke& first() const { return at(0); }
    const BoardStroke& last() const { return at(_size - 1); }

    // Strokes dropped from the front to stay within maxStrokes since the list was made or last cleared.
    qsizetype dropped() const { return _dropped; }

    void append(BoardStroke stroke);
    void append(const QList<BoardStroke>& strokes);
    void clear();

    // The board a snapshot's `strokes` list holds: every element that can be read, in order (the newest
    // maxStrokes when there are more); elements that are not strokes are left out alone and counted in `skipped`
    // (when given). A value that is not a list reads as an empty board with nothing skipped: the snapshot
    // carries no board.
    static StrokeList read(const QJsonValue& strokes, qsizetype* skipped = nullptr);

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = BoardStroke;
        using difference_type = qsizetype;
        using pointer = const BoardStroke*;
        using reference = const BoardStroke&;

        const_iterator() = default;
        reference operator*() const { return _list->at(_index); }
        pointer operator->() const { return &_list->at(_index); }
        const_iterator& operator++() {
            ++_index;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++_index;
            return before;
        }
        bool operator==(const const_iterator& other) const { return _index == other._index; }

    private:
        friend class StrokeList;
        const_iterator(const StrokeList* list, qsizetype index)
            : _list(list)
            , _index(index) {}
        const StrokeList* _list = nullptr;
        qsizetype _index = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, _size}; }

    friend bool operator==(const StrokeList& a, const StrokeList& b);

private:
    QList<QExplicitlySharedDataPointer<Block>> _blocks;
    qsizetype _size = 0;
    qsizetype _dropped = 0;
};
