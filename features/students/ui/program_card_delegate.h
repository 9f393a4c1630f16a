#pragma once

#include "core/components/ui/card_list_view.h"

// Draws a program on offer as a card: a book icon on a tinted square, the program's title in bold and
// "{gradeLevel} — {price} ر.ي" below it, mirrored in right-to-left layouts. The texts come from the server and
// are drawn as they are.
class ProgramCardDelegate : public CardDelegate {
    Q_OBJECT

public:
    explicit ProgramCardDelegate(QObject* parent = nullptr);

    // The second line of a card.
    static QString detailText(const QString& gradeLevel, const QString& price);
};
