/*
 * Reads four fields of a JSON object as text into a program record; the values must follow the
 * struct's member order.
 */
#include "features/students/models/eligible_program_model.h"

#include "core/utils/json_text.h"

EligibleProgramModel EligibleProgramModel::fromJson(const QJsonObject& json) {
    return EligibleProgramModel{
        jsonTextForm(json.value(QLatin1String("id"))), jsonTextForm(json.value(QLatin1String("title"))),
        jsonTextForm(json.value(QLatin1String("gradeLevel"))), jsonTextForm(json.value(QLatin1String("price")))};
}
