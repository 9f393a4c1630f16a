<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ar">
<context>
    <name>AuthService</name>
    <message>
        <source>استجابة فارغة من الخادم</source>
        <translation>The server sent an empty answer</translation>
    </message>
    <message>
        <source>استخدم برنامج الإدارة أو المالية لهذا الحساب</source>
        <translation>Use the administration or finance program for this account</translation>
    </message>
</context>
<context>
    <name>ChoiceChipTile</name>
    <message>
        <source>محدد</source>
        <translation>Selected</translation>
    </message>
</context>
<context>
    <name>OtpVerificationScreen</name>
    <message>
        <source>فيسبوك</source>
        <translation>Facebook</translation>
    </message>
    <message>
        <source>انستقرام</source>
        <translation>Instagram</translation>
    </message>
    <message>
        <source>واتساب</source>
        <translation>WhatsApp</translation>
    </message>
    <message>
        <source>صديق أو قريب</source>
        <translation>A friend or relative</translation>
    </message>
    <message>
        <source>أخرى</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>التحقق من الرمز</source>
        <translation>Verify your code</translation>
    </message>
    <message>
        <source>أدخل الرمز المرسل إلى واتساب على الرقم %1</source>
        <translation>Enter the code we sent on WhatsApp to %1</translation>
    </message>
    <message>
        <source>كلمة المرور الجديدة</source>
        <translation>New password</translation>
    </message>
    <message>
        <source>تأكيد كلمة المرور</source>
        <translation>Confirm password</translation>
    </message>
    <message>
        <source>كود الإحالة (اختياري)</source>
        <translation>Referral code (optional)</translation>
    </message>
    <message>
        <source>كيف عرفت عن المنصة؟ (اختياري)</source>
        <translation>How did you hear about us? (optional)</translation>
    </message>
    <message>
        <source>تأكيد وإنشاء الحساب</source>
        <translation>Confirm and create account</translation>
    </message>
    <message>
        <source>تأكيد ودخول</source>
        <translation>Confirm and sign in</translation>
    </message>
    <message>
        <source>انتهت صلاحية الرمز</source>
        <translation>The code has expired</translation>
    </message>
    <message>
        <source>ينتهي الرمز خلال %1</source>
        <translation>Code expires in %1</translation>
    </message>
    <message>
        <source>إعادة إرسال الرمز</source>
        <translation>Resend code</translation>
    </message>
    <message>
        <source>يمكنك طلب رمز جديد بعد انتهاء المدة</source>
        <translation>You can ask for a new code once this one expires</translation>
    </message>
    <message>
        <source>أدخل الرمز المكوّن من 6 أرقام</source>
        <translation>Enter the 6-digit code</translation>
    </message>
    <message>
        <source>أدخل كلمة مرور من 10 أحرف على الأقل وأكدها بشكل متطابق</source>
        <translation>Enter a password of at least 10 characters and type the same password again to confirm it</translation>
    </message>
    <message>
        <source>انتهت الجلسة، ارجع وأعد إرسال الرمز.</source>
        <translation>Your session has ended. Go back and request a new code.</translation>
    </message>
    <message>
        <source>الرمز السابق ما زال صالحاً.</source>
        <translation>Your previous code is still valid.</translation>
    </message>
    <message>
        <source>تم إرسال رمز جديد إلى واتساب.</source>
        <translation>A new code has been sent to WhatsApp.</translation>
    </message>
</context>
<context>
    <name>PhoneLoginScreen</name>
    <message>
        <source>الرجاء إدخال رقم الهاتف</source>
        <translation>Please enter your phone number</translation>
    </message>
    <message>
        <source>رقم هاتف يمني غير صحيح (مثال: 77xxxxxxx)</source>
        <translation>That isn&apos;t a valid Yemeni phone number (for example 77xxxxxxx)</translation>
    </message>
    <message>
        <source>حسابات المدرسين تتطلب فحصاً واعتماداً من الإدارة قبل التفعيل.</source>
        <translation>Teacher accounts are reviewed and approved by the administration before they are activated.</translation>
    </message>
    <message>
        <source>رقم الهاتف</source>
        <translation>Phone number</translation>
    </message>
    <message>
        <source>كلمة المرور</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>أدخل كلمة المرور (10 أحرف على الأقل)</source>
        <translation>Enter your password (at least 10 characters)</translation>
    </message>
    <message>
        <source>إنشاء حساب جديد</source>
        <translation>Create a new account</translation>
    </message>
    <message>
        <source>تسجيل الدخول</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>إنشاء حساب مدرس</source>
        <translation>Create a teacher account</translation>
    </message>
    <message>
        <source>إنشاء حساب ولي أمر</source>
        <translation>Create a parent account</translation>
    </message>
    <message>
        <source>إرسال رمز التحقق</source>
        <translation>Send verification code</translation>
    </message>
    <message>
        <source>العودة للدخول بكلمة المرور</source>
        <translation>Sign in with a password instead</translation>
    </message>
    <message>
        <source>نسيت كلمة المرور / تفعيل حساب قديم</source>
        <translation>Forgot password / activate an older account</translation>
    </message>
    <message>
        <source>تبقى جلستك محفوظة على هذا الجهاز. استخدم الاستعادة عند نسيان كلمة المرور.</source>
        <translation>You&apos;ll stay signed in on this device. If you forget your password, use account recovery.</translation>
    </message>
    <message>
        <source>سيصلك رمز مكوّن من 6 أرقام على واتساب، وهو صالح لمدة 5 دقائق.</source>
        <translation>You&apos;ll get a 6-digit code on WhatsApp. It&apos;s valid for 5 minutes.</translation>
    </message>
    <message>
        <source>الرمز السابق ما زال صالحاً، أدخله للمتابعة.</source>
        <translation>Your previous code is still valid. Enter it to continue.</translation>
    </message>
