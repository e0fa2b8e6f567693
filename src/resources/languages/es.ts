<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en_US">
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
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Checking for updatable version</source>
        <translation>Buscando actualizaciones...</translation>
    </message>
</context>
<context>
    <name>ProgressBox</name>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Descargando...</translation>
    </message>
    <message>
        <source>Time left </source>
        <translation>Tiempo restante</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Already the latest version</source>
        <translation>Ya está usando la versión más reciente</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continuar</translation>
    </message>
    <message>
        <source>Current version</source>
        <translation>Versión actual</translation>
    </message>
    <message>
        <source>Download Complete!</source>
        <translation>¡Descarga completada!</translation>
    </message>
    <message>
        <source>Download failed!</source>
        <translation>¡Error al descargar!</translation>
    </message>
    <message>
        <source>Installation requires a restart of the program, do you want to continue?</source>
        <translation>La instalación requiere reiniciar el programa. ¿Seguro que desea continuar?</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Más tarde</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Please make sure your network connection is working and try again.</source>
        <translation>Error de conexión de red. Compruebe su conexión de red.</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Reintentar</translation>
    </message>
    <message>
        <source>The update could not be verified. Nothing was installed.</source>
        <translation>No se pudo verificar la actualización. No se ha instalado nada.</translation>
    </message>
    <message>
        <source>The installer could not be started. Nothing was changed.</source>
        <translation>No se pudo iniciar el instalador. No se ha modificado nada.</translation>
    </message>
    <message>
        <source>The last update could not be installed.</source>
        <translation>No se pudo instalar la última actualización.</translation>
    </message>
    <message>
        <source>The last update was installed, but the program did not start.</source>
        <translation>La última actualización se instaló, pero el programa no se inició.</translation>
    </message>
</context>
<context>
    <name>TrayWidget</name>
    <message>
        <source>Home</source>
        <translation>Inicio</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Salir</translation>
    </message>
</context>
<context>
    <name>UpdateInfoBox</name>
    <message>
        <source>A new version is available.</source>
        <translation>Hay una nueva versión disponible.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Released Date</source>
        <translation>Fecha de publicación</translation>
    </message>
    <message>
        <source>Software updata</source>
        <translation>Actualización de software</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Actualizar</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Versión</translation>
    </message>
</context>
<context>
    <name>VersionUpdate</name>
    <message>
        <source>%1 minutes</source>
        <translation>%1 minutos</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 segundos</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 minuto</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 segundo</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>unas %1 horas</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>aproximadamente una hora</translation>
    </message>
</context>
</TS>
