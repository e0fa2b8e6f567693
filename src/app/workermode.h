#pragma once

// Loads the download and task-relay plug-ins and hands the process to the download plug-in's
// worker entry; its result is the exit code.
int runWorkerMode(int argc, char *argv[]);
