#include "core/utils/bidi_text.h"

namespace {
constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

bool opensIsolate(QChar::Direction direction) {
    return direction == QChar::DirLRI || direction == QChar::DirRLI || direction == QChar::DirFSI;
}
} // namespace

QString isolate(QStringView value) {
    if (value.isEmpty())
        return {};
    QString result;
    result.reserve(value.size() + 4);
    result.append(QChar(kFirstStrongIsolate));
    int open = 0;
    // The isolate marks are all in the basic plane, so code units will do.
    for (const QChar c : value) {
        const QChar::Direction direction = c.direction();
        if (opensIsolate(direction)) {
            ++open;
        } else if (direction == QChar::DirPDI) {
            // A closing mark without its opening one would close ours.
            if (open == 0)
                continue;
            --open;
        }
        result.append(c);
    }
    // An opening mark without its closing one would take ours as its own.
    for (; open > 0; --open)
        result.append(QChar(kPopDirectionalIsolate));
    result.append(QChar(kPopDirectionalIsolate));
    return result;
}

Qt::LayoutDirection textDirection(QStringView text, Qt::LayoutDirection fallback) {
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const QChar::Direction direction = QChar::direction(code);
        if (opensIsolate(direction)) {
            ++depth;
        } else if (direction == QChar::DirPDI) {
            if (depth > 0)
                --depth;
        } else if (depth == 0) {
            if (direction == QChar::DirL)
                return Qt::LeftToRight;
            if (direction == QChar::DirR || direction == QChar::DirAL)
                return Qt::RightToLeft;
        }
        // A line break ends the paragraph the first strong letter decides.
        if (direction == QChar::DirB)
            break;
    }
    return fallback;
}
