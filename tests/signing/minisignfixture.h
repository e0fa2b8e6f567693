/*
 * Runs the minisign program to make key pairs and signatures inside one folder that the test owns.
 * Both makeKey and sign go through run, and they return an empty value on any failure. A key made
 * by makeKey is later found again by sign, because file builds every name from the same folder.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

// Key pairs and signatures made by the minisign tool in a folder the test owns.
class MinisignFixture
{
public:
    explicit MinisignFixture(const QString &folder,
                             const QString &program = QStringLiteral(MINISIGN_PATH))
        : m_folder(folder)
        , m_program(program)
    {
    }

    // Makes the passwordless key pair <name>.pub/<name>.key; returns the public key's base64 line.
    QString makeKey(const QString &name)
    {
        const QString pub = file(name + QStringLiteral(".pub"));
        if (!run({ QStringLiteral("-G"), QStringLiteral("-f"), QStringLiteral("-W"),
                   QStringLiteral("-p"), pub, QStringLiteral("-s"),
                   file(name + QStringLiteral(".key")) }))
            return {};
        QFile in(pub);
        if (!in.open(QIODevice::ReadOnly))
            return {};
        // The second line of the .pub file (index 1) holds the key. value(1) yields an empty
        // result when the file has fewer lines.
        return QString::fromLatin1(in.readAll().split('\n').value(1)).trimmed();
    }

    // Signs path with key name and the trusted comment; returns the .minisig text.
    QByteArray sign(const QString &key, const QString &path, const QString &trustedComment,
                    bool legacy = false)
    {
        const QString signature = path + QStringLiteral(".minisig");
        QStringList args { QStringLiteral("-S"),
                           QStringLiteral("-s"),
                           file(key + QStringLiteral(".key")),
                           QStringLiteral("-m"),
                           path,
                           QStringLiteral("-x"),
                           signature,
                           QStringLiteral("-t"),
                           trustedComment };
        if (legacy)
            args << QStringLiteral("-l");
        // Removing any earlier signature at this path means the text read below can only come from
        // this run.
        QFile::remove(signature);
        if (!run(args))
            return {};
        QFile in(signature);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    QString file(const QString &name) const { return QDir(m_folder).filePath(name); }

private:
    bool run(const QStringList &args)
    {
        QProcess process;
        // Merging both output streams lets the warning below show everything the tool printed.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(m_program, args);
        // A start failure or the 30-second time-out counts as failure, just like a crash or a
        // non-zero exit code.
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            qWarning().noquote() << "minisign" << args << "failed:" << process.readAll();
            return false;
        }
        return true;
    }

    QString m_folder;
    QString m_program;
};
