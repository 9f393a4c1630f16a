#pragma once

#include "features/live_classroom/models/stroke_list.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

// The part a participant plays in a class: the teacher's view, an invisible observer (a supervisor), or a
// student.
enum class ClassroomRole { student, teacher, supervisor };

// Whether the classroom page watches the student for leaving the window.
enum class SessionMonitorMode { none, normalLesson };

// One student in the room, as the server's roster lists them.
struct RosterEntry {
    QString userId;
    int agoraUid = 0; // the student's media user id
    QString name;
    bool handRaised = false;
    bool micGranted = false;
    bool camGranted = false;

    // Never fails: `userId` is the text form ("null" when absent), numbers are cut to integers, flags count
    // only as the JSON value true.
    static RosterEntry fromJson(const QJsonObject& json);

    bool operator==(const RosterEntry&) const = default;
};

// Durations of ClassroomProvider; tests shorten them.
struct ClassroomTiming {
    static constexpr std::chrono::milliseconds kTeacherRenewal{1500 * 1000};
    static constexpr std::chrono::milliseconds kListenerRenewal{15 * 1000};

    std::chrono::milliseconds teacherRenewal = kTeacherRenewal;
    std::chrono::milliseconds listenerRenewal = kListenerRenewal; // students and observers
};

// What one visit to a class shows. A visit starts from these defaults, so nothing of one class carries over
// into the next.
struct ClassRoomState {
    // The newest violations a visit keeps; older ones fall off the end (violationTotal still counts them).
    static constexpr qsizetype kViolationsKept = 200;
    // The students a roster may list; a longer one is cut (a class has a few dozen; this bounds a broken server).
    static constexpr qsizetype kRosterKept = 1000;

    std::optional<QString> sessionId;
    std::optional<QString> channel; // the media room
    bool micOn = false;
    bool camOn = false;
    bool handRaised = false;
    bool micGranted = false;
    bool camGranted = false;
    QList<int> remoteUids;
    std::optional<int> teacherUid;
    QList<RosterEntry> roster;
    QList<QJsonObject> violations; // newest first, at most kViolationsKept
    int violationTotal = 0;        // every violation since joining
    BoardMode boardMode = BoardMode::camera;
    std::optional<QByteArray> pdfBytes;
    std::optional<QString> pdfName;
    int pdfPage = 1;
    bool pdfLoading = false;
    // The teacher's upload under way: bytes sent of the whole form (total -1 while not known); none otherwise.
    std::optional<std::pair<qint64, qint64>> uploadProgress;
    std::optional<QString> pdfError;
    std::optional<QString> pdfFileId;
    StrokeList strokes; // oldest first
    bool sessionEnded = false;
    // The class goes on without audio and video: no room client on this machine, or the media server refused,
    // could not be reached or did not answer.
    bool mediaUnavailable = false;
};
