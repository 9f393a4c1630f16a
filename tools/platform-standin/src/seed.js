'use strict';
// The data sets the stand-in starts from (`--seed NAME`, or "seed" in a control reset). Each call builds a
// fresh copy, so a reset never sees changes made to an earlier one. Later areas add their records here.

const { withTeachingDesk } = require('./seed_teaching_desk');
const { withFamily } = require('./seed_family');
const { withEnterprise } = require('./seed_enterprise');

const DEMO_PASSWORD = 'demo-pass-2025';
const LEGAL_VERSION = '2025.1';

// The demo teacher's running class, which the demo student attends: one classroom (socket room and media room)
// for both. The class session records and the classroom channel name it by these.
const DEMO_LIVE_SESSION_ID = 'cs-live-1';
const DEMO_LIVE_CHANNEL = 'room-cs-live-1';

// Paragraphs separated by blank lines; the client shows the text as it comes.
const LEGAL_TEXT = [
    'الحقوق والواجبات والموافقة على استخدام منصة كورفان التعليمية',
    '',
    'أولاً: حقوق المستخدم',
    '١. تُستخدم بيانات حسابك وبيانات أبنائك لتقديم الخدمة التعليمية فقط، ولا تُشارك مع أي طرف آخر دون موافقتك، إلا بطلب من جهة رسمية مختصة.',
    '٢. يحق لك الاطلاع على بياناتك وطلب تصحيحها، وطلب حذف حسابك متى شئت، مع الاحتفاظ بسجلات المدفوعات المدة التي يفرضها القانون.',
    '٣. يحق لولي الأمر متابعة نتائج أبنائه وحضورهم والمخالفات المسجلة عليهم، وتلقي تقارير المشرفين عنهم.',
    '',
    'ثانياً: واجبات المستخدم',
    '١. الالتزام بصحة البيانات المدخلة، وعدم مشاركة الحساب أو كلمة المرور أو رموز الدخول مع أي شخص.',
    '٢. احترام آداب الحصص المباشرة: لا يتحدث الطالب ولا يفتح الكاميرا إلا بإذن المدرس، ولا يُسجَّل محتوى الحصص أو يُنشر خارج المنصة.',
    '٣. يلتزم ولي الأمر بسداد رسوم البرامج المشترك فيها عبر وسائل الدفع المعتمدة، ويلتزم المدرس بمواعيد الحصص وبالمحتوى المعتمد من الإدارة.',
    '',
    'ثالثاً: المراقبة أثناء الحصص والاختبارات',
    'تُراقب الحصص المباشرة والاختبارات الأسبوعية لضمان النزاهة. يُسجَّل الخروج من نافذة التطبيق أثناءها مخالفةً تظهر لولي الأمر، وقد يُنهى الاختبار عند مغادرته.',
    '',
    'رابعاً: الموافقة',
    'بتأكيد موافقتك تقرّ بأنك قرأت هذه الشروط وفهمتها وتوافق عليها صراحةً. ستُطلب موافقتك من جديد كلما صدرت نسخة جديدة منها، ويحق للمنصة إيقاف الحساب عند مخالفتها.',
].join('\n');

function child(id, fields) {
    return {
        id,
        role: 'STUDENT',
        displayName: fields.name,
        academicId: fields.academicId,
        password: fields.password ?? null,
        parentId: fields.parentId,
        consentVersion: LEGAL_VERSION,
        child: {
            name: fields.name,
            gradeLevel: fields.gradeLevel ?? 'الصف السابع',
            gender: fields.gender ?? 'ذكر',
            curriculum: fields.curriculum ?? 'عربي',
            guardianRelation: fields.guardianRelation ?? 'FATHER',
            guardianFullName: fields.guardianFullName ?? null,
            enrolledSubjects: fields.enrolledSubjects ?? [],
            dynamicAccessCode: fields.dynamicAccessCode ?? null,
            subjectScores: fields.subjectScores ?? [],
        },
    };
}

