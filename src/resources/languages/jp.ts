<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en_US">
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
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Checking for updatable version</source>
        <translation>アップデートを確認しています...</translation>
    </message>
</context>
<context>
    <name>ProgressBox</name>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>ダウンロード中...</translation>
    </message>
    <message>
        <source>Time left </source>
        <translation>残り時間</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Already the latest version</source>
        <translation>最新バージョンを使用しています</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>続行</translation>
    </message>
    <message>
        <source>Current version</source>
        <translation>現在のバージョン</translation>
    </message>
    <message>
        <source>Download Complete!</source>
        <translation>ダウンロードが完了しました！</translation>
    </message>
    <message>
        <source>Download failed!</source>
        <translation>ダウンロードに失敗しました！</translation>
    </message>
    <message>
        <source>Installation requires a restart of the program, do you want to continue?</source>
        <translation>インストールにはプログラムの再起動が必要です。続行しますか？</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>後で</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Please make sure your network connection is working and try again.</source>
        <translation>ネットワークに接続できませんでした。ネットワーク接続を確認してください。</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>再試行</translation>
    </message>
    <message>
        <source>The update could not be verified. Nothing was installed.</source>
        <translation>アップデートを検証できませんでした。何もインストールされていません。</translation>
    </message>
    <message>
        <source>The installer could not be started. Nothing was changed.</source>
        <translation>インストーラーを起動できませんでした。何も変更されていません。</translation>
    </message>
    <message>
        <source>The last update could not be installed.</source>
        <translation>前回の更新をインストールできませんでした。</translation>
    </message>
    <message>
        <source>The last update was installed, but the program did not start.</source>
        <translation>前回の更新はインストールされましたが、プログラムが起動しませんでした。</translation>
    </message>
</context>
<context>
    <name>TrayWidget</name>
    <message>
        <source>Home</source>
        <translation>ホーム</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>終了</translation>
    </message>
</context>
<context>
    <name>UpdateInfoBox</name>
    <message>
        <source>A new version is available.</source>
        <translation>新しいバージョンが利用可能です。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Released Date</source>
        <translation>リリース日</translation>
    </message>
    <message>
        <source>Software updata</source>
        <translation>ソフトウェア アップデート</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>アップデート</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>バージョン</translation>
    </message>
</context>
<context>
    <name>VersionUpdate</name>
    <message>
        <source>%1 minutes</source>
        <translation>%1 分</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 分</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 秒</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>約 %1 時間</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>約 1 時間</translation>
    </message>
</context>
</TS>
