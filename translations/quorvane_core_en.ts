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
    <name>QuorvaneApp</name>
    <message>
        <source>التواصل والجدولة والتقييمات</source>
        <translation>Messages, schedules and assessments</translation>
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
</TS>
