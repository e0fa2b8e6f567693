<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs_CZ" sourcelanguage="en_US">
<context>
    <name>LoadingBox</name>
    <message>
        <source>Cancel</source>
        <translation>Zrušit</translation>
    </message>
    <message>
        <source>Checking for updatable version</source>
        <translation>Vyhledávání aktualizací...</translation>
    </message>
</context>
<context>
    <name>ProgressBox</name>
    <message>
        <source>Cancel</source>
        <translation>Zrušit</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Stahování...</translation>
    </message>
    <message>
        <source>Time left </source>
        <translation>Zbývající čas</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Already the latest version</source>
        <translation>Používáte nejnovější verzi</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Pokračovat</translation>
    </message>
    <message>
        <source>Current version</source>
        <translation>Aktuální verze</translation>
    </message>
    <message>
        <source>Download Complete!</source>
        <translation>Stahování dokončeno!</translation>
    </message>
    <message>
        <source>Download failed!</source>
        <translation>Stahování se nezdařilo!</translation>
    </message>
    <message>
        <source>Installation requires a restart of the program, do you want to continue?</source>
        <translation>Instalace vyžaduje restartování programu. Opravdu chcete pokračovat?</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Později</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Please make sure your network connection is working and try again.</source>
        <translation>Připojení k síti se nezdařilo. Zkontrolujte prosím připojení k síti.</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Ukončit</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Zkusit znovu</translation>
    </message>
    <message>
        <source>The update could not be verified. Nothing was installed.</source>
        <translation>Aktualizaci nebylo možné ověřit. Nic nebylo nainstalováno.</translation>
    </message>
    <message>
        <source>The installer could not be started. Nothing was changed.</source>
        <translation>Instalační program se nepodařilo spustit. Nic nebylo změněno.</translation>
    </message>
    <message>
        <source>The last update could not be installed.</source>
        <translation>Poslední aktualizaci se nepodařilo nainstalovat.</translation>
    </message>
    <message>
        <source>The last update was installed, but the program did not start.</source>
        <translation>Poslední aktualizace byla nainstalována, ale program se nespustil.</translation>
    </message>
</context>
<context>
    <name>TrayWidget</name>
    <message>
        <source>Home</source>
        <translation>Domů</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Ukončit</translation>
    </message>
</context>
<context>
    <name>UpdateInfoBox</name>
    <message>
        <source>A new version is available.</source>
        <translation>Je k dispozici nová verze.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Zavřít</translation>
    </message>
    <message>
        <source>Released Date</source>
        <translation>Datum vydání</translation>
    </message>
    <message>
        <source>Software updata</source>
        <translation>Aktualizace softwaru</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualizovat</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Verze</translation>
    </message>
</context>
<context>
    <name>VersionUpdate</name>
    <message>
        <source>%1 minutes</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 minuta</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 sekunda</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>přibližně %1 h</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>přibližně hodina</translation>
    </message>
</context>
</TS>
