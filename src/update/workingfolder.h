#pragma once

#include <QString>

// Where the downloaded package, its partial file and the launcher's copy live: a folder inside the
// temporary folder that only this user can write to, or, where the temporary folder or a folder
// above it is not safe from other users, one inside the user's cache folder. The folder and every
// folder above it are checked again on every use, so a path in it is only used while no other
// user can rename or replace any part of it.
class WorkingFolder
{
public:
    // The folder, without a trailing separator; empty (and logged) when there is none.
    static QString path();
};
