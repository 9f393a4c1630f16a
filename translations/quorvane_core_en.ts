<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ar">
<context>
    <name>AccountMenuButton</name>
    <message>
        <source>الحساب</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>التواصل والجدولة والتقييمات</source>
        <translation>Messages, schedules and assessments</translation>
    </message>
    <message>
        <source>اللغة</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>تسجيل الخروج</source>
        <translation>Sign out</translation>
    </message>
    <message>
        <source>تعذر حفظ اللغة على هذا الجهاز. سيبقى الاختيار لهذه الجلسة.</source>
        <translation>The language couldn&apos;t be saved on this device. Your choice applies until you close the app.</translation>
    </message>
    <message>
        <source>هل تريد تسجيل الخروج من حسابك؟</source>
        <translation>Do you want to sign out of your account?</translation>
    </message>
    <message>
        <source>إلغاء</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ApiClient</name>
    <message>
        <source>أعاد الخادم قائمة أطول من المتوقع. حاول مرة أخرى لاحقاً.</source>
        <translation>The server sent back a longer list than expected. Please try again later.</translation>
    </message>
</context>
<context>
    <name>ApiException</name>
    <message>
        <source>تعذر التحقق من شهادة الأمان. افتح رابط المنصة عبر HTTPS وتحقق من تاريخ الجهاز.</source>
        <translation>The security certificate couldn&apos;t be verified. Open the platform&apos;s link over HTTPS and check your device&apos;s date.</translation>
    </message>
    <message>
        <source>تأخر رد الخادم. تحقق من وصول رمز واتساب قبل طلبه مجدداً.</source>
        <translation>The server is taking too long to answer. Check whether the WhatsApp code has arrived before asking for another one.</translation>
    </message>
    <message>
        <source>تعذر الوصول إلى خادم المنصة. أعد تحميل الصفحة وتحقق من الشبكة أو جرّب الرابط %1.</source>
        <translation>Can&apos;t reach the platform&apos;s server. Reload the page and check your connection, or try the link %1.</translation>
    </message>
    <message>
        <source>تعذرت قراءة جلسة الدخول المحفوظة. سجّل الخروج ثم ادخل مجدداً.</source>
        <translation>Your saved sign-in couldn&apos;t be read. Sign out, then sign in again.</translation>
    </message>
    <message>
        <source>تغيرت جلسة الدخول أثناء التجديد.</source>
        <translation>Your sign-in changed while it was being renewed.</translation>
    </message>
    <message>
        <source>تعذر تنفيذ الطلب (HTTP %1). حاول مرة أخرى.</source>
        <translation>The request couldn&apos;t be carried out (HTTP %1). Please try again.</translation>
    </message>
    <message>
        <source>تعذر إكمال الطلب. أعد تحميل الصفحة وحاول مرة أخرى.</source>
        <translation>The request couldn&apos;t be completed. Reload the page and try again.</translation>
    </message>
    <message>
        <source>رد الخادم أكبر من الحجم المسموح به. حاول مرة أخرى لاحقاً.</source>
        <translation>The server&apos;s answer is larger than allowed. Please try again later.</translation>
    </message>
    <message>
        <source>تعذر إرسال الملف لأنه حُذف أو تغيّر بعد اختياره. اختر الملف مرة أخرى.</source>
        <translation>The file couldn&apos;t be sent because it was deleted or changed after you chose it. Choose the file again.</translation>
    </message>
</context>
<context>
    <name>BrandingProvider</name>
    <message>
        <source>منصة كورفان التعليمية</source>
        <translation>Quorvane Learning Platform</translation>
    </message>
</context>
<context>
    <name>ConsentGate</name>
    <message>
        <source>الحقوق والواجبات والموافقة</source>
        <translation>Rights, duties and consent</translation>
    </message>
    <message>
        <source>إعادة تسجيل الدخول</source>
        <translation>Sign in again</translation>
    </message>
    <message>
        <source>لا يتوفر نص السياسة حالياً.</source>
        <translation>The policy text isn&apos;t available right now.</translation>
    </message>
    <message>
        <source>قرأت وأوافق صراحةً على هذه الشروط</source>
        <translation>I have read these terms and expressly agree to them</translation>
    </message>
    <message>
        <source>تأكيد الموافقة والدخول</source>
        <translation>Agree and continue</translation>
    </message>
    <message>
        <source>النسخة: %1</source>
        <translation>Version: %1</translation>
    </message>
    <message>
        <source>جارٍ تحميل السياسة...</source>
        <translation>Loading the policy...</translation>
    </message>
    <message>
        <source>تحميل السياسة</source>
        <translation>Load the policy</translation>
    </message>
</context>
<context>
    <name>DateTimePicker</name>
    <message>
        <source>اختر اليوم</source>
        <translation>Choose a day</translation>
    </message>
    <message>
        <source>اختر الوقت</source>
        <translation>Choose a time</translation>
    </message>
    <message>
        <source>إلغاء</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>تم</source>
        <translation>Done</translation>
    </message>
</context>
<context>
    <name>ErrorText</name>
    <message>
        <source>حدث خطأ غير متوقع، حاول مرة أخرى.</source>
        <translation>Something unexpected went wrong. Please try again.</translation>
    </message>
</context>
<context>
    <name>LoadStatePanel</name>
    <message>
        <source>إعادة المحاولة</source>
        <translation>Try again</translation>
    </message>
    <message>
        <source>تعذّر تحميل البيانات: %1</source>
        <translation>Couldn't load the data: %1</translation>
    </message>
