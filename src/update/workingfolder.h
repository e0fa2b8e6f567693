#pragma once

#include <QString>

// Where the downloaded package, its partial file and the launcher's copy live: a folder inside the
// temporary folder that only this user can write to. Checked again on every use.
class WorkingFolder
{
public:
    // The folder, without a trailing separator; empty (and logged) when there is none.
    static QString path();
};
