'use strict';
// The programs on offer: a fixed catalogue built from a few tables, the same on every start, so that tests
// can count on it. The seventh grade (boys, Arabic curriculum) has more than one page of programs; the last
// grade has none in the English curriculum.

const GRADES = ['الصف السادس', 'الصف السابع', 'الصف الثامن', 'الصف التاسع', 'الصف العاشر', 'الحادي عشر', 'الثاني عشر'];
const SUBJECTS = ['الرياضيات', 'العلوم', 'اللغة العربية', 'اللغة الإنجليزية', 'التربية الإسلامية', 'الفيزياء',
    'الكيمياء', 'الأحياء', 'التاريخ', 'الجغرافيا', 'الحاسوب', 'القرآن الكريم', 'المهارات الحياتية'];
const ENGLISH_SUBJECTS = ['Mathematics', 'Science', 'English Language', 'Physics', 'Chemistry', 'Biology'];
const TEACHERS = ['أ. خالد عمر باوزير', 'أ. نوال حسن الشامي', 'أ. سالم محمد بن دغر', 'أ. هدى علي الأهدل'];
const TRACKS = [
    { suffix: 'أساسي', gender: null, price: 15000 },
    { suffix: 'مكثف للبنين', gender: 'ذكر', price: 22500 },
    { suffix: 'مكثف للبنات', gender: 'أنثى', price: 22500 },
];

function build() {
    const programs = [];
    let n = 0;
    GRADES.forEach((gradeLevel, g) => {
        // The seventh grade gets every track; the others the basic one only, to keep the lists short.
        const tracks = gradeLevel === 'الصف السابع' ? TRACKS : TRACKS.slice(0, 1);
        for (const track of tracks) {
            SUBJECTS.forEach((subject, s) => {
                n += 1;
                programs.push({
                    id: `prog-${String(n).padStart(3, '0')}`,
                    title: `${subject} — ${gradeLevel} (${track.suffix})`,
                    subjects: [subject],
                    description: `برنامج فصلي في ${subject} مع حصص مباشرة وواجبات أسبوعية واختبار شهري.`,
                    teacherName: TEACHERS[(g + s) % TEACHERS.length],
                    price: track.price + 500 * (s % 4),
                    maxStudents: 30,
                    seatsLeft: (g * 7 + s * 3) % 31,
                    isFull: (g * 7 + s * 3) % 31 === 0,
                    gradeLevel,
                    gender: track.gender,
                    curriculum: 'عربي',
                });
            });
        }
        if (gradeLevel !== 'الثاني عشر') {
            ENGLISH_SUBJECTS.forEach((subject, s) => {
                n += 1;
                programs.push({
                    id: `prog-${String(n).padStart(3, '0')}`,
                    title: `${subject} — ${gradeLevel}`,
                    subjects: [subject],
                    description: `A term of ${subject} in English, with live classes and weekly homework.`,
                    teacherName: TEACHERS[(g + s + 1) % TEACHERS.length],
                    price: 27000 + 1000 * (s % 3),
                    maxStudents: 25,
                    seatsLeft: (g * 5 + s * 4) % 26,
                    isFull: (g * 5 + s * 4) % 26 === 0,
                    gradeLevel,
                    gender: null,
                    curriculum: 'إنجليزي',
                });
            });
        }
    });
    return programs;
}

// Programs that a child of this grade, gender and curriculum may join; a missing criterion does not filter.
function eligible(programs, { gradeLevel, gender, curriculum }) {
    return programs.filter((p) => (gradeLevel == null || p.gradeLevel === gradeLevel)
        && (curriculum == null || p.curriculum === curriculum)
        && (gender == null || p.gender === null || p.gender === gender));
}

module.exports = { buildCatalogue: build, eligible };
