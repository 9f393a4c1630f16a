<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ar">
<context>
    <name>ExamResultScreen</name>
    <message>
        <source>نتيجة الاختبار</source>
        <translation>Exam result</translation>
    </message>
    <message>
        <source>ناجح</source>
        <translation>Passed</translation>
    </message>
    <message>
        <source>راسب</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>%1 من %2 إجابات صحيحة في اختبار %3</source>
        <translation>%1 of %2 answers correct in the %3 exam</translation>
    </message>
    <message>
        <source>العودة إلى الصفحة الرئيسية</source>
        <translation>Back to the home page</translation>
    </message>
</context>
<context>
    <name>MonitoringProvider</name>
    <message>
        <source>تنبيه مغادرة الحصة</source>
        <translation>Left the class</translation>
    </message>
    <message>
        <source>غادر الطالب حصة %1 التطبيق. تم إنهاء الجلسة وإبلاغ المدرس والمشرف.</source>
        <translation>The student left the app during the %1 class. The session was ended and the teacher and supervisor were informed.</translation>
    </message>
    <message>
        <source>تنبيه: إلغاء اختبار لمحاولة غش</source>
        <translation>Exam cancelled for attempted cheating</translation>
    </message>
    <message>
        <source>تم إلغاء اختبار %1 للطالب %2.</source>
        <translation>The %1 exam of %2 was cancelled.</translation>
    </message>
</context>
<context>
    <name>RedExamCancelledScreen</name>
    <message>
        <source>تم إلغاء الاختبار بسبب محاولة الخروج/الغش</source>
        <translation>The exam was cancelled because you tried to leave it or cheat</translation>
    </message>
    <message>
        <source>اختبار: %1</source>
        <translation>Exam: %1</translation>
    </message>
    <message>
        <source>تم إشعار ولي الأمر فوراً عبر الرسائل النصية والإشعارات بمحاولة عدم الأمانة.</source>
        <translation>Your parent has been told at once, by text message and notification, of this attempt at dishonesty.</translation>
    </message>
    <message>
        <source>العودة إلى الصفحة الرئيسية</source>
        <translation>Back to the home page</translation>
    </message>
</context>
<context>
    <name>Routes</name>
    <message>
        <source>الاختبار الأسبوعي</source>
        <translation>Weekly exam</translation>
    </message>
    <message>
        <source>تم إلغاء الاختبار</source>
        <translation>Exam cancelled</translation>
    </message>
    <message>
        <source>نتيجة الاختبار</source>
        <translation>Exam result</translation>
    </message>
    <message>
        <source>لا يتوفر التخزين الآمن على هذا الجهاز.</source>
        <translation>Secure storage is not available on this machine.</translation>
    </message>
    <message>
        <source>إنشاء اختبار أسبوعي</source>
        <translation>Create a weekly exam</translation>
    </message>
    <message>
        <source>اختباراتي</source>
        <translation>My exams</translation>
    </message>
</context>
</TS>
