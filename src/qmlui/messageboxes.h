#pragma once

#include <QString>
#include <QVariantHash>

class LoadingBox;
class MessageTipBox;
class ProgressBox;
class UpdateInfoBox;

// The update flow's boxes, each set up with the size, texts and buttons the program shows: the
// controller shows them and decides what each button does; tools/render-dialogs pictures them.
class MessageBoxes
{
public:
    // "Checking for updatable version".
    static void setUpLoading(LoadingBox &box);
    static void setUpProgress(ProgressBox &box);
    // The offered release: its version, release date and notes.
    static void setUpUpdateInfo(UpdateInfoBox &box, const QVariantHash &info);
    // "Download Complete!": "Later" on the left, "Continue" on the right.
    static void setUpDownloadComplete(MessageTipBox &box);
    // "Download failed!": "Retry" on the left, the default, and "Quit" on the right.
    static void setUpDownloadFailed(MessageTipBox &box);
    // "The update could not be verified. Nothing was installed.": "Quit".
    static void setUpUnverified(MessageTipBox &box);
    // "Already the latest version", with the version shown: "OK".
    static void setUpLatestVersion(MessageTipBox &box, const QString &version);
    // A check that got no usable answer: "OK".
    static void setUpCheckFailed(MessageTipBox &box);
    // "The installer could not be started. Nothing was changed.": "OK".
    static void setUpHandOffFailed(MessageTipBox &box);
    // At the start after an update that failed: "The last update could not be installed.", or
    // when the package ran but the program did not start afterwards "The last update was
    // installed, but the program did not start.": "OK".
    static void setUpInstallFailed(MessageTipBox &box, bool hostDidNotStart);
};
