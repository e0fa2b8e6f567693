<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl_NL" sourcelanguage="en_US">
<context>
    <name>LoadingBox</name>
    <message>
        <source>Cancel</source>
        <translation>Annuleren</translation>
    </message>
    <message>
        <source>Checking for updatable version</source>
        <translation>Zoeken naar updates...</translation>
    </message>
</context>
<context>
    <name>ProgressBox</name>
    <message>
        <source>Cancel</source>
        <translation>Annuleren</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Bezig met downloaden...</translation>
    </message>
    <message>
        <source>Time left </source>
        <translation>Resterende tijd</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Already the latest version</source>
        <translation>U gebruikt al de nieuwste versie</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Doorgaan</translation>
    </message>
    <message>
        <source>Current version</source>
        <translation>Huidige versie</translation>
    </message>
    <message>
        <source>Download Complete!</source>
        <translation>Download voltooid!</translation>
    </message>
    <message>
        <source>Download failed!</source>
        <translation>Download mislukt!</translation>
    </message>
    <message>
        <source>Installation requires a restart of the program, do you want to continue?</source>
        <translation>Voor de installatie moet het programma opnieuw worden gestart. Weet u zeker dat u wilt doorgaan?</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Later</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Please make sure your network connection is working and try again.</source>
        <translation>Netwerkverbinding mislukt. Controleer uw netwerkverbinding.</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Afsluiten</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Opnieuw proberen</translation>
    </message>
    <message>
        <source>The update could not be verified. Nothing was installed.</source>
        <translation>De update kon niet worden geverifieerd. Er is niets geïnstalleerd.</translation>
    </message>
    <message>
        <source>The installer could not be started. Nothing was changed.</source>
        <translation>Het installatieprogramma kon niet worden gestart. Er is niets gewijzigd.</translation>
    </message>
    <message>
        <source>The last update could not be installed.</source>
        <translation>De laatste update kon niet worden geïnstalleerd.</translation>
    </message>
    <message>
        <source>The last update was installed, but the program did not start.</source>
        <translation>De laatste update is geïnstalleerd, maar het programma is niet gestart.</translation>
    </message>
</context>
<context>
    <name>TrayWidget</name>
    <message>
        <source>Home</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Afsluiten</translation>
    </message>
</context>
<context>
    <name>UpdateInfoBox</name>
    <message>
        <source>A new version is available.</source>
        <translation>Er is een nieuwe versie beschikbaar.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Sluiten</translation>
    </message>
    <message>
        <source>Released Date</source>
        <translation>Releasedatum</translation>
    </message>
    <message>
        <source>Software updata</source>
        <translation>Software-update</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Bijwerken</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Versie</translation>
    </message>
</context>
<context>
    <name>VersionUpdate</name>
    <message>
        <source>%1 minutes</source>
        <translation>%1 minuten</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 seconden</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 minuut</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 seconde</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>ongeveer %1 uur</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>ongeveer een uur</translation>
    </message>
</context>
</TS>
