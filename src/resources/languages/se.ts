<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE" sourcelanguage="en_US">
<context>
    <name>LoadingBox</name>
    <message>
        <source>Cancel</source>
        <translation>Avbryt</translation>
    </message>
    <message>
        <source>Checking for updatable version</source>
        <translation>Söker efter uppdateringar...</translation>
    </message>
</context>
<context>
    <name>ProgressBox</name>
    <message>
        <source>Cancel</source>
        <translation>Avbryt</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Laddar ned...</translation>
    </message>
    <message>
        <source>Time left </source>
        <translation>Återstående tid</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Already the latest version</source>
        <translation>Du använder redan den senaste versionen</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Fortsätt</translation>
    </message>
    <message>
        <source>Current version</source>
        <translation>Aktuell version</translation>
    </message>
    <message>
        <source>Download Complete!</source>
        <translation>Nedladdningen är klar!</translation>
    </message>
    <message>
        <source>Download failed!</source>
        <translation>Nedladdningen misslyckades!</translation>
    </message>
    <message>
        <source>Installation requires a restart of the program, do you want to continue?</source>
        <translation>Installationen kräver att programmet startas om. Vill du verkligen fortsätta?</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Senare</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Please make sure your network connection is working and try again.</source>
        <translation>Nätverksanslutningen misslyckades. Kontrollera din nätverksanslutning.</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Avsluta</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Försök igen</translation>
    </message>
    <message>
        <source>The update could not be verified. Nothing was installed.</source>
        <translation>Uppdateringen kunde inte verifieras. Ingenting installerades.</translation>
    </message>
    <message>
        <source>The installer could not be started. Nothing was changed.</source>
        <translation>Installationsprogrammet kunde inte startas. Inget har ändrats.</translation>
    </message>
    <message>
        <source>The last update could not be installed.</source>
        <translation>Den senaste uppdateringen kunde inte installeras.</translation>
    </message>
    <message>
        <source>The last update was installed, but the program did not start.</source>
        <translation>Den senaste uppdateringen installerades, men programmet startade inte.</translation>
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
        <translation>Avsluta</translation>
    </message>
</context>
<context>
    <name>UpdateInfoBox</name>
    <message>
        <source>A new version is available.</source>
        <translation>En ny version finns tillgänglig.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Stäng</translation>
    </message>
    <message>
        <source>Released Date</source>
        <translation>Utgivningsdatum</translation>
    </message>
    <message>
        <source>Software updata</source>
        <translation>Programuppdatering</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Uppdatera</translation>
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
        <translation>%1 minuter</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 sekunder</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 minut</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 sekund</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>cirka %1 timmar</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>cirka en timme</translation>
    </message>
</context>
</TS>