</context>
<context>
    <name>Money</name>
    <message>
        <source>%1 ريال</source>
        <translation>%1 rials</translation>
    </message>
</context>
<context>
    <name>FileRefusal</name>
    <message>
        <source>الملف «%1» أكبر من الحد المسموح به (%2 ميغابايت).</source>
        <translation>The file “%1” is larger than the limit of %2 MB.</translation>
    </message>
    <message>
        <source>نوع الملف «%1» غير مقبول. اختر ملفاً من نوع: %2.</source>
        <translation>The file “%1” is not of an accepted type. Choose a file of type: %2.</translation>
    </message>
    <message>
        <source>«%1» ليس ملفاً عادياً يمكن فتحه.</source>
        <translation>“%1” is not a regular file that can be opened.</translation>
    </message>
    <message>
        <source>تعذّرت قراءة الملف «%1».</source>
        <translation>The file “%1” couldn&apos;t be read.</translation>
    </message>
    <message>
        <source>تغيّر الملف «%1» بعد اختياره. اختره مرة أخرى.</source>
        <translation>The file “%1” changed after it was chosen. Choose it again.</translation>
    </message>
    <message>
        <source>لم يعد الملف «%1» موجوداً. اختره مرة أخرى.</source>
        <translation>The file “%1” no longer exists. Choose it again.</translation>
    </message>
</context>
<context>
    <name>PageScaffold</name>
    <message>
        <source>رجوع</source>
        <translation>Back</translation>
    </message>
</context>
<context>
    <name>PasswordGate</name>
    <message>
        <source>تأمين الحساب بكلمة مرور</source>
        <translation>Secure your account with a password</translation>
    </message>
    <message>
        <source>أنشئ كلمة مرور شخصية للدخول لاحقاً دون طلب رمز في كل مرة. تُحفظ جلستك مشفرة على هذا الجهاز.</source>
        <translation>Create a personal password so you can sign in later without asking for a code every time. Your session is stored encrypted on this device.</translation>
    </message>
    <message>
        <source>كلمة المرور</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>تأكيد كلمة المرور</source>
        <translation>Confirm password</translation>
    </message>
    <message>
        <source>حفظ ومتابعة</source>
        <translation>Save and continue</translation>
    </message>
    <message>
        <source>إعادة المحاولة</source>
        <translation>Try again</translation>
    </message>
    <message>
        <source>تسجيل الخروج</source>
        <translation>Sign out</translation>
    </message>
    <message>
        <source>أدخل كلمة مرور من 10 أحرف على الأقل وأكدها بشكل متطابق</source>
        <translation>Enter a password of at least 10 characters and type the same password again to confirm it</translation>
    </message>
</context>
<context>
    <name>PdfBytesView</name>
    <message>
        <source>تعذّر عرض ملف PDF</source>
        <translation>The PDF couldn&apos;t be shown</translation>
    </message>
    <message>
        <source>تعذّر عرض الصفحة</source>
        <translation>The page couldn&apos;t be shown</translation>
    </message>
    <message>
        <source>عارض ملف PDF</source>
        <translation>PDF viewer</translation>
    </message>
</context>
<context>
    <name>RouterView</name>
    <message>
        <source>هذه الصفحة قيد الإعداد.</source>
        <translation>This page isn&apos;t ready yet.</translation>
    </message>
    <message>
        <source>تعذر فتح الصفحة</source>
        <translation>This page couldn&apos;t be opened</translation>
    </message>
    <message>
        <source>وصلت هذه الصفحة ببيانات غير صالحة، فلا يمكن عرضها.</source>
        <translation>This page was opened with data it can&apos;t use, so it can&apos;t be shown.</translation>
    </message>
    <message>
        <source>حدث خطأ أثناء إعداد الصفحة.</source>
        <translation>Something went wrong while preparing this page.</translation>
    </message>
    <message>
        <source>هذه الصفحة غير موجودة في هذا الإصدار.</source>
        <translation>This page isn&apos;t part of this version of the app.</translation>
    </message>
</context>
<context>
    <name>Routes</name>
    <message>
        <source>التواصل والجدولة والتقييمات</source>
        <translation>Messages, schedules and assessments</translation>
    </message>
</context>
<context>
    <name>SocketService</name>
    <message>
        <source>الاتصال بالحصة غير متاح</source>
        <translation>The connection to the class isn&apos;t available</translation>
    </message>
    <message>
        <source>استجابة غير صالحة</source>
        <translation>Invalid response</translation>
    </message>
    <message>
        <source>انتهت مهلة تأكيد صلاحيات البث</source>
        <translation>Timed out waiting for the speaking rights to be confirmed</translation>
    </message>
</context>
<context>
    <name>TextField</name>
    <message>
        <source>إظهار كلمة المرور</source>
        <translation>Show password</translation>
    </message>
    <message>
        <source>إخفاء كلمة المرور</source>
        <translation>Hide password</translation>
    </message>
</context>
<context>
    <name>UploadProgress</name>
    <message>
        <source>إلغاء</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>إلغاء الرفع</source>
        <translation>Cancel upload</translation>
    </message>
    <message>
        <source>تقدّم الرفع</source>
        <translation>Upload progress</translation>
    </message>
    <message>
        <source>رفع الملف %1</source>
        <translation>Uploading %1</translation>
    </message>
    <message>
        <source>جارٍ الرفع…</source>
        <translation>Uploading…</translation>
    </message>
    <message>
        <source>جارٍ الرفع… %1٪</source>
        <translation>Uploading… %1%</translation>
    </message>
    <message>
        <source>تم الرفع</source>
        <translation>Uploaded</translation>
    </message>
</context>
</TS>
