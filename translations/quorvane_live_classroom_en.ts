<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ar">
<context>
    <name>ClassSessionModel</name>
    <message>
        <source>مدرس</source>
        <translation>Teacher</translation>
    </message>
</context>
<context>
    <name>ClassroomProvider</name>
    <message>
        <source>أُلغي رفع الملف.</source>
        <translation>The upload was cancelled.</translation>
    </message>
    <message>
        <source>تعذر تغيير الصلاحيات</source>
        <translation>Couldn&apos;t change the permissions</translation>
    </message>
    <message>
        <source>تعذر تأكيد إلغاء الصلاحيات</source>
        <translation>Couldn&apos;t confirm that the permissions were withdrawn</translation>
    </message>
    <message>
        <source>الحصة ممتلئة</source>
        <translation>The class is full</translation>
    </message>
    <message>
        <source> (الحد الأقصى %1 طالباً)</source>
        <translation> (limit: %1 students)</translation>
    </message>
    <message>
        <source>انتهت مهلة الاتصال بالحصة، حاول مجدداً.</source>
        <translation>Connecting to the class took too long. Please try again.</translation>
    </message>
    <message>
        <source>تعذّر الاتصال بخادم الحصة.</source>
        <translation>Couldn&apos;t connect to the class server.</translation>
    </message>
    <message>
        <source>لا يمكنك الدخول إلى هذه الحصة (%1).</source>
        <translation>You can&apos;t join this class (%1).</translation>
    </message>
</context>
<context>
    <name>LiveClassroomRosterSheet</name>
    <message>
        <source>السماح بالصوت للجميع</source>
        <translation>Let everyone speak</translation>
    </message>
    <message>
        <source>السماح بالكاميرا للجميع</source>
        <translation>Let everyone use the camera</translation>
    </message>
    <message>
        <source>إيقاف الجميع</source>
        <translation>Stop everyone</translation>
    </message>
    <message>
        <source>لم ينضم أي طالب بعد</source>
        <translation>No student has joined yet</translation>
    </message>
    <message>
        <source>الطلاب في الحصة (%1)</source>
        <translation>Students in the class (%1)</translation>
    </message>
    <message>
        <source>الطلاب والأيدي المرفوعة</source>
        <translation>Students and raised hands</translation>
    </message>
    <message>
        <source>رفع يده</source>
        <translation>Raised a hand</translation>
    </message>
    <message>
        <source>إيقاف الصوت</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>السماح بالصوت</source>
        <translation>Allow to speak</translation>
    </message>
    <message>
        <source>إيقاف الكاميرا</source>
        <translation>Turn the camera off</translation>
    </message>
    <message>
        <source>السماح بالكاميرا</source>
        <translation>Allow the camera</translation>
    </message>
    <message>
        <source>إيقاف المشاركة</source>
        <translation>Stop sharing</translation>
    </message>
</context>
<context>
    <name>RosterListModel</name>
    <message>
        <source>طالب</source>
        <translation>Student</translation>
    </message>
</context>
<context>
    <name>LiveClassroomScreen</name>
    <message>
        <source>لا توجد حصة فعلية مرتبطة. ابدأ الحصة من لوحتك أولاً.</source>
        <translation>No live class is linked. Start the class from your dashboard first.</translation>
    </message>
    <message>
        <source>رفع PDF</source>
        <translation>Upload PDF</translation>
    </message>
    <message>
        <source>مسح السبورة</source>
        <translation>Clear the whiteboard</translation>
    </message>
    <message>
        <source>سيتم مسح كل ما رسمته للطلاب.</source>
        <translation>Everything you&apos;ve drawn will be cleared for your students.</translation>
    </message>
    <message>
        <source>إلغاء</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>مسح</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>تنبيه: مخالفة (%1) - عدد المخالفات %2</source>
        <translation>Alert: violation (%1) - %2 violations in total</translation>
    </message>
    <message>
        <source>سمح لك المدرس بالتحدث وإظهار الكاميرا</source>
        <translation>Your teacher has allowed you to speak and show your camera</translation>
    </message>
    <message>
        <source>سمح لك المدرس بالتحدث</source>
        <translation>Your teacher has allowed you to speak</translation>
    </message>
    <message>
        <source>سمح لك المدرس بإظهار الكاميرا</source>
        <translation>Your teacher has allowed you to show your camera</translation>
    </message>
    <message>
        <source>ارفع ملف PDF ليظهر للطلاب</source>
        <translation>Upload a PDF to show it to your students</translation>
    </message>
    <message>
        <source>بانتظار المدرس ليشارك ملفاً...</source>
        <translation>Waiting for the teacher to share a file...</translation>
    </message>
    <message>
        <source>إنزال اليد</source>
        <translation>Lower hand</translation>
    </message>
    <message>
        <source>طلب مشاركة</source>
        <translation>Ask to speak</translation>
    </message>
    <message>
        <source>أنت</source>
        <translation>You</translation>
    </message>
    <message>
        <source>المدرس</source>
        <translation>Teacher</translation>
    </message>
    <message>
        <source>بانتظار المدرس...</source>
        <translation>Waiting for the teacher...</translation>
    </message>
    <message>
        <source>دخول خفي</source>
        <translation>Hidden entry</translation>
    </message>
    <message>
        <source>الطلاب والأيدي المرفوعة</source>
        <translation>Students and raised hands</translation>
    </message>
    <message>
        <source>الكاميرا</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>ملف PDF</source>
        <translation>PDF file</translation>
    </message>
    <message>
        <source>السبورة</source>
        <translation>Whiteboard</translation>
    </message>
    <message>
        <source>الميكروفون</source>
        <translation>Microphone</translation>
    </message>
    <message>
        <source>مغادرة الحصة</source>
        <translation>Leave the class</translation>
    </message>
    <message>
        <source>تعذّر الاتصال بالصوت والصورة، وتستمر الحصة بدونهما.</source>
        <translation>Audio and video couldn&apos;t connect; the class goes on without them.</translation>
    </message>
</context>
<context>
    <name>LiveClassroomToolBar</name>
    <message>
        <source>رفع PDF</source>
        <translation>Upload PDF</translation>
    </message>
    <message>
        <source>ممحاة</source>
        <translation>Eraser</translation>
    </message>
    <message>
        <source>مسح السبورة</source>
        <translation>Clear the whiteboard</translation>
    </message>
    <message>
        <source>الصفحة السابقة</source>
        <translation>Previous page</translation>
    </message>
    <message>
        <source>الصفحة التالية</source>
        <translation>Next page</translation>
    </message>
    <message>
        <source>سماكة القلم</source>
        <translation>Pen width</translation>
    </message>
</context>
<context>
    <name>Routes</name>
    <message>
        <source>الحصة المباشرة</source>
        <translation>Live class</translation>
    </message>
</context>
</TS>
