#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

// One line of the page tour's list (scripts/tour_pages.txt):
//
//   ACCOUNT  PATH  [ACTION]  [{EXTRA as JSON}]
//
// ACCOUNT: "public" (signed out); a role ("student", "parent", "teacher", "supervisor": that role's first demo
// account); a phone number or an academic id of a demo account (password sign-in); or "code:NNNNNN" (a student's
// access code). PATH: the route to go to. ACTION: see TourStop::action. The JSON object, when present, runs to
// the end of the line: the route's extra object, or the arguments of the page opened with "open:NAME".
struct TourStop {
    QString account;
    QString path;
    // "" just the page; "bell" opens the notifications sheet; "enter" enters the first class listed; "class"
    // joins the demo live class and "class:MODE" also switches the teacher's stage to MODE (camera, whiteboard,
    // pdf); "open:NAME" opens the page registered under NAME over the route.
    QString action;
    QVariantMap extra;
    int line = 0;

    QString openedPage() const;
};

struct TourAccount {
    enum class Kind { signedOut, phone, academicId, accessCode };
    Kind kind = Kind::signedOut;
    QString id; // the phone, academic id or access code
};

// The list's stops; a line that cannot be read is reported in `error` ("line N: why") and reading stops.
QList<TourStop> parseTourPages(const QString& text, QString* error);
// What an ACCOUNT column names; none when it is none of the accepted forms.
std::optional<TourAccount> tourAccount(const QString& account);
// JSON numbers that are whole and fit an int become ints (navigation arguments are typed), recursively.
QVariant tourJsonValue(const QVariant& value);
