'use strict';
// The demo's teaching desk: the students of the demo teacher's programs, assignments and their submissions, the
// teachers' identity checks and the payout requests. Added to a data set by `withTeachingDesk(data)`, which
// also gives the demo teacher's class sessions their cohort and a finished and a cancelled class, so that the
// assignment form has sessions in every state to offer or leave out.
const { makePdf, worksheetPng, receiptPng } = require('./demo_files');

function minutesFromNow(minutes) {
    const now = Math.floor(Date.now() / 60000) * 60000;
    return new Date(now + minutes * 60000).toISOString();
}
const days = (n) => n * 24 * 60;

// Students of the demo programs who have no account of their own in the demo: they only appear in lists.
const CLASSMATES = [
    { id: 'u-classmate-1', name: 'ليلى محمد باصرة', academicId: 'QRV-100011' },
    { id: 'u-classmate-2', name: 'عمر سالم الكثيري', academicId: 'QRV-100012' },
    { id: 'u-classmate-3', name: 'هدى علي بن شيخان', academicId: 'QRV-100013' },
    { id: 'u-classmate-4', name: 'فيصل ناصر العمودي', academicId: 'QRV-100014' },
];

function withTeachingDesk(data) {
    const sessions = data.classSessions;
    for (const session of sessions) session.cohortId ??= `cohort-${session.programId}`;
    sessions.push(
        {
            id: 's-done-1', programId: 'p-math-7', subject: 'الرياضيات', teacherId: 'u-teacher-1', status: 'COMPLETED',
            startTime: minutesFromNow(-days(3)), quadrantBlock: 1, agoraChannel: 'room-s-done-1',
            cohortId: 'cohort-p-math-7',
        },
        {
            id: 's-cancel-1', programId: 'p-sci-7', subject: 'الفيزياء', teacherId: 'u-teacher-1', status: 'CANCELLED',
            startTime: minutesFromNow(-days(1)), quadrantBlock: 2, agoraChannel: 'room-s-cancel-1',
            cohortId: 'cohort-p-sci-7',
        },
    );

    const sara = data.users.find((u) => u.id === 'u-student-1');
    const member = (student, fields = {}) => ({
        studentChildId: student.id, name: student.name ?? student.displayName, academicId: student.academicId,
        status: 'ACTIVE', resultSent: false, teacherNote: '', ...fields,
    });
    // Program rosters, in the order the teacher sees them.
    const programStudents = {
        'p-math-7': [
            member(sara, { teacherNote: 'متميزة في الكسور، تحتاج إلى مراجعة الهندسة.' }),
            member(CLASSMATES[0]),
            member(CLASSMATES[1], { resultSent: true, teacherNote: 'أداء جيد طوال الفصل.' }),
            member(CLASSMATES[2], { status: 'CANCELLED' }),
        ],
        'p-sci-7': [member(sara), member(CLASSMATES[3])],
    };

    const assignments = [
        {
            id: 'a-math-0', programId: 'p-math-7', sessionId: 's-done-1', teacherId: 'u-teacher-1',
            title: 'تمارين الأعداد الصحيحة', description: 'حل تمارين الصفحة 34 من الكتاب.', maxScore: 20,
            dueAt: minutesFromNow(-days(2)), createdAt: minutesFromNow(-days(4)),
        },
        {
            id: 'a-math-1', programId: 'p-math-7', sessionId: 's-done-1', teacherId: 'u-teacher-1',
            title: 'واجب الكسور', description: 'حل المسائل من 1 إلى 10 مع كتابة خطوات الحل.', maxScore: 20,
            dueAt: minutesFromNow(days(3)), createdAt: minutesFromNow(-days(2)),
        },
        {
            id: 'a-sci-1', programId: 'p-sci-7', sessionId: 's-sched-1', teacherId: 'u-teacher-1',
            title: 'تقرير تجربة الذوبان', description: null, maxScore: 100,
            dueAt: minutesFromNow(days(6)), createdAt: minutesFromNow(-days(1)),
        },
    ];
    const pdf = (title) => makePdf([[title, 'Fractions: 1/2 + 1/3 = 5/6', '3/4 - 1/8 = 5/8'],
        ['Page 2', '2/3 x 3/5 = 2/5']]);
    const submissions = [
        {
            id: 'sub-0-sara', assignmentId: 'a-math-0', studentId: sara.id, note: null, score: 18,
            feedback: 'عمل ممتاز، انتبهي لإشارة السالب.', submittedAt: minutesFromNow(-days(3)),
            files: [{ name: 'integers.pdf', mime: 'application/pdf', bytes: pdf('Integers') }],
        },
        {
            id: 'sub-1-sara', assignmentId: 'a-math-1', studentId: sara.id, note: 'حللت المسائل كلها.', score: null,
            feedback: null, submittedAt: minutesFromNow(-60),
            files: [{ name: 'fractions.pdf', mime: 'application/pdf', bytes: pdf('Fractions') }],
        },
        {
            id: 'sub-1-layla', assignmentId: 'a-math-1', studentId: CLASSMATES[0].id, note: null, score: 17.5,
            feedback: 'أحسنتِ.', submittedAt: minutesFromNow(-120),
            files: [
                { name: 'page1.png', mime: 'image/png', bytes: worksheetPng() },
                { name: 'page2.png', mime: 'image/png', bytes: worksheetPng() },
            ],
        },
        {
            // Enrolled but not handed in yet: listed without files.
            id: 'sub-1-omar', assignmentId: 'a-math-1', studentId: CLASSMATES[1].id, note: null, score: null,
            feedback: null, submittedAt: null, files: [],
        },
    ];

    const payouts = [
        {
            id: 'po-demo-4', teacherId: 'u-teacher-1', amount: '1500.00', status: 'PENDING', walletProvider: 'كريمي',
            walletNumber: '777 123 456', destinationNote: null, decisionNote: null, receipt: null,
            requestedAt: minutesFromNow(-days(1)),
        },
        {
            id: 'po-demo-3', teacherId: 'u-teacher-1', amount: '2000.00', status: 'PAID', walletProvider: 'جوالي',
            walletNumber: '+967 733 555 010', destinationNote: null, decisionNote: 'تم التحويل إلى محفظتك.',
            receipt: { mime: 'image/png', bytes: receiptPng() }, requestedAt: minutesFromNow(-days(9)),
        },
        {
            id: 'po-demo-2', teacherId: 'u-teacher-1', amount: '1200.00', status: 'APPROVED', walletProvider: 'كريمي',
            walletNumber: '777 123 456', destinationNote: null, decisionNote: null, receipt: null,
            requestedAt: minutesFromNow(-days(16)),
        },
        {
            id: 'po-demo-1', teacherId: 'u-teacher-1', amount: '5000.00', status: 'REJECTED', walletProvider: 'كريمي',
            walletNumber: '777 123 456', destinationNote: null, decisionNote: 'المبلغ أكبر من الرصيد المتاح وقتها.',
            receipt: null, requestedAt: minutesFromNow(-days(30)),
        },
    ];

    const kyc = {
        'u-teacher-1': { status: 'APPROVED', reviewNote: null, submittedAt: minutesFromNow(-days(90)) },
        'u-teacher-2': { status: 'NOT_SUBMITTED', reviewNote: null, submittedAt: null },
    };

    return {
        ...data, classmates: CLASSMATES, programStudents, assignments, submissions, payouts, kyc,
        subjectScoreLog: [],
    };
}

module.exports = { withTeachingDesk };
