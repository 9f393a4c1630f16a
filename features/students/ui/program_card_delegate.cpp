/*
 * Maps a row of EligibleProgramListModel to the CardContent that CardDelegate draws, reading the
 * texts by role.
 */
#include "features/students/ui/program_card_delegate.h"

#include "core/utils/bidi_text.h"
#include "features/students/models/eligible_program_list_model.h"

ProgramCardDelegate::ProgramCardDelegate(QObject* parent)
    : CardDelegate(
          [](const QModelIndex& index) {
              CardContent card;
              card.icon = QStringLiteral("menu_book");
              card.title = index.data(EligibleProgramListModel::TitleRole).toString();
              card.subtitle = detailText(index.data(EligibleProgramListModel::GradeLevelRole).toString(),
                                         index.data(EligibleProgramListModel::PriceRole).toString());
              return card;
          },
          parent) {}

QString ProgramCardDelegate::detailText(const QString& gradeLevel, const QString& price) {
    // The two-argument arg() fills both places in one pass, so a "%2" inside the grade text is not
    // replaced by the price.
    return tr("%1 — %2 ر.ي").arg(isolate(gradeLevel), isolate(price));
}
