<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="hi_IN" sourcelanguage="en_US">
<context>
    <name>LoadingBox</name>
    <message>
        <source>Cancel</source>
        <translation>रद्द करें</translation>
    </message>
    <message>
        <source>Checking for updatable version</source>
        <translation>अपडेट की जाँच की जा रही है...</translation>
    </message>
</context>
<context>
    <name>ProgressBox</name>
    <message>
        <source>Cancel</source>
        <translation>रद्द करें</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>डाउनलोड हो रहा है...</translation>
    </message>
    <message>
        <source>Time left </source>
        <translation>शेष समय</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Already the latest version</source>
        <translation>आप नवीनतम संस्करण का उपयोग कर रहे हैं</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>जारी रखें</translation>
    </message>
    <message>
        <source>Current version</source>
        <translation>वर्तमान संस्करण</translation>
    </message>
    <message>
        <source>Download Complete!</source>
        <translation>डाउनलोड पूरा हुआ!</translation>
    </message>
    <message>
        <source>Download failed!</source>
        <translation>डाउनलोड विफल रहा!</translation>
    </message>
    <message>
        <source>Installation requires a restart of the program, do you want to continue?</source>
        <translation>इंस्टॉलेशन के लिए प्रोग्राम को फिर से शुरू करना होगा। क्या आप वाकई जारी रखना चाहते हैं?</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>बाद में</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ठीक है</translation>
    </message>
    <message>
        <source>Please make sure your network connection is working and try again.</source>
        <translation>नेटवर्क कनेक्शन विफल रहा। कृपया अपना नेटवर्क कनेक्शन जाँचें।</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>बाहर निकलें</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>फिर से प्रयास करें</translation>
    </message>
    <message>
        <source>The update could not be verified. Nothing was installed.</source>
        <translation>अपडेट को सत्यापित नहीं किया जा सका। कुछ भी इंस्टॉल नहीं किया गया।</translation>
    </message>
    <message>
        <source>The installer could not be started. Nothing was changed.</source>
        <translation>इंस्टॉलर शुरू नहीं हो सका। कुछ भी नहीं बदला गया।</translation>
    </message>
    <message>
        <source>The last update could not be installed.</source>
        <translation>पिछला अपडेट इंस्टॉल नहीं हो सका।</translation>
    </message>
    <message>
        <source>The last update was installed, but the program did not start.</source>
        <translation>पिछला अपडेट इंस्टॉल हो गया, लेकिन प्रोग्राम शुरू नहीं हुआ।</translation>
    </message>
</context>
<context>
    <name>TrayWidget</name>
    <message>
        <source>Home</source>
        <translation>होम</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>बाहर निकलें</translation>
    </message>
</context>
<context>
    <name>UpdateInfoBox</name>
    <message>
        <source>A new version is available.</source>
        <translation>एक नया संस्करण उपलब्ध है।</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>बंद करें</translation>
    </message>
    <message>
        <source>Released Date</source>
        <translation>रिलीज़ की तारीख</translation>
    </message>
    <message>
        <source>Software updata</source>
        <translation>सॉफ़्टवेयर अपडेट</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>अपडेट करें</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>संस्करण</translation>
    </message>
</context>
<context>
    <name>VersionUpdate</name>
    <message>
        <source>%1 minutes</source>
        <translation>%1 मिनट</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 सेकंड</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 मिनट</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 सेकंड</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>लगभग %1 घंटे</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>लगभग एक घंटा</translation>
    </message>
</context>
</TS>
