<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="th_TH" sourcelanguage="en_US">
<context>
    <name>LoadingBox</name>
    <message>
        <source>Cancel</source>
        <translation>ยกเลิก</translation>
    </message>
    <message>
        <source>Checking for updatable version</source>
        <translation>กำลังตรวจหาการอัปเดต...</translation>
    </message>
</context>
<context>
    <name>ProgressBox</name>
    <message>
        <source>Cancel</source>
        <translation>ยกเลิก</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>กำลังดาวน์โหลด...</translation>
    </message>
    <message>
        <source>Time left </source>
        <translation>เวลาที่เหลือ</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Already the latest version</source>
        <translation>คุณกำลังใช้เวอร์ชันล่าสุด</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>ดำเนินการต่อ</translation>
    </message>
    <message>
        <source>Current version</source>
        <translation>เวอร์ชันปัจจุบัน</translation>
    </message>
    <message>
        <source>Download Complete!</source>
        <translation>ดาวน์โหลดเสร็จสมบูรณ์!</translation>
    </message>
    <message>
        <source>Download failed!</source>
        <translation>ดาวน์โหลดไม่สำเร็จ!</translation>
    </message>
    <message>
        <source>Installation requires a restart of the program, do you want to continue?</source>
        <translation>การติดตั้งต้องรีสตาร์ทโปรแกรม คุณแน่ใจหรือไม่ว่าต้องการดำเนินการต่อ</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>ภายหลัง</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ตกลง</translation>
    </message>
    <message>
        <source>Please make sure your network connection is working and try again.</source>
        <translation>การเชื่อมต่อเครือข่ายล้มเหลว โปรดตรวจสอบการเชื่อมต่อเครือข่ายของคุณ</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>ออก</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>ลองอีกครั้ง</translation>
    </message>
    <message>
        <source>The update could not be verified. Nothing was installed.</source>
        <translation>ไม่สามารถตรวจสอบการอัปเดตได้ ไม่มีการติดตั้งสิ่งใด</translation>
    </message>
    <message>
        <source>The installer could not be started. Nothing was changed.</source>
        <translation>ไม่สามารถเริ่มโปรแกรมติดตั้งได้ ไม่มีการเปลี่ยนแปลงใดๆ</translation>
    </message>
    <message>
        <source>The last update could not be installed.</source>
        <translation>ไม่สามารถติดตั้งการอัปเดตล่าสุดได้</translation>
    </message>
    <message>
        <source>The last update was installed, but the program did not start.</source>
        <translation>ติดตั้งการอัปเดตล่าสุดแล้ว แต่โปรแกรมไม่เริ่มทำงาน</translation>
    </message>
</context>
<context>
    <name>TrayWidget</name>
    <message>
        <source>Home</source>
        <translation>หน้าหลัก</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>ออก</translation>
    </message>
</context>
<context>
    <name>UpdateInfoBox</name>
    <message>
        <source>A new version is available.</source>
        <translation>มีเวอร์ชันใหม่พร้อมใช้งาน</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>ปิด</translation>
    </message>
    <message>
        <source>Released Date</source>
        <translation>วันที่เผยแพร่</translation>
    </message>
    <message>
        <source>Software updata</source>
        <translation>อัปเดตซอฟต์แวร์</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>อัปเดต</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>เวอร์ชัน</translation>
    </message>
</context>
<context>
    <name>VersionUpdate</name>
    <message>
        <source>%1 minutes</source>
        <translation>%1 นาที</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 วินาที</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 นาที</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 วินาที</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>ประมาณ %1 ชั่วโมง</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>ประมาณ 1 ชั่วโมง</translation>
    </message>
</context>
</TS>
