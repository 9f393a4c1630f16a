#pragma once

// One participant of a class against the platform stand-in: its own client stack (keychain, storage, REST
// client), signed in as a demo account, with the real token service and classroom channel and a fake media room.

#include "core/components/chosen_file.h"
#include "core/network/socket_service.h"
#include "features/auth/services/http_auth_service_impl.h"
#include "features/auth/state/auth_provider.h"
#include "features/live_classroom/services/http_agora_token_service_impl.h"
#include "features/live_classroom/services/http_sessions_directory_service_impl.h"
#include "features/live_classroom/state/classroom_provider.h"
#include "features/monitoring/state/violation_outbox.h"
#include "features/students/services/http_students_service_impl.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_rtc_service.h"
#include "tests/support/standin.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

inline const QString kDemoPassword = QStringLiteral("demo-pass-2025");
inline const QString kTeacherPhone = QStringLiteral("772000001");
inline const QString kSupervisorPhone = QStringLiteral("773000001");
inline const QString kStudentAcademicId = QStringLiteral("QRV-100001");
inline const QString kStudentUserId = QStringLiteral("u-student-1");
// The demo class that the demo teacher and student share.
inline const QString kLiveSessionId = QStringLiteral("cs-live-1");
inline const QString kLiveChannel = QStringLiteral("room-cs-live-1");
// Another class of the same teacher (scheduled; anyone signed in may enter its room).
inline const QString kOtherSessionId = QStringLiteral("s-sched-1");
inline const QString kOtherChannel = QStringLiteral("room-s-sched-1");
inline const QString kTeacherUserId = QStringLiteral("u-teacher-1");

enum class Who { teacher, student, supervisor };

// A file as the picker hands it over once the user chose it: `bytes` written to `folder` under `name`, looked at
// as the picker does (nothing read yet).
inline ChosenFile chosenFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
    const QString path = folder.filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        qFatal("could not write a file to upload");
    out.close();
    const PickResult picked = awaitTask(chosenfile::inspect({path}, FileRequirements{}));
    if (picked.files.size() != 1)
        qFatal("the written file was not accepted");
    return picked.files.first();
}

struct ClassroomParticipant {
    StandinClient client;
    HttpAuthServiceImpl authService{client.api};
    HttpStudentsServiceImpl studentsService{client.api};
    AuthProvider auth{authService, client.storage, studentsService};
    HttpAgoraTokenServiceImpl tokens{client.api};
    HttpSessionsDirectoryServiceImpl directory{client.api};
    FakeRtcService rtc;
    ViolationOutbox violations{client.api, client.storage};
    std::unique_ptr<ClassroomProvider> classroom;
    // The class's channel (owned by the classroom).
    SocketService* socket = nullptr;

    ClassroomParticipant(const Standin& standin, Who who, ClassroomTiming timing = {},
                         SocketService::Timing channelTiming = {})
        : client(standin) {
        switch (who) {
        case Who::teacher:
            awaitTask(auth.loginWithPassword(kTeacherPhone, kDemoPassword));
            break;
        case Who::student:
            awaitTask(auth.studentPasswordLogin(kStudentAcademicId, kDemoPassword));
            break;
        case Who::supervisor:
            awaitTask(auth.loginWithPassword(kSupervisorPhone, kDemoPassword));
            break;
        }
        auto channel = std::make_unique<SocketService>(client.storage, client.api, channelTiming);
        socket = channel.get();
        classroom = std::make_unique<ClassroomProvider>(tokens, rtc, client.api, std::move(channel), timing);
        classroom->setSessionsDirectory(&directory);
        classroom->setViolationOutbox(&violations);
    }
    // Background work of the class (a token fetch after a grant, a download) ends before the client goes.
    ~ClassroomParticipant() {
        if (!QTest::qWaitFor([this] { return classroom->pendingWork() == 0; }, 10000))
            qWarning("the class's background work did not end");
        classroom.reset();
    }

    void join(ClassroomRole role, const QString& sessionId = kLiveSessionId, const QString& channel = kLiveChannel) {
        awaitTask(classroom->joinSession(channel, role, sessionId));
    }
};
