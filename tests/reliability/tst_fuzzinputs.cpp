#include "style/globalstyle.h"
#include "controller/mainwindow.h"
#include "hostlink/jsontext.h"

#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <limits>

// Inputs that made a fuzz target fail (fuzz/, scripts/fuzz.sh), fed again to the real functions.
class tst_FuzzInputs : public QObject
{
    Q_OBJECT

private:
    static QString input(const QString &name)
    {
        QFile file(QStringLiteral(FUZZ_INPUTS "/") + name);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("missing fuzz input %s", qPrintable(file.fileName()));
        return QString::fromUtf8(file.readAll());
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // A style with a colour key, sent again and again: each command derived gradient keys from
    // the derived keys of the one before, four times the entries per command, until memory ran out.
    void repeatedStyleCommandKeepsTheStyleSize()
    {
        MainWindow::Options options;
        options.proxyClientDelay = std::numeric_limits<int>::max();
        MainWindow controller(QStringLiteral("Updater"), QStringLiteral("ws://127.0.0.1:9"),
                              QStringLiteral("en"), options);
        const QVariantMap command = jsonTextToMap(input("hostcommand-repeated-style-oom.json"));
        QCOMPARE(command.value(QStringLiteral("code")).toString(), QStringLiteral("setStyle"));

        controller.onHostCommand(command);
        const qsizetype entries = GlobalStyle::getInstance()->variants().size();
        for (int i = 0; i < 10; ++i)
            controller.onHostCommand(command);
        QCOMPARE(GlobalStyle::getInstance()->variants().size(), entries);
    }
};

QTEST_MAIN(tst_FuzzInputs)
#include "tst_fuzzinputs.moc"
