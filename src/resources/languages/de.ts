<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en_US">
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
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Checking for updatable version</source>
        <translation>Suche nach Updates...</translation>
    </message>
</context>
<context>
    <name>ProgressBox</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Wird heruntergeladen...</translation>
    </message>
    <message>
        <source>Time left </source>
        <translation>Verbleibende Zeit</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Already the latest version</source>
        <translation>Sie verwenden bereits die neueste Version</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Fortfahren</translation>
    </message>
    <message>
        <source>Current version</source>
        <translation>Aktuelle Version</translation>
    </message>
    <message>
        <source>Download Complete!</source>
        <translation>Download abgeschlossen!</translation>
    </message>
    <message>
        <source>Download failed!</source>
        <translation>Download fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Installation requires a restart of the program, do you want to continue?</source>
        <translation>Für die Installation muss das Programm neu gestartet werden. Möchten Sie wirklich fortfahren?</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Später</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Please make sure your network connection is working and try again.</source>
        <translation>Netzwerkverbindung fehlgeschlagen. Bitte überprüfen Sie Ihre Netzwerkverbindung.</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Erneut versuchen</translation>
    </message>
    <message>
        <source>The update could not be verified. Nothing was installed.</source>
        <translation>Das Update konnte nicht überprüft werden. Es wurde nichts installiert.</translation>
    </message>
    <message>
        <source>The installer could not be started. Nothing was changed.</source>
        <translation>Das Installationsprogramm konnte nicht gestartet werden. Es wurde nichts geändert.</translation>
    </message>
    <message>
        <source>The last update could not be installed.</source>
        <translation>Das letzte Update konnte nicht installiert werden.</translation>
    </message>
    <message>
        <source>The last update was installed, but the program did not start.</source>
        <translation>Das letzte Update wurde installiert, aber das Programm ist nicht gestartet.</translation>
    </message>
</context>
<context>
    <name>TrayWidget</name>
    <message>
        <source>Home</source>
        <translation>Startseite</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
</context>
<context>
    <name>UpdateInfoBox</name>
    <message>
        <source>A new version is available.</source>
        <translation>Eine neue Version ist verfügbar.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Released Date</source>
        <translation>Veröffentlichungsdatum</translation>
    </message>
    <message>
        <source>Software updata</source>
        <translation>Software-Update</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
</context>
<context>
    <name>VersionUpdate</name>
    <message>
        <source>%1 minutes</source>
        <translation>%1 Minuten</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 Sekunden</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 Minute</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 Sekunde</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>etwa %1 Stunden</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>etwa eine Stunde</translation>
    </message>
</context>
</TS>
