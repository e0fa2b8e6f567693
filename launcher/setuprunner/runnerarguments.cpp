#include "runnerarguments.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString kNotAdminMarker = QStringLiteral("isAdmini");

// The installer's arguments must be a list of texts: anything else would start the package with
// arguments nobody chose, so it fails the command line.
bool readInstallerArguments(const QVariantMap &handOff, QStringList *arguments)
{
    const QVariant value = handOff.value(QStringLiteral("installerArguments"));
    if (!value.isValid())
        return true;
    if (value.typeId() != QMetaType::QVariantList)
        return false;
    for (const QVariant &item : value.toList()) {
        if (item.typeId() != QMetaType::QString)
            return false;
        arguments->append(item.toString());
    }
    return true;
}
} // namespace

QVariantMap RunnerArguments::decodeJsonArgument(const QString &base64, bool *ok)
{
    const auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded, &parseError);
    *ok = decoded && !base64.isEmpty() && parseError.error == QJsonParseError::NoError
        && document.isObject();
    return *ok ? document.object().toVariantMap() : QVariantMap();
}

bool RunnerArguments::parse(const QStringList &args, QString *error)
{
    if (args.size() != 6 && args.size() != 7) {
        *error = QStringLiteral("expected 6 or 7 arguments, got %1").arg(args.size());
        return false;
    }
    if (args.size() == 7 && args.at(6) != kNotAdminMarker) {
        *error = QStringLiteral("unknown seventh argument \"%1\"").arg(args.at(6));
        return false;
    }
    bool timeoutOk = false;
    timeoutMs = args.at(5).toInt(&timeoutOk);
    if (!timeoutOk || timeoutMs < 0) {
        *error
            = QStringLiteral("the time-out \"%1\" is not a count of milliseconds").arg(args.at(5));
        return false;
    }
    packagePath = args.at(0);
    hostPath = args.at(1);
    language = args.at(3);
    elevated = args.size() == 6;

    bool ok = false;
    style = decodeJsonArgument(args.at(2), &ok);
    if (!ok)
        warnings << QStringLiteral("the style argument is not Base64 JSON; ignored");
    const QVariantMap handOff = decodeJsonArgument(args.at(4), &ok);
    exeFile = handOff.value(QStringLiteral("exeFile")).toString();
    md5 = handOff.value(QStringLiteral("md5")).toString();
    hostPid = qMax<qint64>(0, handOff.value(QStringLiteral("hostPid")).toLongLong());
    signature = handOff.value(QStringLiteral("signature")).toString();
    publicKey = handOff.value(QStringLiteral("publicKey")).toString();
    if (!readInstallerArguments(handOff, &installerArguments)) {
        *error = QStringLiteral("\"installerArguments\" in the hand-off is not a list of texts");
        return false;
    }
    restartHost = handOff.value(QStringLiteral("restartHost"), true).toBool();
    readyFile = handOff.value(QStringLiteral("readyFile")).toString();
    outcomeFile = handOff.value(QStringLiteral("outcomeFile")).toString();
    fromVersion = handOff.value(QStringLiteral("from")).toString();
    toVersion = handOff.value(QStringLiteral("to")).toString();
    road = handOff.value(QStringLiteral("road")).toString();
    bool bucketOk = false;
    bucket = handOff.value(QStringLiteral("bucket")).toInt(&bucketOk);
    if (!bucketOk || bucket < 0)
        bucket = -1;
    if (!ok)
        warnings << QStringLiteral("the exeFile argument is not Base64 JSON; ignored");
    else if (exeFile != hostPath)
        warnings << QStringLiteral(
                        "exeFile \"%1\" differs from the host path; the host path is used")
                        .arg(exeFile);
    return true;
}