// Times of the demo's class sessions and notices, relative to the moment the seed is built (whole minutes).
function at(minutesFromNow) {
    const now = Math.floor(Date.now() / 60000) * 60000;
    return new Date(now + minutesFromNow * 60000).toISOString();
}

// Class sessions, the programs teachers teach, enrolments, weekly exams and notifications of the demo.
function teachingData() {
    const teachingPrograms = [
        {
            id: 'p-math-7', teacherId: 'u-teacher-1', title: 'رياضيات الصف السابع', gradeLevel: 'الصف السابع',
            subjects: ['الرياضيات', 'الهندسة'], maxStudents: 30, enrolledCount: 18,
        },
        {
            id: 'p-sci-7', teacherId: 'u-teacher-1', title: 'علوم الصف السابع', gradeLevel: 'الصف السابع',
            subjects: ['العلوم', 'الفيزياء'], maxStudents: 25, enrolledCount: 12,
        },
    ];
    // The demo student's running class is the demo teacher's: both reach the same session id.
    const classSessions = [
        {
            id: DEMO_LIVE_SESSION_ID, programId: 'p-math-7', subject: 'الرياضيات', teacherId: 'u-teacher-1', status: 'LIVE',
            startTime: at(-10), quadrantBlock: 1, agoraChannel: DEMO_LIVE_CHANNEL,
        },
        {
            id: 's-sched-1', programId: 'p-sci-7', subject: 'العلوم', teacherId: 'u-teacher-1', status: 'SCHEDULED',
            startTime: at(24 * 60), quadrantBlock: 1, agoraChannel: 'room-s-sched-1',
        },
        {
            id: 's-sched-2', programId: 'p-math-7', subject: 'الهندسة', teacherId: 'u-teacher-1', status: 'SCHEDULED',
            startTime: at(2 * 24 * 60 + 90), quadrantBlock: 2, agoraChannel: 'room-s-sched-2',
        },
    ];
    // Four options each, the correct one by index; every question has its own time in seconds.
    const q = (text, options, correctIndex, timeLimitSec = 45) => ({ text, options, correctIndex, timeLimitSec });
    const weeklyExams = [
        {
            examId: 'e-math-1', programId: 'p-math-7', teacherId: 'u-teacher-1', title: 'اختبار الرياضيات الأسبوعي',
            subject: 'الرياضيات', passPercent: 50, isPublished: true,
            questions: [
                q('ما ناتج ٧ × ٨؟', ['٥٤', '٥٦', '٦٤', '٤٨'], 1),
                q('ما ناتج ١٤٤ ÷ ١٢؟', ['١١', '١٤', '١٢', '١٠'], 2),
                q('أي الأعداد الآتية عدد أولي؟', ['٩', '١٥', '٢١', '١٣'], 3),
                q('ما قيمة س إذا كان ٢س + ٣ = ١١؟', ['٤', '٣', '٥', '٧'], 0),
                q('ما الكسر المساوي لـ ٠٫٢٥؟', ['١/٢', '١/٤', '١/٥', '٢/٥'], 1),
                q('كم ضلعاً للمسدس؟', ['٥', '٧', '٨', '٦'], 3),
                q('ما ناتج (−٣) × (−٤)؟', ['−١٢', '١٢', '٧', '−٧'], 1, 30),
                q('ما ٢٠٪ من ١٥٠؟', ['٣٠', '٢٠', '٢٥', '٣٥'], 0),
                q('ما مجموع زوايا المثلث؟', ['٩٠°', '٣٦٠°', '١٨٠°', '٢٧٠°'], 2, 30),
                q('ما الجذر التربيعي للعدد ٨١؟', ['٨', '٩', '٧', '١١'], 1, 30),
            ],
        },
        {
            examId: 'e-sci-1', programId: 'p-sci-7', teacherId: 'u-teacher-1', title: 'اختبار العلوم الأسبوعي',
            subject: 'العلوم', passPercent: 50, isPublished: true,
            questions: [
                q('ما الغاز الذي تمتصه النباتات في البناء الضوئي؟', ['الأكسجين', 'ثاني أكسيد الكربون', 'النيتروجين', 'الهيليوم'], 1),
                q('ما وحدة قياس القوة؟', ['الجول', 'الواط', 'النيوتن', 'الفولت'], 2),
                q('ما أقرب كوكب إلى الشمس؟', ['عطارد', 'الزهرة', 'المريخ', 'الأرض'], 0),
                q('في أي حالة يكون الماء عند ١٠٠° مئوية تحت الضغط الجوي العادي؟', ['يتجمد', 'يغلي', 'يتكاثف', 'لا يتغير'], 1),
                q('ما العضو المسؤول عن ضخ الدم في الجسم؟', ['الرئة', 'الكبد', 'الكلية', 'القلب'], 3),
                q('ما الرمز الكيميائي للصوديوم؟', ['So', 'Sd', 'Na', 'S'], 2),
                q('أي مما يلي مصدر طاقة متجددة؟', ['الفحم', 'الشمس', 'النفط', 'الغاز الطبيعي'], 1),
                q('كم عدد عظام جسم الإنسان البالغ تقريباً؟', ['٢٠٦', '١٠٦', '٣٠٦', '٥٠'], 0),
            ],
        },
    ];
    const notice = (id, userId, minutesAgo, title, body, extra = {}) => ({
        id, userId, title, body, createdAt: at(-minutesAgo), isAlert: false, isRead: true, ...extra,
    });
    const notifications = [];
    const everyone = ['u-parent-1', 'u-parent-2', 'u-teacher-1', 'u-teacher-2', 'u-supervisor-1', 'u-student-1',
        'u-student-2'];
    for (const userId of everyone) {
        notifications.push(
            notice(`n-${userId}-1`, userId, 5, 'مرحباً بك في كورفان', 'حسابك جاهز. استكشف صفحتك الرئيسية.',
                { isRead: false }),
            notice(`n-${userId}-2`, userId, 60 * 26, 'تحديث المنصة', 'أضفنا الإشعارات إلى صفحتك الرئيسية.'),
            notice(`n-${userId}-3`, userId, 60 * 72, 'تذكير', 'راجع جدول الحصص لهذا الأسبوع.'),
        );
    }
    return {
        teachingPrograms,
        classSessions,
        enrollments: { 'u-student-1': ['p-math-7', 'p-sci-7'] },
        weeklyExams,
        // The demo student has started the mathematics exam and not finished it: three questions answered, the
        // fourth is the current one.
        examAttempts: [{
            id: 'att-math-1', examId: 'e-math-1', studentId: 'u-student-1', finished: false, status: 'IN_PROGRESS',
            position: 3, servedAt: null, score: 2, passed: false, answers: [
                { questionId: 'e-math-1-q1', selectedIndex: 1, correct: true },
                { questionId: 'e-math-1-q2', selectedIndex: 0, correct: false },
                { questionId: 'e-math-1-q3', selectedIndex: 3, correct: true },
            ],
            served: [], terminations: [],
        }],
        teacherProfiles: {
            'u-teacher-1': {
                activeStudents: 30, completedSessions: 42, displayedEarnings: 1250.5, withdrawableBalance: 3200,
                bio: 'مدرس رياضيات وعلوم بخبرة عشر سنوات.', curriculum: 'عربي',
            },
        },
        notifications,
    };
}

