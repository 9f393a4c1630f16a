<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ar">
<context>
    <name>StudentHomeScreen</name>
    <message>
        <source>متاحة الآن - %1</source>
        <translation>Open now - %1</translation>
    </message>
    <message>
        <source>ستُفتح عندما يبدأها المدرس</source>
        <translation>Opens when the teacher starts it</translation>
    </message>
    <message>
        <source>دخول الحصة</source>
        <translation>Join class</translation>
    </message>
    <message>
        <source>%1 - %2 أسئلة - %3</source>
        <translation>%1 - %2 questions - %3</translation>
    </message>
    <message>
        <source>بدء الاختبار</source>
        <translation>Start exam</translation>
    </message>
    <message>
        <source>متابعة</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>مرحباً، %1</source>
        <translation>Hello, %1</translation>
    </message>
    <message>
        <source>الطالب</source>
        <translation>Student</translation>
    </message>
    <message>
        <source>الواجبات</source>
        <translation>Assignments</translation>
    </message>
    <message>
        <source>الحصص القادمة</source>
        <translation>Upcoming classes</translation>
    </message>
    <message>
        <source>الاختبار الأسبوعي</source>
        <translation>Weekly exam</translation>
    </message>
    <message>
        <source>لا توجد حصص قادمة حالياً.</source>
        <translation>No upcoming classes right now.</translation>
    </message>
    <message>
        <source>لا توجد اختبارات متاحة حالياً.</source>
        <translation>No exams available right now.</translation>
    </message>
</context>
<context>
    <name>TeacherDashboardScreen</name>
    <message>
        <source>مركز إدارة التعلّم (LMS)</source>
        <translation>Learning management (LMS)</translation>
    </message>
    <message>
        <source>اختبار أسبوعي</source>
        <translation>Weekly exam</translation>
    </message>
    <message>
        <source>لوحة المدرس</source>
        <translation>Teacher dashboard</translation>
    </message>
    <message>
        <source>واجهة المشرف</source>
        <translation>Supervisor view</translation>
    </message>
    <message>
        <source>إليك ملخص أدائك المالي والأكاديمي لهذا الأسبوع</source>
        <translation>Here is your financial and teaching summary for this week</translation>
    </message>
    <message>
        <source>الحصص المجدولة</source>
        <translation>Scheduled classes</translation>
    </message>
    <message>
        <source>برامجي</source>
        <translation>My programs</translation>
    </message>
    <message>
        <source>لم تُسند إليك برامج بعد. ستظهر هنا فور إسنادها من الإدارة.</source>
        <translation>No programs have been assigned to you yet. They will appear here as soon as the administration assigns them.</translation>
    </message>
    <message>
        <source>بدء</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>%1 • %2/%3 طالب</source>
        <translation>%1 • %2/%3 students</translation>
    </message>
    <message>
        <source>، </source>
        <translation>, </translation>
    </message>
    <message>
        <source>بدء الحصة</source>
        <translation>Start class</translation>
    </message>
    <message>
        <source>مرحباً، %1</source>
        <translation>Hello, %1</translation>
    </message>
    <message>
        <source>المدرس</source>
        <translation>Teacher</translation>
    </message>
    <message>
        <source>اختر المادة</source>
        <translation>Choose the subject</translation>
    </message>
    <message>
        <source>تعذّر بدء الحصة: %1</source>
        <translation>Couldn't start the class: %1</translation>
    </message>
</context>
<context>
    <name>Routes</name>
    <message>
        <source>لوحة ولي الأمر</source>
        <translation>Parent dashboard</translation>
    </message>
    <message>
        <source>برنامج الإحالة</source>
        <translation>Referral programme</translation>
    </message>
    <message>
        <source>الصفحة الرئيسية للطالب</source>
        <translation>Student home</translation>
    </message>
    <message>
        <source>الواجبات</source>
        <translation>Assignments</translation>
    </message>
    <message>
        <source>لوحة المشرف</source>
        <translation>Supervisor dashboard</translation>
    </message>
    <message>
        <source>لوحة المدرس</source>
        <translation>Teacher dashboard</translation>
    </message>
</context>
</TS>
