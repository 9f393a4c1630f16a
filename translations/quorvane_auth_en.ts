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
</TS>
