#include "platform/platform.h"
#include "runnerlog.h"
#include "setuprunner.h"
#include "systemprocess.h"

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    // Before anything is loaded by name: the launcher runs from a folder outside the installation.
    Platform::restrictLibrarySearch();
#ifdef SIGPIPE
    // Our output often goes to a pipe read by the host, which ends during the hand-off; a log
    // line written after that must not kill the launcher before it has run the package.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    const std::vector<std::string> args = SystemProcess::arguments(argc, argv);
    RunnerArguments arguments;
    std::string error;
    // A bad command line is said on standard error only: no log file is made for it.
    if (!arguments.parse(args, &error)) {
        std::fprintf(stderr, "SetupRunner: bad command line: %s\n", error.c_str());
        return SetupRunner::BadArguments;
    }
    const std::string logPath = RunnerLog::start();
    RunnerLog::info("SetupRunner started with " + std::to_string(args.size()) + " arguments, log \""
                    + logPath + "\"");
    for (size_t i = 0; i < args.size(); ++i)
        RunnerLog::info("argument " + std::to_string(i + 1) + ": " + args[i]);
    for (const std::string &warning : arguments.warnings)
        RunnerLog::warning(warning);
    return SetupRunner().run(arguments);
}
