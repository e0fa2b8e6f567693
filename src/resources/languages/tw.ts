<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en_US">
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
        <translation>取消</translation>
    </message>
    <message>
        <source>Checking for updatable version</source>
        <translation>正在檢查更新...</translation>
    </message>
</context>
<context>
    <name>ProgressBox</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>正在下載...</translation>
    </message>
    <message>
        <source>Time left </source>
        <translation>剩餘時間</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Already the latest version</source>
        <translation>目前已是最新版本</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>繼續</translation>
    </message>
    <message>
        <source>Current version</source>
        <translation>目前版本</translation>
    </message>
    <message>
        <source>Download Complete!</source>
        <translation>下載完成！</translation>
    </message>
    <message>
        <source>Download failed!</source>
        <translation>下載失敗！</translation>
    </message>
    <message>
        <source>Installation requires a restart of the program, do you want to continue?</source>
        <translation>安裝需要重新啟動程式，確定要繼續嗎？</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>稍後</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Please make sure your network connection is working and try again.</source>
        <translation>網路連線失敗，請檢查網路連線。</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>結束</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重試</translation>
    </message>
    <message>
        <source>The update could not be verified. Nothing was installed.</source>
        <translation>無法驗證此更新。未安裝任何內容。</translation>
    </message>
    <message>
        <source>The installer could not be started. Nothing was changed.</source>
        <translation>無法啟動安裝程式。未進行任何變更。</translation>
    </message>
    <message>
        <source>The last update could not be installed.</source>
        <translation>上次更新無法安裝。</translation>
    </message>
    <message>
        <source>The last update was installed, but the program did not start.</source>
        <translation>上次更新已安裝，但程式未能啟動。</translation>
    </message>
</context>
<context>
    <name>TrayWidget</name>
    <message>
        <source>Home</source>
        <translation>首頁</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>結束</translation>
    </message>
</context>
<context>
    <name>UpdateInfoBox</name>
    <message>
        <source>A new version is available.</source>
        <translation>有新版本可用。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Released Date</source>
        <translation>發佈日期</translation>
    </message>
    <message>
        <source>Software updata</source>
        <translation>軟體更新</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>版本</translation>
    </message>
</context>
<context>
    <name>VersionUpdate</name>
    <message>
        <source>%1 minutes</source>
        <translation>%1 分鐘</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 分鐘</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 秒</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>約 %1 小時</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>約 1 小時</translation>
    </message>
</context>
</TS>
