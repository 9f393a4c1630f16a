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
</TS>
