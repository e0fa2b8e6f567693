/*
 * Sets up each box of the update flow with its size, button captions and texts. Each function
 * works on a box the caller has already built, so the caller owns the box and decides when to show
 * it. The plain notices share one helper that sizes the box and sets its single right-hand button.
 */
#include "qmlui/messageboxes.h"

#include "qmlui/loadingbox.h"
#include "qmlui/messagetipbox.h"
#include "qmlui/progressbox.h"
#include "qmlui/updateinfobox.h"

namespace {
// A box that tells how the update ends; its one button quits.
void setUpQuittingTip(MessageTipBox &box, const QString &contextText, const QString &context2Text)
{
    // Only the right button's caption is set here, and it is the one that quits.
    box.setBoxSize(520, 200);
    box.setButtonRightText(QObject::tr("OK"));
    box.setContextText(contextText);
    box.setContext2Text(context2Text);
}
} // namespace

void MessageBoxes::setUpLoading(LoadingBox &box)
{
    box.setBoxSize(520, 200);
}

void MessageBoxes::setUpProgress(ProgressBox &box)
{
    box.setBoxSize(520, 200);
}

void MessageBoxes::setUpUpdateInfo(UpdateInfoBox &box, const QVariantHash &info)
{
    // The update info box is 660 by 420, larger than the 520 by 200 used by every other box.
    box.setBoxSize(660, 420);
    box.setUpdateInfo(info);
}

void MessageBoxes::setUpDownloadComplete(MessageTipBox &box)
{
    box.setBoxSize(520, 200);
    box.setButtonLeftText(QObject::tr("Later"));
    box.setButtonRightText(QObject::tr("Continue"));
    box.setContextText(QObject::tr("Download Complete!"));
    box.setContext2Text(
        QObject::tr("Installation requires a restart of the program, do you want to continue?"));
}

void MessageBoxes::setUpDownloadFailed(MessageTipBox &box)
{
    box.setBoxSize(520, 200);
    box.setButtonLeftText(QObject::tr("Retry"));
    box.setButtonRightText(QObject::tr("Quit"));
    // Makes Retry the default, so the left button, not the usual right one, gets the focus when
    // the box is shown.
    box.setDefaultButton(MessageTipBase::ButtonLeft);
    box.setContextText(QObject::tr("Download failed!"));
    box.setContext2Text(
        QObject::tr("Please make sure your network connection is working and try again."));
}

void MessageBoxes::setUpUnverified(MessageTipBox &box)
{
    box.setBoxSize(520, 200);
    box.setButtonRightText(QObject::tr("Quit"));
    box.setContextText(QObject::tr("The update could not be verified. Nothing was installed."));
}

void MessageBoxes::setUpLatestVersion(MessageTipBox &box, const QString &version)
{
    // The second line joins the translated label, " : " and the version, so version v reads
    // "Current version : v".
    setUpQuittingTip(box, QObject::tr("Already the latest version"),
                     QObject::tr("Current version") + QStringLiteral(" : ") + version);
}

void MessageBoxes::setUpCheckFailed(MessageTipBox &box)
{
    // Passes an empty second text, so only the network advice is set.
    setUpQuittingTip(
        box, QObject::tr("Please make sure your network connection is working and try again."),
        QString());
}

void MessageBoxes::setUpHandOffFailed(MessageTipBox &box)
{
    setUpQuittingTip(box, QObject::tr("The installer could not be started. Nothing was changed."),
                     QString());
}

void MessageBoxes::setUpInstallFailed(MessageTipBox &box, bool hostDidNotStart)
{
    // The flag only chooses the first text; the size and the single button are the same in both
    // cases.
    setUpQuittingTip(box,
                     hostDidNotStart
                         ? QObject::tr("The last update was installed, but the program did not "
                                       "start.")
                         : QObject::tr("The last update could not be installed."),
                     QString());
}
