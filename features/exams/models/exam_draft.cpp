/*
 * Checks an exam draft and builds the JSON that is sent for it. Both parts trim the texts in the
 * same way, so what problem() has compared is what body() sends; body() itself checks nothing.
 */
#include "features/exams/models/exam_draft.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QSet>

std::optional<QString> ExamDraft::problem() const {
    if (subject.isEmpty() || title.trimmed().size() < 2)
        return QCoreApplication::translate("ExamBuilderScreen", "اختر المادة وأدخل عنواناً للاختبار.");
    for (qsizetype i = 0; i < questions.size(); ++i) {
        const Question& question = questions.at(i);
        // Messages count from 1, so the question at index 0 is reported as 1.
        const QString n = QString::number(i + 1);
        bool complete = question.text.trimmed().size() >= 2;
        // Holds the trimmed options: "A", "A ", "B" and "C" leave three entries instead of four,
        // and the question is refused.
        QSet<QString> distinct;
        for (const QString& option : question.options) {
            complete = complete && !option.trimmed().isEmpty();
            distinct.insert(option.trimmed());
        }
        // Tested before the duplicates, so two empty options are reported as incomplete and not as
        // equal.
        if (!complete)
            return QCoreApplication::translate("ExamBuilderScreen", "أكمل نص السؤال وكل خياراته (السؤال %1).").arg(n);
        if (distinct.size() != kOptions)
            return QCoreApplication::translate("ExamBuilderScreen", "خيارات السؤال %1 يجب أن تكون مختلفة.").arg(n);
    }
    return std::nullopt;
}

QJsonObject ExamDraft::body() const {
    QJsonArray list;
    for (const Question& question : questions) {
        QJsonArray options;
        for (const QString& option : question.options)
            options.append(option.trimmed());
        list.append(QJsonObject{{QStringLiteral("text"), question.text.trimmed()},
                                {QStringLiteral("options"), options},
                                {QStringLiteral("correctIndex"), question.correct},
                                {QStringLiteral("timeLimitSec"), question.seconds}});
    }
    return QJsonObject{{QStringLiteral("subject"), subject},
                       {QStringLiteral("title"), title.trimmed()},
                       {QStringLiteral("passPercent"), passPercent},
                       {QStringLiteral("questions"), list}};
}
