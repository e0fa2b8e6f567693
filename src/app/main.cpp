#include "diagnostics/crashhandler.h"
#include "diagnostics/crashtracescope.h"
#include "app/guistartup.h"
#include "app/logsetup.h"
#include "app/processmode.h"
#include "app/workermode.h"
#include "style/appfont.h"
#include "style/darkstyle.h"
#include "chrome/languagecatalogue.h"
#include "controller/mainwindow.h"
#include "platform/platform.h"
#include "qmlui/imagesmodule.h"
#include "qmlui/rectangleitem.h"

#include <logmanager.h>

#include <QApplication>
#include <QTranslator>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Before anything is loaded by name, both in the dialogs' process and in the worker.
    Platform::restrictLibrarySearch();
    CrashTraceScope trace(
        QStringLiteral("MainWindow::int main(int argc, char *argv[])-Version:V2.0.0.0"));

    switch (processMode(argc, argv)) {
    case ProcessMode::Worker:
        return runWorkerMode(argc, argv);
    case ProcessMode::Rejected:
        // Only standard error: a refused command line writes nothing anywhere.
        std::fputs(usageText().constData(), stderr);
        return -1;
    case ProcessMode::Gui:
        break;
    }

    const GuiArguments arguments = guiArguments(argv);
    const ScreenScaling scaling = applyScreenScaling();
    QApplication app(argc, argv);
    installCrashHandler();
    setApplicationNames(arguments);

    LogManager logManager;
    startLog(logManager);
    logScreenScaling(scaling);

    QTranslator translator;
    LanguageCatalogue::install(translator, arguments.language);

    registerImagesModule();
    const QFont font = applicationFont();
    QApplication::setFont(font);
    QApplication::setStyle(new DarkStyle);
    RectangleItem::registerType();

    // Never shown. Freed when the event loop has ended, before the application object, so the
    // dialogs it keeps and their QML engines go with it.
    MainWindow controller(arguments.moduleName, arguments.hostUrl, arguments.language);
    controller.hide();

    return app.exec();
}
