<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ar">
<context>
    <name>OnboardingChildSetupScreen</name>
    <message>
        <source>الصف السادس</source>
        <translation>Grade 6</translation>
    </message>
    <message>
        <source>الصف السابع</source>
        <translation>Grade 7</translation>
    </message>
    <message>
        <source>الصف الثامن</source>
        <translation>Grade 8</translation>
    </message>
    <message>
        <source>الصف التاسع</source>
        <translation>Grade 9</translation>
    </message>
    <message>
        <source>الصف العاشر</source>
        <translation>Grade 10</translation>
    </message>
    <message>
        <source>الحادي عشر</source>
        <translation>Grade 11</translation>
    </message>
    <message>
        <source>الثاني عشر</source>
        <translation>Grade 12</translation>
    </message>
    <message>
        <source>ذكر</source>
        <translation>Male</translation>
    </message>
    <message>
        <source>أنثى</source>
        <translation>Female</translation>
    </message>
    <message>
        <source>عربي</source>
        <translation>Arabic</translation>
    </message>
    <message>
        <source>إنجليزي</source>
        <translation>English</translation>
    </message>
    <message>
        <source>الأب</source>
        <translation>Father</translation>
    </message>
    <message>
        <source>الأم</source>
        <translation>Mother</translation>
    </message>
    <message>
        <source>الأخ</source>
        <translation>Brother</translation>
    </message>
    <message>
        <source>الأخت</source>
        <translation>Sister</translation>
    </message>
    <message>
        <source>العم / الخال</source>
        <translation>Uncle</translation>
    </message>
    <message>
        <source>العمة / الخالة</source>
        <translation>Aunt</translation>
    </message>
    <message>
        <source>الجد</source>
        <translation>Grandfather</translation>
    </message>
    <message>
        <source>الجدة</source>
        <translation>Grandmother</translation>
    </message>
    <message>
        <source>أخرى</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>إضافة طالب</source>
        <translation>Add a student</translation>
    </message>
    <message>
        <source>إعداد ملف الطالب</source>
        <translation>Set up the student&apos;s profile</translation>
    </message>
    <message>
        <source>كود المنحة الدراسية (اختياري)</source>
        <translation>Scholarship code (optional)</translation>
    </message>
    <message>
        <source>يُسجّل الطالب مجاناً في البرنامج المرتبط بالكود</source>
        <translation>The student is enrolled free of charge in the program linked to the code</translation>
    </message>
    <message>
        <source>صلتك بالطالب</source>
        <translation>Your relationship to the student</translation>
    </message>
    <message>
        <source>اسم ولي الأمر (رباعي)</source>
        <translation>Guardian&apos;s full name (four names)</translation>
    </message>
    <message>
        <source>مثال: عبدالله محمد علي الحداد</source>
        <translation>e.g. Abdullah Mohammed Ali Al-Haddad</translation>
    </message>
    <message>
        <source>اسم الطالب/الطالبة</source>
        <translation>Student&apos;s name</translation>
    </message>
    <message>
        <source>مثال: أحمد عبدالله</source>
        <translation>e.g. Ahmed Abdullah</translation>
    </message>
    <message>
        <source>المرحلة الدراسية</source>
        <translation>Grade</translation>
    </message>
    <message>
        <source>الجنس</source>
        <translation>Gender</translation>
    </message>
    <message>
        <source>نوع المنهج</source>
        <translation>Curriculum</translation>
    </message>
    <message>
        <source>البرامج المتاحة لهذه المرحلة</source>
        <translation>Programs available for this grade</translation>
    </message>
    <message>
        <source>لا توجد برامج متاحة بهذه الخيارات حالياً. يمكنك حفظ ملف الطالب والمتابعة لاحقاً.</source>
        <translation>No programs match these choices right now. You can save the student&apos;s profile and come back to them later.</translation>
    </message>
    <message>
        <source>المزيد من البرامج</source>
        <translation>More programs</translation>
    </message>
    <message>
        <source>إضافة الطالب</source>
        <translation>Add student</translation>
    </message>
    <message>
        <source>متابعة إلى لوحة التحكم</source>
        <translation>Continue to the dashboard</translation>
    </message>
    <message>
        <source>اكتب اسم الطالب</source>
        <translation>Enter the student&apos;s name</translation>
    </message>
    <message>
        <source>اكتب اسم ولي الأمر رباعياً (أربعة أسماء على الأقل)</source>
        <translation>Enter the guardian&apos;s full name (at least four names)</translation>
    </message>
</context>
<context>
    <name>ProgramCardDelegate</name>
    <message>
        <source>%1 — %2 ر.ي</source>
        <translation>%1 — %2 YER</translation>
    </message>
</context>
<context>
    <name>Routes</name>
    <message>
        <source>إعداد ملف الطالب</source>
        <translation>Set up the student&apos;s profile</translation>
    </message>
    <message>
        <source>إضافة طالب</source>
        <translation>Add a student</translation>
    </message>
</context>
</TS>
