#pragma once

#include "testfiles.h"
#include "updateserverprocess.h"

#include "app/processmode.h"
#include "app/workermode.h"

#include <QApplication>
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

// What the controller-level tests of the whole update share: a temporary folder with a release
// package, the launcher folder holding a probe in place of SetupRunner, and update servers for the
// release and for the same release with a wrong digest. A test class derives from it and calls
// setUpFlow() from initTestCase(), removeLeftovers() from init() and closeDialogs() from cleanup().
class FlowFixture
{
protected:
    static inline const QString kOffered = QStringLiteral("2.0.1");

    // Fails the running test function (QVERIFY) when something cannot be set up.
    void setUpFlow(const QString &applicationName);
    // The package, its partial file and the launcher's record of an earlier test.
    void removeLeftovers() const;
    // Dialogs left open by a failed test must not be pressed by the next one. Also fails the
    // test when QML printed a warning since the last call.
    static void closeDialogs();

    // The config <name> offering the release, with extra's keys added or replaced.
    bool writeConfig(const QString &name, const QJsonObject &extra) const;
    QVariantMap updateCommand(const QString &server,
                              const QString &version = QStringLiteral("1.4.2.7")) const;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString packagePath() const;
    QString hostPath() const { return path(QStringLiteral("app/Host.exe")); }
    QString packageMd5() const;
    QString launcherRecord() const { return path(QStringLiteral("launcher-record.txt")); }
    // The launcher probe's record, one start a line.
    QStringList launcherStarts() const;
    bool launcherStarted() const;

    QTemporaryDir m_dir;
    UpdateServerProcess m_server;
    UpdateServerProcess m_badDigestServer;
    QByteArray m_package;
    QString m_launcherSource;
};

// The main() of a test on this fixture. The download plug-in starts the running executable, the
// test, as its download worker.
#define FLOW_TEST_MAIN(TestClass)                                                                  \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        if (processMode(argc, argv) == ProcessMode::Worker)                                        \
            return runWorkerMode(argc, argv);                                                      \
        QApplication app(argc, argv);                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
