#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The X display of the end-to-end tests: Xvfb on a display it picks itself, the environment of the
// programs that run on it, and the dialog driver (tools/demo/dialog-driver.sh, xdotool) that
// presses the updater's dialogs there.
class XSession
{
public:
    ~XSession();

    // Starts Xvfb and waits for its display number; false when it does not come.
    bool start();

    // For a program on the display whose settings, logs, temporary files and launcher probe
    // record ("record.txt") go below home, its temporary folder being temp.
    QProcessEnvironment environment(const QString &home, const QString &temp) const;

    // Runs the dialog driver in env; false when it fails. Its output goes to *output.
    static bool driver(const QProcessEnvironment &env, const QStringList &args,
                       QString *output = nullptr);
    // Waits for a dialog of that kind, then presses one of its buttons.
    static bool press(const QProcessEnvironment &env, const QString &dialog, const QString &button);

    // The "setUpdate" the test host sends in these tests: a check that always offers, from
    // version 1.0.0, drawn in software, with a short wait for the host to close.
    static QJsonObject updateCommand(const QString &server, const QString &exePath,
                                     bool manualCheck);

    static QString readAll(const QString &path);
    // The text of every file under folder whose name matches pattern.
    static QString readLogs(const QString &folder, const QString &pattern);

private:
    QProcess m_xvfb;
    QString m_display;
};
