'use strict';
// The demo's enterprise side: a second teacher whose classes fill the supervisor's blocks (so that observing them
// never touches the demo class), cohorts, entry and exit assessments, and a conversation long enough to page.
// Added to a data set by `withEnterprise(data)`.

function minutesFromNow(minutes) {
    const now = Math.floor(Date.now() / 60000) * 60000;
    return new Date(now + minutes * 60000).toISOString();
}

const question = (text, options, correctIndex) => ({ text, options, correctIndex });

function withEnterprise(data) {
    data.users.push({
        id: 'u-teacher-3', role: 'TEACHER', displayName: 'أ. سالم محمد بن دغر', phone: '772000003',
        password: data.users.find((u) => u.id === 'u-teacher-1').password, consentVersion:
            data.legal.version, isSupervisor: false, approvalStatus: 'APPROVED', referralCode: 'SALEM10',
    });
    data.teachingPrograms.push({
        id: 'p-ara-8', teacherId: 'u-teacher-3', title: 'لغة عربية الصف الثامن', gradeLevel: 'الصف الثامن',
        subjects: ['اللغة العربية', 'النحو'], maxStudents: 30, enrolledCount: 22, price: '15000.00',
    });
    // Four running classes and two scheduled ones, across the blocks.
    const blocks = [[2, 'LIVE', -20], [3, 'LIVE', -5], [5, 'LIVE', -35], [7, 'LIVE', -12], [3, 'SCHEDULED', 180],
        [6, 'SCHEDULED', 60 * 26]];
    blocks.forEach(([block, status, minutes], i) => {
        data.classSessions.push({
            id: `sv-${i + 1}`, programId: 'p-ara-8', subject: i % 2 === 0 ? 'اللغة العربية' : 'النحو',
            teacherId: 'u-teacher-3', status, startTime: minutesFromNow(minutes), quadrantBlock: block,
            agoraChannel: `room-sv-${i + 1}`, cohortId: `cohort-p-ara-8-${(i % 2) + 1}`,
        });
    });

    const cohorts = [
        { id: 'cohort-p-math-7', programId: 'p-math-7', number: 1, enrollments: 18, gender: 'بنات', state: 'ACTIVE' },
        { id: 'cohort-p-math-7-2', programId: 'p-math-7', number: 2, enrollments: 4, gender: null, state: 'FORMING' },
        { id: 'cohort-p-sci-7', programId: 'p-sci-7', number: 1, enrollments: 12, gender: 'بنات', state: 'ACTIVE' },
        { id: 'cohort-p-sci-7-2', programId: 'p-sci-7', number: 2, enrollments: 9, gender: 'بنين', state: 'FORMING' },
        { id: 'cohort-p-ara-8-1', programId: 'p-ara-8', number: 1, enrollments: 22, gender: 'بنين', state: 'ACTIVE' },
        { id: 'cohort-p-ara-8-2', programId: 'p-ara-8', number: 2, enrollments: 25, gender: 'بنات', state: 'FULL' },
    ];

    const fractions = [
        question('ما ناتج 1/2 + 1/4؟', ['3/4', '2/6', '1/8', '2/4'], 0),
        question('أي الكسور التالية أكبر؟', ['2/5', '3/4', '1/3'], 1),
        question('ما مقلوب الكسر 3/7؟', ['7/3', '3/7', '1/7', '-3/7'], 0),
    ];
    const science = [
        question('ما حالة الماء عند 100 درجة مئوية؟', ['صلبة', 'سائلة', 'غازية'], 2),
        question('أي مما يلي مادة مذابة في محلول الملح؟', ['الماء', 'الملح', 'الكأس'], 1),
    ];
    // By session and phase. The demo class has an exit assessment only, so that students enter it at once and
    // the server's end of the class brings the exit assessment up.
    const assessments = {
        'cs-live-1': { EXIT: { durationSeconds: 300, questions: fractions } },
        's-sched-1': {
            ENTRY: { durationSeconds: 180, questions: science },
            EXIT: { durationSeconds: 300, questions: science },
        },
        's-done-1': { EXIT: { durationSeconds: 300, questions: fractions } },
    };
    // سارة finished the exit assessment of the finished class; her parent sees the result.
    const assessmentAttempts = [{
        id: 'aat-demo-1', sessionId: 's-done-1', phase: 'EXIT', studentId: 'u-student-1', status: 'COMPLETED',
        score: 67, violation: false, order: [0, 1, 2], optionOrders: [[0, 1, 2, 3], [0, 1, 2], [0, 1, 2, 3]],
        startedAt: minutesFromNow(-3 * 24 * 60 + 50), expiresAt: minutesFromNow(-3 * 24 * 60 + 55),
    }];

    // Sixty messages between the demo parent and the demo teacher: more than one page of fifty.
    const messages = Array.from({ length: 60 }, (_, i) => {
        const fromParent = i % 2 === 0;
        return {
            id: `msg-demo-${i + 1}`, senderId: fromParent ? 'u-parent-1' : 'u-teacher-1',
            recipientId: fromParent ? 'u-teacher-1' : 'u-parent-1',
            text: fromParent ? `سؤال رقم ${i / 2 + 1} عن تقدم سارة في الكسور.` : `رد المدرس على السؤال ${(i + 1) / 2}.`,
            createdAt: minutesFromNow(-(60 - i) * 30),
        };
    });

    return {
        ...data, cohorts, assessments, assessmentAttempts, messages, supervisorReports: [], teacherNotes: [],
    };
}

module.exports = { withEnterprise };
