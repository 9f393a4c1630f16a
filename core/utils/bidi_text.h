#pragma once

#include <QString>
#include <QStringView>

// Text from outside (names, subjects, server messages) can be written in either direction, and so can the
// language of the page around it. Unicode's bidirectional algorithm orders a line by its first strong letter and
// lets neighbouring words and numbers join a run of the other direction: "Math - 10 questions" with an Arabic
// subject shows as "10 - <subject> questions". These helpers keep each piece in its own order.

// `value` wrapped in first-strong isolate marks (U+2068 … U+2069), for putting a value from outside into a
// translated text: tr("… %1 …").arg(isolate(value)). The value is laid out by its own first strong letter and
// moves as one block inside the sentence. Isolate marks inside the value are balanced first, so nothing in it can
// end the isolate early or leave it open. An empty value stays empty.
QString isolate(QStringView value);

// The direction of `text` by its first strong letter, leaving out the contents of isolates (so a translated text
// holding isolated values goes by its own words); `fallback` when there is no strong letter (digits, signs).
Qt::LayoutDirection textDirection(QStringView text, Qt::LayoutDirection fallback);
