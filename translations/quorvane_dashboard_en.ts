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
        <source>إعادة المحاولة</source>
        <translation>Try again</translation>
    </message>
    <message>
        <source>لا توجد حصص قادمة حالياً.</source>
        <translation>No upcoming classes right now.</translation>
    </message>
    <message>
        <source>لا توجد اختبارات متاحة حالياً.</source>
        <translation>No exams available right now.</translation>
    </message>
    <message>
        <source>تعذّر تحميل البيانات: %1</source>
        <translation>Couldn't load the data: %1</translation>
    </message>
</context>
</TS>
