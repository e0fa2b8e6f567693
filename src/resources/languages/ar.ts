<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar_SA" sourcelanguage="en_US">
<context>
    <name>FramelessWindow</name>
    <message>
        <source>Vantor toolkit</source>
        <translation>Vantor toolkit</translation>
    </message>
</context>
<context>
    <name>LoadingBox</name>
    <message>
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
    <message>
        <source>Checking for updatable version</source>
        <translation>جارٍ البحث عن تحديثات...</translation>
    </message>
</context>
<context>
    <name>ProgressBox</name>
    <message>
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>جارٍ التنزيل...</translation>
    </message>
    <message>
        <source>Time left </source>
        <translation>الوقت المتبقي</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Already the latest version</source>
        <translation>أنت تستخدم أحدث إصدار</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>متابعة</translation>
    </message>
    <message>
        <source>Current version</source>
        <translation>الإصدار الحالي</translation>
    </message>
    <message>
        <source>Download Complete!</source>
        <translation>اكتمل التنزيل!</translation>
    </message>
    <message>
        <source>Download failed!</source>
        <translation>فشل التنزيل!</translation>
    </message>
    <message>
        <source>Installation requires a restart of the program, do you want to continue?</source>
        <translation>يتطلب التثبيت إعادة تشغيل البرنامج، هل تريد المتابعة بالتأكيد؟</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>لاحقًا</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>موافق</translation>
    </message>
    <message>
        <source>Please make sure your network connection is working and try again.</source>
        <translation>فشل الاتصال بالشبكة. يُرجى التحقق من اتصالك بالشبكة.</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>خروج</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>إعادة المحاولة</translation>
    </message>
    <message>
        <source>The update could not be verified. Nothing was installed.</source>
        <translation>تعذّر التحقق من التحديث. لم يُثبَّت أي شيء.</translation>
    </message>
    <message>
        <source>The installer could not be started. Nothing was changed.</source>
        <translation>تعذّر تشغيل برنامج التثبيت. لم يتم تغيير أي شيء.</translation>
    </message>
    <message>
        <source>The last update could not be installed.</source>
        <translation>تعذّر تثبيت التحديث الأخير.</translation>
    </message>
    <message>
        <source>The last update was installed, but the program did not start.</source>
        <translation>تم تثبيت التحديث الأخير، لكن البرنامج لم يبدأ.</translation>
    </message>
</context>
<context>
    <name>TrayWidget</name>
    <message>
        <source>Home</source>
        <translation>الرئيسية</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>خروج</translation>
    </message>
</context>
<context>
    <name>UpdateInfoBox</name>
    <message>
        <source>A new version is available.</source>
        <translation>يتوفر إصدار جديد.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>إغلاق</translation>
    </message>
    <message>
        <source>Released Date</source>
        <translation>تاريخ الإصدار</translation>
    </message>
    <message>
        <source>Software updata</source>
        <translation>تحديث البرنامج</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>تحديث</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>الإصدار</translation>
    </message>
</context>
<context>
    <name>VersionUpdate</name>
    <message>
        <source>%1 minutes</source>
        <translation>%1 دقائق</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 ثوانٍ</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>دقيقة واحدة</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>ثانية واحدة</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>حوالي %1 ساعات</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>حوالي ساعة واحدة</translation>
    </message>
</context>
</TS>
