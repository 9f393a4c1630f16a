<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ar">
<context>
    <name>ExamAttempt</name>
    <message>
        <source>لم يثبت إغلاق المحاولة بعد</source>
        <translation>The closing of the attempt is not confirmed yet</translation>
    </message>
    <message>
        <source>الاختبار متوقف؛ تعذر تثبيت الإغلاق، وستعاد المحاولة تلقائياً.</source>
        <translation>The exam is stopped; its closing could not be confirmed and will be retried automatically.</translation>
    </message>
</context>
<context>
    <name>ExamBuilderScreen</name>
    <message>
        <source>اختر المادة وأدخل عنواناً للاختبار.</source>
        <translation>Choose the subject and enter a title for the exam.</translation>
    </message>
    <message>
        <source>أكمل نص السؤال وكل خياراته (السؤال %1).</source>
        <translation>Complete the question text and all its options (question %1).</translation>
    </message>
    <message>
        <source>خيارات السؤال %1 يجب أن تكون مختلفة.</source>
        <translation>The options of question %1 must differ.</translation>
    </message>
    <message>
        <source>تعذّر الحفظ: %1</source>
        <translation>Could not save: %1</translation>
    </message>
    <message>
        <source>تم نشر الاختبار لطلابك.</source>
        <translation>The exam was published to your students.</translation>
    </message>
    <message>
        <source>تم حفظ الاختبار كمسودة.</source>
        <translation>The exam was saved as a draft.</translation>
    </message>
    <message>
        <source>السؤال %1</source>
        <translation>Question %1</translation>
    </message>
    <message>
        <source>الخيار %1</source>
        <translation>Option %1</translation>
    </message>
    <message>
        <source> (الصحيح)</source>
        <translation> (correct)</translation>
    </message>
    <message>
        <source>إنشاء اختبار أسبوعي</source>
        <translation>Create a weekly exam</translation>
    </message>
    <message>
        <source>اختباراتي</source>
        <translation>My exams</translation>
    </message>
    <message>
        <source>إضافة سؤال</source>
        <translation>Add a question</translation>
    </message>
    <message>
        <source>حفظ كمسودة</source>
        <translation>Save as draft</translation>
    </message>
    <message>
        <source>نشر للطلاب</source>
        <translation>Publish to students</translation>
    </message>
    <message>
        <source>بعد النشر لا يمكن تعديل الأسئلة. الطالب يرى سؤالاً واحداً في كل مرة بوقت محدد ولا يرجع للخلف.</source>
        <translation>Once published, the questions cannot be changed. The student sees one question at a time, with a time limit, and cannot go back.</translation>
    </message>
    <message>
        <source>المادة</source>
        <translation>Subject</translation>
    </message>
    <message>
        <source>لا توجد مواد لديك بعد: ستظهر عند وجود اشتراك فعّال لأحد الطلاب.</source>
        <translation>You have no subjects yet: they appear once a student has an active subscription.</translation>
    </message>
    <message>
        <source>عنوان الاختبار</source>
        <translation>Exam title</translation>
    </message>
    <message>
        <source>درجة النجاح: </source>
        <translation>Pass mark: </translation>
    </message>
    <message>
        <source>حذف السؤال</source>
        <translation>Delete the question</translation>
    </message>
    <message>
        <source>نص السؤال</source>
        <translation>Question text</translation>
    </message>
    <message>
        <source>زمن السؤال: </source>
        <translation>Time for the question: </translation>
    </message>
    <message>
        <source>%1 ث</source>
        <translation>%1 s</translation>
    </message>
</context>
<context>
    <name>ExamEngineService</name>
    <message>
        <source>معرّف الاختبار غير صالح.</source>
        <translation>The exam id is not valid.</translation>
    </message>
</context>
<context>
    <name>MyExamsScreen</name>
    <message>
        <source>تم نشر الاختبار.</source>
        <translation>The exam was published.</translation>
    </message>
    <message>
        <source>تم إلغاء نشر الاختبار.</source>
        <translation>The exam was withdrawn.</translation>
    </message>
    <message>
        <source>اختباراتي</source>
        <translation>My exams</translation>
    </message>
    <message>
        <source>لم تنشئ أي اختبار بعد.</source>
        <translation>You have not created any exam yet.</translation>
    </message>
    <message>
        <source>%1 • %2 سؤال • %3 محاولة</source>
        <translation>%1 • questions: %2 • attempts: %3</translation>
    </message>
    <message>
        <source>إلغاء النشر</source>
        <translation>Withdraw</translation>
    </message>
    <message>
        <source>نشر</source>
        <translation>Publish</translation>
    </message>
</context>
<context>
    <name>WeeklyExamScreen</name>
    <message>
        <source>رجوع</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>وضع القفل مفعّل: مغادرة التطبيق تُلغي الاختبار فوراً، ولا يمكن الرجوع للسؤال السابق.</source>
        <translation>Lock mode is on: leaving the application cancels the exam at once, and there is no going back to the previous question.</translation>
    </message>
    <message>
        <source>الاختبار متوقف</source>
        <translation>Exam stopped</translation>
    </message>
    <message>
        <source>اختبار %1</source>
        <translation>%1 exam</translation>
    </message>
    <message>
        <source>تعذّر بدء الاختبار</source>
        <translation>The exam could not be started</translation>
    </message>
    <message>
        <source>جارٍ تثبيت إغلاق الاختبار وإبلاغ ولي الأمر…</source>
        <translation>Confirming the closing of the exam and informing the parent…</translation>
    </message>
    <message>
        <source>السؤال %1 من %2</source>
        <translation>Question %1 of %2</translation>
    </message>
    <message>
        <source>تسليم الاختبار</source>
        <translation>Submit the exam</translation>
    </message>
    <message>
        <source>التالي</source>
        <translation>Next</translation>
    </message>
</context>
</TS>
