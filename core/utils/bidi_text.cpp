#include "core/utils/bidi_text.h"

namespace {
constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

constexpr char16_t kLineSeparator = 0x2028;

// Line and paragraph breaks (LF, CR, U+001C–U+001E, NEL, U+2029 and the line separator U+2028). A paragraph
// separator ends every isolate open before it, so the rest of the value would leave ours and take part in the
// sentence around it; a line break would also split a one-line place (a label, a tooltip, a list row).
bool breaksLine(QChar c) {
    return c.direction() == QChar::DirB || c.unicode() == kLineSeparator;
}

bool opensIsolate(QChar::Direction direction) {
    return direction == QChar::DirLRI || direction == QChar::DirRLI || direction == QChar::DirFSI;
}
} // namespace

// Line and paragraph breaks in the value (LF, CR, CR LF, NEL, U+2028, U+2029 and the other paragraph separators)
// become one space each: a paragraph separator would close the isolate from inside, and the value belongs on the
// one line of the text around it.
QString isolate(QStringView value) {
    if (value.isEmpty())
        return {};
    QString result;
    result.reserve(value.size() + 4);
    result.append(QChar(kFirstStrongIsolate));
    int open = 0;
    // The isolate marks are all in the basic plane, so code units will do.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (breaksLine(c)) {
            // One space for each break (CR LF is one break).
            if (!(c == u'\n' && i > 0 && value[i - 1] == u'\r'))
                result.append(u' ');
            continue;
        }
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
