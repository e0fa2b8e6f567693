/*
 * Writes the labels from crashTraceList as log records between an errStart and an errEnd line.
 * installCrashHandler registers runCrashHandler with the platform's crash filter, and
 * runCrashHandler calls CreateCrashHandler with no exception details.
 */
#include "crashhandler.h"

#include "crashtracescope.h"
#include "platform/platform.h"

#include <jotmessagelogger.h>
#include <logger.h>

namespace {

const char handlerSignature[] = "long __cdecl CreateCrashHandler(struct _EXCEPTION_POINTERS *)";
constexpr int crashLevel = 4;

void runCrashHandler()
{
    // No exception details are passed; CreateCrashHandler does not read them.
    CreateCrashHandler(nullptr);
}

// line is the caller's, so each record names its own place in the handler.
void writeRecord(Logger *logger, int line, const QString &text)
{
    // Each record carries crashLevel, this file, the caller's line and handlerSignature as its
    // level, file, line and function.
    JotMessageLogger(logger, crashLevel, __FILE__, line, handlerSignature, nullptr)
            .write()
            .noquote()
        << text;
}

} // namespace

long CreateCrashHandler(struct _EXCEPTION_POINTERS *)
{
    Logger *logger = loggerInstance();
    const QList<const QString *> &labels = crashTraceList();

    writeRecord(logger, __LINE__,
                QString::number(labels.size())
                    + QLatin1String("-------------------------------------errStart"));
    for (const QString *label : labels) {
        // A null label is skipped, yet errStart already counted it. Three labels with one null
        // give "3…errStart" followed by two label lines.
        if (!label) {
            qDebug() << "plogOut is null";
            continue;
        }
        writeRecord(logger, __LINE__, *label);
    }
    writeRecord(logger, __LINE__, QStringLiteral("-------------------------------------errEnd"));
    // 0 lets the system's own crash handling go on.
    return 0;
}

void installCrashHandler()
{
    Platform::installCrashFilter(runCrashHandler);
}
