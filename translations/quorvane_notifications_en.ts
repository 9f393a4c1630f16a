<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ar">
<context>
    <name>NotificationDetail</name>
    <message>
        <source>رجوع</source>
        <translation>Back</translation>
    </message>
</context>
<context>
    <name>NotificationsBell</name>
    <message>
        <source>الإشعارات</source>
        <translation>Notifications</translation>
    </message>
</context>
<context>
    <name>NotificationsSheet</name>
    <message>
        <source>الإشعارات</source>
        <translation>Notifications</translation>
    </message>
    <message>
        <source>تعليم الكل كمقروء</source>
        <translation>Mark all as read</translation>
    </message>
    <message>
        <source>لا توجد إشعارات بعد</source>
        <translation>No notifications yet</translation>
    </message>
</context>
</TS>