function demo() {
    const users = [
        {
            id: 'u-parent-1', role: 'PARENT', displayName: 'أحمد علي محمد الحداد', phone: '771000001',
            password: DEMO_PASSWORD, consentVersion: LEGAL_VERSION,
        },
        {
            // Has not accepted the terms yet: shows the consent page after sign-in.
            id: 'u-parent-2', role: 'PARENT', displayName: 'مريم سعيد عبدالله', phone: '771000002',
            password: DEMO_PASSWORD, consentVersion: null,
        },
        {
            id: 'u-teacher-1', role: 'TEACHER', displayName: 'أ. خالد عمر باوزير', phone: '772000001',
            password: DEMO_PASSWORD, consentVersion: LEGAL_VERSION, isSupervisor: true, approvalStatus: 'APPROVED',
            referralCode: 'KHALID10',
        },
        {
            id: 'u-teacher-2', role: 'TEACHER', displayName: 'أ. نوال حسن الشامي', phone: '772000002',
            password: DEMO_PASSWORD, consentVersion: LEGAL_VERSION, isSupervisor: false, approvalStatus: 'PENDING',
            referralCode: 'NAWAL10',
        },
        {
            id: 'u-supervisor-1', role: 'SUPERVISOR', displayName: 'د. فاطمة ناصر العولقي', phone: '773000001',
            password: DEMO_PASSWORD, consentVersion: LEGAL_VERSION,
        },
        {
            // An administration account: the desktop client refuses it after sign-in (403, nothing stored).
            id: 'u-admin-1', role: 'ADMIN', displayName: 'إدارة المنصة', phone: '774000001',
            password: DEMO_PASSWORD, consentVersion: LEGAL_VERSION,
        },
        child('u-student-1', {
            name: 'سارة أحمد الحداد', academicId: 'QRV-100001', password: DEMO_PASSWORD, parentId: 'u-parent-1',
            gender: 'أنثى', guardianFullName: 'أحمد علي محمد الحداد', dynamicAccessCode: '482913',
            enrolledSubjects: ['الرياضيات', 'العلوم'],
            subjectScores: [{ subject: 'الرياضيات', score: 88 }, { subject: 'العلوم', score: 61.5 },
                { subject: 'اللغة الإنجليزية', score: 47 }],
        }),
        // Not activated yet: signs in first with the access code, then sets a password.
        child('u-student-2', {
            name: 'يوسف أحمد الحداد', academicId: 'QRV-100002', parentId: 'u-parent-1', gradeLevel: 'الصف التاسع',
            guardianFullName: 'أحمد علي محمد الحداد', dynamicAccessCode: '615204',
        }),
    ];
    return withEnterprise(withFamily(withTeachingDesk({
        users,
        scholarshipCodes: ['MINHA-2025'],
        legal: { version: LEGAL_VERSION, text: LEGAL_TEXT },
        settings: { announcement: 'بيئة تجريبية: تعود البيانات إلى حالتها الأولى عند إعادة تشغيل الخادم.' },
        branding: {
            version: 1,
            payload: {
                appName: 'منصة كورفان التعليمية',
                primaryColorHex: '#0F7C82',
                secondaryColorHex: '#C9A44C',
                navyColorHex: '#0B2545',
                backgroundColorHex: '#F5F7FA',
                icons: {},
            },
        },
        sdui: {
            mobile_home: { version: 1, payload: { roleSelectionSubtitle: 'منصتك التعليمية المتكاملة' } },
        },
        ...teachingData(),
    })));
}

// The demo set plus a parent with 120 children, for lists that span several pages.
function bulk() {
    const data = demo();
    data.users.push({
        id: 'u-parent-3', role: 'PARENT', displayName: 'عبدالله صالح باعباد', phone: '771000003',
        password: DEMO_PASSWORD, consentVersion: LEGAL_VERSION,
    });
    for (let i = 1; i <= 120; i++) {
        const n = String(i).padStart(3, '0');
        data.users.push(child(`u-bulk-${n}`, {
            name: `طالب ${i}`, academicId: `QRV-300${n}`, parentId: 'u-parent-3',
            guardianFullName: 'عبدالله صالح محمد باعباد',
        }));
    }
    return data;
}

const SEEDS = { demo, bulk };

module.exports = { SEEDS, DEMO_PASSWORD, DEMO_LIVE_SESSION_ID, DEMO_LIVE_CHANNEL };
