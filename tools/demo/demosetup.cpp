// DemoSetup: the package of the demo. The installer launcher starts it without arguments, so the
// folder it installs into comes from the environment the demo set for the whole process tree.
#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QString folder = qEnvironmentVariable("UPDATER_DEMO_INSTALL_DIR");
    if (folder.isEmpty() || !QDir(folder).exists()) {
        err << "DemoSetup: UPDATER_DEMO_INSTALL_DIR does not name a folder: \"" << folder << "\"\n";
        return 1;
    }
    // Written whole or not at all, so the demo never reads half a version.
    QSaveFile file(QDir(folder).filePath(QStringLiteral("version")));
    if (!file.open(QIODevice::WriteOnly) || file.write(DEMO_PACKAGE_VERSION "\n") < 0
        || !file.commit()) {
        err << "DemoSetup: cannot write " << file.fileName() << ": " << file.errorString() << '\n';
        return 1;
    }
    QTextStream(stdout) << "DemoSetup: installed version " << DEMO_PACKAGE_VERSION << " in "
                        << folder << '\n';
    return 0;
}
