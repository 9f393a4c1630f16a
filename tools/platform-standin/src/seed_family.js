'use strict';
// The demo family's side: prices of the demo teacher's programs, the children's results, scores and attention
// violations, the platform's receiving wallets, payment requests in each state, referral codes and the referral
// history. Added to a data set by `withFamily(data)`.
const { makePng } = require('./demo_files');

function minutesFromNow(minutes) {
    const now = Math.floor(Date.now() / 60000) * 60000;
    return new Date(now + minutes * 60000).toISOString();
}
const days = (n) => n * 24 * 60;

// A small square logo as a data URL: a coloured disc on white.
function logo([r, g, b]) {
    const png = makePng(48, 48, (x, y) => ((x - 23.5) ** 2 + (y - 23.5) ** 2 < 22 ** 2 ? [r, g, b] : [255, 255, 255]));
    return `data:image/png;base64,${png.toString('base64')}`;
}

function withFamily(data) {
    const prices = { 'p-math-7': '18000.00', 'p-sci-7': '16500.00' };
    for (const program of data.teachingPrograms) program.price ??= prices[program.id] ?? '15000.00';

    const user = (id) => data.users.find((u) => u.id === id);
    user('u-parent-1').referralCode = 'AHMED771';
    user('u-parent-2').referralCode = 'MARYAM772';
    user('u-student-2').child.subjectScores = [
        { subject: 'الرياضيات', score: 42 }, { subject: 'العلوم', score: 55.5 }, { subject: 'اللغة العربية', score: 73 },
    ];

    // Twelve for سارة, so that the dashboard's limit of eight shows; none for يوسف.
    const subjects = ['الرياضيات', 'العلوم', 'الهندسة'];
    const violations = Array.from({ length: 12 }, (_, i) => ({
        id: `vio-demo-${i + 1}`, studentChildId: 'u-student-1', type: i % 4 === 0 ? 'EXAM' : 'LESSON',
        subject: subjects[i % subjects.length], createdAt: minutesFromNow(-days(i * 2 + 1)),
    }));

    const courseResults = [
        {
            id: 'cr-demo-1', parentId: 'u-parent-1', programTitle: 'رياضيات الصف السابع',
            studentName: 'سارة أحمد الحداد', assignmentsAvg: '92.5', examsAvg: '88', finalScore: '90',
            teacherNote: 'متميزة في الكسور، تحتاج إلى مراجعة الهندسة.',
        },
        {
            id: 'cr-demo-2', parentId: 'u-parent-1', programTitle: 'علوم الصف السابع', studentName: 'سارة أحمد الحداد',
            assignmentsAvg: '70', examsAvg: '61.5', finalScore: '65.5', teacherNote: null,
        },
        {
            id: 'cr-demo-3', parentId: 'u-parent-1', programTitle: 'الرياضيات — الصف التاسع (أساسي)',
            studentName: 'يوسف أحمد الحداد', assignmentsAvg: '45', examsAvg: null, finalScore: null,
            teacherNote: 'يحتاج إلى متابعة الواجبات في البيت.',
        },
    ];

    const walletAccounts = [
        {
            id: 'w-kuraimi', provider: 'كريمي', accountNumber: '3012 4455 6677', holderName: 'منصة كورفان التعليمية',
            instructions: 'حوّل من تطبيق كريمي إلى رقم الحساب أعلاه.', logoDataUrl: logo([0, 102, 68]),
        },
        {
            id: 'w-jawali', provider: 'جوالي', accountNumber: '771 900 100', holderName: 'منصة كورفان التعليمية',
            instructions: null, logoDataUrl: logo([214, 40, 57]),
        },
        {
            id: 'w-onecash', provider: 'ون كاش', accountNumber: '733 100 200', holderName: 'منصة كورفان التعليمية',
            instructions: 'اكتب في الملاحظات: اشتراك برنامج.', logoDataUrl: null,
        },
    ];

    // One request in each state; the pending one holds a seat for يوسف.
    const paymentRequests = [
        {
            id: 'pay-demo-3', userId: 'u-parent-1', studentChildId: 'u-student-2', programId: 'prog-084',
            programTitle: null, amount: '15000.00', provider: 'جوالي', walletAccountId: 'w-jawali',
            referenceNumber: 'JW-55102', status: 'PENDING', rejectionNote: null, createdAt: minutesFromNow(-90),
        },
        {
            id: 'pay-demo-2', userId: 'u-parent-1', studentChildId: 'u-student-2', programId: 'prog-085',
            programTitle: 'العلوم — الصف التاسع (أساسي)', amount: '15500.00', provider: 'كريمي',
            walletAccountId: 'w-kuraimi', referenceNumber: '8812', status: 'REJECTED',
            rejectionNote: 'رقم العملية لا يطابق سند التحويل.', createdAt: minutesFromNow(-days(5)),
        },
        {
            id: 'pay-demo-1', userId: 'u-parent-1', studentChildId: 'u-student-1', programId: 'p-math-7',
            programTitle: 'رياضيات الصف السابع', amount: '18000.00', provider: 'كريمي', walletAccountId: 'w-kuraimi',
            referenceNumber: 'KR-900331', status: 'APPROVED', rejectionNote: null, createdAt: minutesFromNow(-days(40)),
        },
    ];

    // Referral codes of teachers lower the price by their percentage; HADIYA100 is the demo's gift that makes a
    // program free (the free checkout).
    const referralDiscounts = { KHALID10: 10, NAWAL10: 10, HADIYA100: 100 };
    const referrals = [
        {
            id: 'ref-demo-1', referrerId: 'u-parent-1', referredName: 'أسرة باوزير', status: 'CREDITED',
            bonusAmount: '500.00', createdAt: minutesFromNow(-days(60)),
        },
        {
            id: 'ref-demo-2', referrerId: 'u-parent-1', referredName: 'أسرة العمودي', status: 'CREDITED',
            bonusAmount: '312.50', createdAt: minutesFromNow(-days(21)),
        },
        {
            id: 'ref-demo-3', referrerId: 'u-parent-1', referredName: 'أسرة بن شيخان', status: 'PENDING',
            bonusAmount: null, createdAt: minutesFromNow(-days(2)),
        },
    ];
    // Other families on the leaderboard, beside the demo parents' own counts.
    const referralBoard = [
        { parentName: 'سعاد محمد الكاف', referralCount: 9, totalBonusEarned: '4500.00' },
        { parentName: 'ناصر علي باحميش', referralCount: 6, totalBonusEarned: '3000.00' },
        { parentName: 'عائشة سالم الجفري', referralCount: 4, totalBonusEarned: '2000.00' },
        { parentName: 'محمد عبدالله بازرعة', referralCount: 1, totalBonusEarned: '500.00' },
    ];

    return {
        ...data, violations, courseResults, walletAccounts, paymentRequests, referralDiscounts, referrals,
        referralBoard,
    };
}

module.exports = { withFamily };