</context>
<context>
    <name>RegisterScreen</name>
    <message>
        <source>إنشاء حساب جديد</source>
        <translation>Create a new account</translation>
    </message>
    <message>
        <source>اختر نوع الحساب</source>
        <translation>Choose an account type</translation>
    </message>
    <message>
        <source>ولي أمر</source>
        <translation>Parent</translation>
    </message>
    <message>
        <source>متابعة تقدم الأبناء والاشتراك في البرامج</source>
        <translation>Follow your children&apos;s progress and enrol them in programs</translation>
    </message>
    <message>
        <source>مدرس</source>
        <translation>Teacher</translation>
    </message>
    <message>
        <source>إدارة الحصص والواجبات والأرباح</source>
        <translation>Manage classes, assignments and earnings</translation>
    </message>
</context>
<context>
    <name>RoleSelectionScreen</name>
    <message>
        <source>تسجيل الدخول</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>إنشاء حساب جديد</source>
        <translation>Create a new account</translation>
    </message>
    <message>
        <source>دخول الطالب</source>
        <translation>Student sign-in</translation>
    </message>
</context>
<context>
    <name>Routes</name>
    <message>
        <source>اختيار نوع الحساب</source>
        <translation>Choose your account type</translation>
    </message>
    <message>
        <source>تسجيل الدخول</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>إنشاء حساب جديد</source>
        <translation>Create a new account</translation>
    </message>
    <message>
        <source>التسجيل برقم الهاتف</source>
        <translation>Register with your phone number</translation>
    </message>
    <message>
        <source>التحقق من الرمز</source>
        <translation>Verify your code</translation>
    </message>
    <message>
        <source>دخول الطالب</source>
        <translation>Student sign-in</translation>
    </message>
</context>
<context>
    <name>SduiProvider</name>
    <message>
        <source>منصتك التعليمية المتكاملة</source>
        <translation>Your all-in-one learning platform</translation>
    </message>
</context>
<context>
    <name>StudentAccessCodeScreen</name>
    <message>
        <source>دخول الطالب</source>
        <translation>Student sign-in</translation>
    </message>
    <message>
        <source>هذا الحقل مطلوب</source>
        <translation>This field is required</translation>
    </message>
    <message>
        <source>10 أحرف على الأقل</source>
        <translation>At least 10 characters</translation>
    </message>
    <message>
        <source>تأكيد كلمة المرور</source>
        <translation>Confirm password</translation>
    </message>
    <message>
        <source>كلمتا المرور غير متطابقتين</source>
        <translation>The passwords don&apos;t match</translation>
    </message>
    <message>
        <source>احصل على رمز التفعيل أو الاستعادة من ولي أمرك. لا يصدر الرمز قبل الاعتماد المالي.</source>
        <translation>Get your activation or recovery code from your parent. Codes are issued only after payment has been approved.</translation>
    </message>
    <message>
        <source>أدخل رقمك الأكاديمي وكلمة المرور. فعّل الحساب بالرمز عند الدخول الأول.</source>
        <translation>Enter your academic ID and password. The first time you sign in, activate your account with a code.</translation>
    </message>
    <message>
        <source>رمز ولي الأمر</source>
        <translation>Code from your parent</translation>
    </message>
    <message>
        <source>الرقم الأكاديمي</source>
        <translation>Academic ID</translation>
    </message>
    <message>
        <source>كلمة المرور الجديدة</source>
        <translation>New password</translation>
    </message>
    <message>
        <source>كلمة المرور</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>الدخول بالرقم الأكاديمي وكلمة المرور</source>
        <translation>Sign in with your academic ID and password</translation>
    </message>
    <message>
        <source>الدخول الأول — تفعيل برمز ولي الأمر</source>
        <translation>First sign-in: activate with a code</translation>
    </message>
    <message>
        <source>العودة للدخول</source>
        <translation>Back to sign-in</translation>
    </message>
    <message>
        <source>نسيت كلمة المرور</source>
        <translation>Forgot password</translation>
    </message>
    <message>
        <source>جارٍ التحقق…</source>
        <translation>Checking…</translation>
    </message>
    <message>
        <source>حفظ كلمة المرور والدخول</source>
        <translation>Save password and sign in</translation>
    </message>
    <message>
        <source>تفعيل الحساب</source>
        <translation>Activate account</translation>
    </message>
    <message>
        <source>دخول</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>رمز الدخول غير صالح</source>
        <translation>That sign-in code isn&apos;t valid</translation>
    </message>
</context>
</TS>
